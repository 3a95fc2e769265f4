// The command kit: what every vt command is made of. A command is a function
// from its words to an exit status; it declares its options on a Parser
// (each option a typed reader that carries its limits), reads its library's
// answers, and fails in one voice, "vt COMMAND: message". The runner turns
// every failure and every exception into that one line and a status, so a
// command can be run in-process from an argv as often as one likes.
//
//   int orbit_command(Call& call) {
//       Parser p(call, "[OPTION]... CLASS [ARG]...", "print the orbit of ...");
//       InstanceOptions inst;
//       add_instance_options(p, inst, "vt-lorenz");
//       long long n = 1000;
//       p.group("Table");
//       p.option("-n", count(n, 0, limits::bangs), "bangs after the transient (default 1000)");
//       p.parse();
//       ... fail(USAGE, "what is wrong") ...
//       return OK;
//   }
//
// docs/cli.md says how a command is written; cli/vt.1.in is the manual.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classdata/classdata.h"
#include "explore/instance.h"
#include "host/host.h"
#include "host/limits.h"
#include "host/number.h"

namespace vt::cli {

// ---- exit statuses ------------------------------------------------------------

enum Status : int {
    OK = 0,
    REFUSED = 1,  // vt run: some line was not delivered; vt check: a class failed
    USAGE = 2,    // bad options or arguments, a class or file that cannot be had
    IO = 3,       // a read or write error: the command stops and says so once
};

// The version of vt, "0.2.0".
inline constexpr const char* version = VT_VERSION;

// ---- limits: the same numbers in every command ---------------------------------

// host/limits.h: one number each, for the commands and the libraries they call.
namespace limits = vt::limits;

// ---- one voice ------------------------------------------------------------------

// "vt" before a command is chosen, then "vt COMMAND": the start of every line
// a command writes on standard error.
const std::string& voice();
void set_voice(std::string_view command);

// A command stops: the runner prints "vt COMMAND: message" (nothing when the
// message is empty), then the usage line when `usage` is set, and returns the status.
struct Stop {
    int status;
    std::string message;
    std::string usage;  // "vt run [OPTION]... CLASS [ARG]...", for errors of the command line
};
[[noreturn]] void fail(int status, std::string message);
// A line in the voice on standard error; the command goes on.
void say(std::string_view message);

// ---- readers ----------------------------------------------------------------------

// What a reader says of a word it refuses: what is wrong with it, and what the
// option needs (empty when `wrong` says it all). Composed by refuse().
struct Refusal {
    std::string wrong, needs;
};
// Fails with status 2 and "OPTION VALUE: wrong (OPTION needs ...)".
[[noreturn]] void refuse(std::string_view option, std::string_view value, const Refusal& r);

// A word the host reads as a number: 3, -7, .5, 1e6, -1e39, and inf, -inf,
// nan, -nan as vt prints them. After the class such a word is an argument.
bool is_number(std::string_view word);
// A word that is an option: -x... or --name, unless it is a number (-inf).
// A word such as -3, -.5 or "-1 2" is an argument.
bool is_option(std::string_view word);

// Counts: an exact whole number from lo to hi, in decimal digits or in
// exponent notation (1e6, 2.5e3); not 1.5, 0x10 or 1e30 beyond hi.
struct Count {
    long long lo, hi;
    bool read(std::string_view text, long long& out, Refusal& r) const;
    std::string needs() const;  // "a whole number from 1 to 16384"
};
// Numbers: a double in the forms the host reads (3, -.5, 2e-3), and with
// finite off, inf, -inf and nan.
struct Real {
    bool finite = true;
    bool read(std::string_view text, double& out, Refusal& r) const;
    std::string needs() const;
};
// FROM TO: two finite numbers, FROM below TO, TO - FROM finite too (so that
// the values between interpolate), each at most `most` in magnitude.
struct Range {
    double most = 1.7976931348623157e308;
    bool read(std::string_view from, std::string_view to, double& lo, double& hi, Refusal& r) const;
    std::string needs() const;  // "FROM TO, FROM and TO numbers with FROM < TO, ..."
};
// WxH, each side a Count from 1 to max.
struct Size {
    long long max = limits::side;
    bool read(std::string_view text, int& width, int& height, Refusal& r) const;
};
// Outlet numbers, comma-separated: "0", "2,0". With a class's outlet count
// (outlets >= 0), each must be one of its outlets.
struct OutletList {
    int outlets = -1;
    std::string cls;  // names the class when outlets >= 0
    bool read(std::string_view text, std::vector<int>& out, Refusal& r) const;
};

// A message or an argument is one line: false, with the refusal, for a
// word that holds a line break (which a shard's header, for one, cannot).
bool one_line(std::string_view text, Refusal& r);

// ---- options -------------------------------------------------------------------------

// How an option takes its words: the placeholder the help shows, how many
// words, and the reader that stores them (false with a refusal).
struct Value {
    std::string placeholder;  // "N", "MSG FROM TO"; "" for a flag
    int arity = 1;
    bool optional = false;  // the word may be left out (see optional())
    std::function<bool(std::span<const std::string> words, Refusal& r)> read;
};

Value flag(bool& to);
Value count(long long& to, long long lo, long long hi, std::string placeholder = "N");
Value count(int& to, int lo, int hi, std::string placeholder = "N");
Value real(double& to, Real kind = {}, std::string placeholder = "X");
Value text(std::string& to, std::string placeholder);
Value texts(std::vector<std::string>& to, std::string placeholder);  // each use appends
Value choice(std::string& to, std::vector<std::string> names);       // placeholder a|b|c
Value size(int& width, int& height);                                 // WxH
Value outlets(std::vector<int>& to, std::string placeholder = "I,J");
// A value that may be left out, as in --dc-block [HZ]: it takes the next word
// unless that word is an option or names a class on the plug-in path; read
// gets no words when it is left out.
Value optional(std::string placeholder,
               std::function<bool(std::span<const std::string> words, Refusal& r)> read);
// Several words read by one function, e.g. MSG FROM TO.
Value words(std::string placeholder, int arity,
            std::function<bool(std::span<const std::string> words, Refusal& r)> read);

// What a command is given: its name and its words, and the --path
// directories given before the command.
struct Call {
    std::string name;
    std::vector<std::string> words;
    std::vector<std::string> path;
};

// A command's options and arguments, declared, then parsed in one go. parse()
// prints the help for -h and --help, and fails with a usage line for an
// unknown option (wherever it stands, with the nearest real one), a missing
// argument or option, and an option after the first argument (unless after --).
// Values are read as they are met; a value the reader refuses fails with one
// line. An option given twice keeps its last value, except those that append.
class Parser {
public:
    // usage: what follows "vt COMMAND" in the usage line; about: a paragraph.
    Parser(const Call& call, std::string usage, std::string about);

    // Options declared after this go under its heading in the help.
    void group(std::string heading);
    // names: "-m,--message", "--points"; help: one sentence, wrapped in the help.
    void option(const std::string& names, Value value, std::string help, bool required = false);
    // Arguments in order; a list takes the rest. name: "CLASS", "ARG", "SHARD".
    void argument(std::string name, std::string& to, std::string help, bool required = true);
    void arguments(std::string name, std::vector<std::string>& to, std::string help, bool required = false);

    // Reads the words; throws Stop (status 0 after the help, 2 for an error).
    void parse();

    // Whether an option was given (any of its names).
    bool given(std::string_view name) const;
    // --path (given before the command, then after it), then VT_PATH, then
    // the plug-ins of this vt.
    host::SearchPath path() const;

    // The help: usage, the paragraph, each group of options, in 80 columns.
    std::string help() const;
    // "vt COMMAND " and the usage.
    std::string usage() const;

    // Fails with status 2 and the usage line, as the parser's own errors do.
    [[noreturn]] void usage_error(std::string message) const;

private:
    struct Opt {
        std::vector<std::string> names;
        Value value;
        std::string help, group;
        bool required;
        int given = 0;
    };
    struct Arg {
        std::string name, help, group;
        std::string* one;
        std::vector<std::string>* many;
        bool required;
    };
    bool names_class(const std::string& word) const;
    Opt* find(std::string_view name);
    const Opt* find(std::string_view name) const;
    std::string nearest(std::string_view word) const;
    void take(Opt& o, std::string_view name, std::span<const std::string> values);
    const Call& call_;
    std::string usage_, about_, group_;
    std::vector<Opt> options_;
    std::vector<Arg> args_;
    std::vector<std::string> path_;
    bool help_ = false;
};

// ---- an instance, as a command line names it --------------------------------------

// CLASS [ARG ...], -m MSG (repeatable), --preset NAME and --exact 'MSG X'
// (repeatable): the same for every command that drives an instance.
struct InstanceOptions {
    std::string name, preset;
    std::vector<std::string> args, messages;  // as typed; each message checked by the host's parser
    std::vector<explore::Drive> exact;        // sent as full doubles after the messages
};
void add_instance_options(Parser& p, InstanceOptions& o, const std::string& example_class);

// The class loaded with its class data, and the setup the options name: the
// preset's messages first, then -m, then --exact. Fails with one line.
struct Prepared {
    host::ClassDef* cls = nullptr;
    classdata::Facts facts;
    explore::Setup setup;
    std::size_t preset_messages = 0;  // how many of setup.messages are the preset's
};
Prepared prepare(const InstanceOptions& o, const host::SearchPath& path);
// The messages a preset of the class data names; fails naming the presets there are.
std::vector<std::string> preset_messages(const classdata::Facts& facts, const std::string& preset);

// ---- the plug-in path and classes ------------------------------------------------------

host::SearchPath search_path(const std::vector<std::string>& option_dirs);
// The plug-ins installed with this vt, found from where the program is:
// <prefix>/lib/vt/plugins, or build/plugins in the build tree.
std::string own_plugin_dir();
// The directory of this program.
std::string program_dir();
// Whether this program is a command's own in libexec/vt rather than vt in
// bin (set by main_of): where the plug-ins are, relative to it.
extern bool in_libexec;
// Loads the class, or fails with why (the host names the nearest classes on
// the path for one that is not there). The class's load-time posts are kept off the
// console when quiet.
host::ClassDef& load(const std::string& name, const host::SearchPath& path, bool quiet = true);
// Loads the class with its load-time posts kept off the console; nullptr
// and the reason when it cannot be had.
host::ClassDef* load_quietly(const std::string& name, const host::SearchPath& path, std::string& error);
// The words nearest to a word, by edits (a swap of two letters is one), best first.
std::vector<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates,
                                 std::size_t most = 2);

// ---- commands and running them ------------------------------------------------------------

using Main = int (*)(Call& call);

// The one table of commands: name, a line for vt --help, and the function
// when this program holds it; the others are programs of their own,
// libexec/vt/NAME, which vt runs with its own words.
struct Entry {
    const char* name;
    const char* summary;
    Main main;  // nullptr: in the program libexec/vt/NAME
};

// Runs a command in this process: the voice set, every Stop and exception
// turned into one line and a status, standard output flushed (and not
// closed, so that it can run again). Returns the exit status.
int run_in_process(Main main, Call call);

// The main function of vt (table: every command) and of a program that
// holds one command (table: that command alone): the options before the
// command (--path, --help, --version), the command chosen by name (an
// unknown one with the nearest names), then run here or in its program.
// helper: this program is libexec/vt/NAME, holding the one command of the table.
int main_of(int argc, char** argv, std::span<const Entry> table, bool helper = false);

}  // namespace vt::cli
