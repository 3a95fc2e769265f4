// What a help patch and the Pd tests know of an object: the class as our
// host loads it, joined with the help facts of pd/help/<class>.facts. An
// object without facts gets generic texts and examples from the class alone.
#pragma once

#include <string>
#include <vector>

#include "../frame/host.h"

namespace vt::pd {

// One way into the inlet.
struct Entry {
    enum Kind { bang, int_, float_, message } kind;
    std::string selector;  // messages only
    Code code = END;       // messages only
    std::string example;   // what the help patch and the tests send, "lambda 3.7"
    std::string about;     // what it does
};

struct OutletFact {
    bool is_int;
    std::string label;
};

struct Argument {
    std::string name, about;
};

struct Facts {
    std::string name;
    bool generic = true;  // no facts file
    std::string title;    // "the logistic map"
    std::string about;    // one paragraph
    std::vector<Code> creation_codes;
    std::string args;  // example creation arguments
    std::vector<Argument> arguments;
    std::vector<Entry> entries;  // in the order the class binds them; `assist` left out
    std::vector<OutletFact> outlets;
    bool plot = false;  // an array plot of outlet 0 between plot_lo and plot_hi
    double plot_lo = 0, plot_hi = 0;
    int count = 0;  // > 0: the demonstration counts 0 to count - 1 into the inlet instead of banging
};

// Loads the class from our host's plug-in directory and joins the facts file
// ("" for none). False with a message when they disagree or cannot be read.
bool read_facts(const std::string& name, const std::string& plugin_dir, const std::string& facts_file, Facts& out,
                std::string& error);

// The messages a test sends, one a line: bangs, every message with its
// example with the output mode off and on, the inlet numbers, `reset`.
std::vector<std::string> test_sequence(const Facts& f);

bool is_int_code(Code c);

}  // namespace vt::pd
