// What a class is, for every tool and the Pd help: the class as our host
// loads it, joined with its facts, objects/<class>/<class>.facts, which the
// build copies beside the plug-in. A class without facts gets generic texts
// and examples from the class alone.
#pragma once

#include <string>
#include <vector>

#include "../host/host.h"

namespace vt::classdata {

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
    // Where it moves, from long orbits of the class's defaults and presets.
    bool ranged = false;
    double lo = 0, hi = 0;
};

struct Argument {
    std::string name, about;
};

// The outlets a density picture plots and their ranges. A one-outlet class
// plots x(n + 1) against x(n): x == y == 0.
struct Picture {
    bool given = false;
    int x = 0, y = 1;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// A named setting: messages sent after creation, as typed in `vt run`.
struct Preset {
    std::string name, about;
    std::vector<std::string> messages;
};

// A coordinate of the state: the outlet that sends it and how it is set,
// by a value message (selector) or by a position of `set` (position >= 0);
// neither when no message sets it.
struct Coordinate {
    int outlet = 0;
    std::string selector;
    int position = -1;
};

// The time one bang stands for: the value of a parameter, set by its
// message and at a position of `set`, with its default.
struct TimeStep {
    bool given = false;
    std::string selector;
    int position = -1;
    double value = 0;
    bool clock = false;  // it only advances a clock the outlets do not send (the step itself reads the clock)
    bool inlet = false;  // a number at the inlet sets it too: an int n as n × 0.01, a float as it is
};

// A position of `set`: what it writes (the value message of that name, if
// any) and its default.
struct SetPosition {
    std::string name;
    double value = 0;
};

// A slider of the page over a parameter: sent as its value message, or,
// for a parameter that only set carries, as set with every position. From
// the default, over lo to hi in steps of step. The default and position (the
// parameter's place in set, -1 when set does not carry it) come from the
// class data's positions and defaults.
struct Slider {
    std::string name;
    bool message = false;  // name is a value message of the class
    bool is_int = false;   // the message takes an int
    double value = 0, lo = 0, hi = 0, step = 0;
    int position = -1;
    std::string text;  // the default as the page shows and sends it: the shortest text of its value
};

// A published (or computed) largest Lyapunov exponent at the first preset:
// per step for a map, per unit of time for a flow; error 0 where the source
// gives none.
struct Exponent {
    bool given = false;
    double value = 0, error = 0;
    long steps = 1000000;  // the steps an estimate takes to match it, after 1000 of transient
    std::string source;    // where it comes from
};

// What sort of system a class is, for the listings: its group.
enum class Kind { map, flow, driven, sequence };
const char* kind_name(Kind k);   // "map", "flow", "driven", "sequence"
const char* kind_group(Kind k);  // "maps", "flows", "driven flows", "sequences"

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

    std::vector<std::string> equations;  // the system, one line each
    Picture picture;
    std::vector<Preset> presets;  // the first is the best known
    std::vector<Coordinate> state;
    std::string stateless;  // why the outlets are not the state, when they are not
    TimeStep time;
    std::vector<SetPosition> positions;  // every position of set, when given
    // The value messages that no position names, each with the value that
    // changes nothing when a fresh instance is sent it.
    std::vector<SetPosition> defaults;
    std::vector<std::string> live;  // messages that keep the orbit bounded and moving (none: the defaults do)
    std::string renew;              // sent every renew_every bangs where the live orbit ends by itself
    int renew_every = 0;
    bool still = false;            // bang sends without stepping
    std::string gallery;           // `vt plot` options of the class's gallery picture
    std::string caption;           // one sentence: what the gallery picture shows
    std::vector<std::string> see;  // related classes, for "see also"
    std::vector<Slider> sliders;   // the page's parameters
    // The C library's functions that the step calls and that another C
    // library may round otherwise (sin, cos, tan, exp, tanh, log): none, and
    // the orbit is the same to the bit wherever it runs.
    std::vector<std::string> calls;
    // Its group; without a kind line, a class with int outlets is a sequence,
    // one with a time step a flow (driven when the step advances a clock too),
    // any other a map.
    Kind kind = Kind::map;
    bool kind_given = false;
    // The tangent map of its step (plugin.h's addtangent), derived from the
    // step; when there is none, why: no_tangent.
    bool tangent = false;
    std::string no_tangent;
    // Where the step is not smooth (an |x|, a sign, a remainder): there its
    // tangent is a one-sided derivative. Empty for a smooth step.
    std::string kinks;
    Exponent exponent;
};

// What a facts file may hold: its lines at most max_line bytes, the whole at
// most max_file, and positions of set below max_positions (a set list is a
// message of at most 32767 atoms; the classes take a few).
constexpr std::size_t max_line = 1 << 16;
constexpr std::size_t max_file = 1 << 20;
constexpr int max_positions = 1024;

// Loads the class from our host's plug-in directory and joins the facts file
// ("" for none). False with a message when they disagree or cannot be read.
bool read_facts(const std::string& name, const std::string& plugin_dir, const std::string& facts_file,
                Facts& out, std::string& error);
// Loads the class from the path and joins the facts beside its plug-in
// (<class>.facts next to <class>.so), if there are any.
bool read_facts(const std::string& name, const host::SearchPath& path, Facts& out, std::string& error);
// Loads the class from the path and joins the facts given as text, named
// facts_file in errors.
bool read_facts_text(const std::string& name, const host::SearchPath& path, const std::string& text,
                     const std::string& facts_file, Facts& out, std::string& error);
// The facts file beside a loaded class's plug-in.
std::string facts_file_of(const host::ClassDef& cls);

// The messages of a preset (by name; "" for the first), or nullptr.
const Preset* find_preset(const Facts& f, const std::string& name);

// The messages a test sends, one a line: bangs, every message with its
// example with the output mode off and on, the inlet numbers, `reset`.
std::vector<std::string> test_sequence(const Facts& f);

bool is_int_code(Code c);

// The default of a value message: the position of that name, else its
// entry in defaults; false when the class data gives none.
bool default_of(const Facts& f, const std::string& selector, double& out);

// A way into the inlet as typed, with its arguments: "bang", "a <float>",
// "om [<int>]", "set x y a b" (the arguments' names), "<int>". For Pd, where
// every number is a float, pd_floats names ints as floats.
std::string argument_form(const Facts& f, const Entry& e, bool pd_floats = false);

}  // namespace vt::classdata
