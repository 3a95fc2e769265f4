// vt-sc-gen EXTENSION TABLE PLUGIN_DIR CLASS...: writes, from each class and
// its facts (beside its plug-in), the UGen's class file
// EXTENSION/classes/<UGen>.sc and its help EXTENSION/HelpSource/Classes/<UGen>.schelp,
// and the plug-in's table of every UGen, the source file TABLE. The inputs
// are those of layout.h.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "classdata/written.h"
#include "layout.h"

namespace {

using namespace vt;
using classdata::float_literal;
using classdata::write_if_changed;
using classdata::Facts;
using sc::Layout;

// The shortest decimal that sclang reads back as the same single-precision
// number, which is what the input carries.
std::string number(double v) {
    // Narrowing comes first, so the search below looks for the digits of the float and not of the
    // double it came from.
    const float f = static_cast<float>(v);
    char buf[32];
    // Plain digits between 1e-4 and 1e7, as sclang users write them.
    const bool plain = f == 0 || (std::fabs(f) >= 1e-4f && std::fabs(f) < 1e7f);
    // In plain form digits - 1 is the number of decimals, otherwise digits is the number of
    // significant digits. For 0.25 the tries are 0, 0.2 and 0.25, and the third reads back equal.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, plain ? "%.*f" : "%.*g", plain ? digits - 1 : digits,
                      static_cast<double>(f));
        if (static_cast<float>(std::strtod(buf, nullptr)) == f) break;
    }
    // Eight decimals can be too few for a small plain number such as 0.000123456789. Nine
    // significant digits are enough to identify a finite float.
    if (static_cast<float>(std::strtod(buf, nullptr)) != f)
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    std::string s = buf;
    // sclang wants a digit before an exponent's sign and no "+".
    if (const std::size_t e = s.find("e+"); e != std::string::npos) s.erase(e + 1, 1);
    return s;
}

// Text for SCDoc: "::" would end a tag.
std::string doc(std::string s) {
    // The step of 3 passes the backslash and both colons, so the pair just escaped is not found
    // again: a::b becomes a\::b and the search goes on at b.
    for (std::size_t at = 0; (at = s.find("::", at)) != std::string::npos; at += 3) s.insert(at, "\\");
    return s;
}

// Splits at white space, where a run counts as one break. A blank string gives no words, which
// call_of uses to skip blank messages.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string joined(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    // The separator goes in only once out holds text, so none stands at the front and an empty
    // list gives an empty string.
    for (const std::string& i : items) out += (out.empty() ? "" : sep) + i;
    return out;
}

// The arguments of *ar and *kr, with their defaults.
std::string signature(const Layout& u) {
    // The inputs must stand in the same order as in inputs(). A parameter a of 1.4 gives "freq,
    // interp = 0, reset = 0, a = 1.4, args = #[]". freq has no default here, because inputs()
    // replaces its nil with a value that depends on the rate.
    std::string s = "freq, interp = 0, reset = 0";
    for (const sc::Param& p : u.params) s += ", " + p.name + " = " + number(p.value);
    return s + ", args = #[]";
}

// Builds the list for multiNewList: the rate, then the inputs by position. A nil freq becomes half
// the rate, so 24000 steps a second at a sample rate of 48000. args comes last because its length
// varies, and the inputs before it keep their indices whatever it holds.
std::string inputs(const Layout& u, const char* rate, const char* rate_ugen) {
    std::string s = std::string("['") + rate + "', freq ?? { " + rate_ugen + ".ir * 0.5 }, interp, reset";
    for (const sc::Param& p : u.params) s += ", " + p.name;
    return s + "] ++ args";
}

// Returns the whole class as text. In it, ar and kr differ only in the rate symbol and the rate
// UGen, and init stores the inputs and fixes the number of outputs. The command methods build on
// each other: cmd finds the unit with unitIndex and sends what cmdMsg returns, so an error from
// unitIndex stops cmd before it sends.
std::string class_file(const Facts& f, const Layout& u) {
    std::ostringstream o;
    o << "// " << u.name << ": " << f.name << ", " << f.title
      << ", as a UGen (written by vt-sc-gen from vt's class data).\n"
      << "// Outputs: " << joined(u.outputs, ", ") << ". Help: " << u.name << ".schelp.\n"
      << u.name << " : MultiOutUGen {\n"
      << "\t*ar { arg " << signature(u) << ";\n"
      << "\t\t^this.multiNewList(" << inputs(u, "audio", "SampleRate") << ")\n\t}\n"
      << "\t*kr { arg " << signature(u) << ";\n"
      << "\t\t^this.multiNewList(" << inputs(u, "control", "ControlRate") << ")\n\t}\n"
      << "\tinit { arg ... theInputs;\n\t\tinputs = theInputs;\n\t\t^this.initOutputs(" << u.outputs.size()
      << ", rate)\n\t}\n\n"
      << "\t// Unit commands: the messages that are not inputs.\n"
      << "\t// The index of the which-th " << u.name << " in a SynthDef that SynthDescLib knows (.add).\n"
      << "\t*unitIndex { arg defName, which = 0;\n"
      << "\t\tvar desc = SynthDescLib.global.at(defName.asSymbol), units;\n"
      << "\t\tif(desc.isNil or: { desc.def.isNil }) {\n"
      << "\t\t\tError(\"" << u.name
      << ": no SynthDef % in SynthDescLib (add it with .add)\".format(defName)).throw\n"
      << "\t\t};\n"
      << "\t\tunits = desc.def.children.select { |u| u.isKindOf(this) };\n"
      << "\t\tif(which >= units.size) {\n"
      << "\t\t\tError(\"" << u.name << ": SynthDef % has % of it\".format(defName, units.size)).throw\n"
      << "\t\t};\n"
      << "\t\t^units[which].synthIndex\n\t}\n"
      << "\t// The OSC message of a command to the unit `index` of node `nodeID`, as a score takes it.\n"
      << "\t*cmdMsg { arg nodeID, index, selector ... args;\n"
      << "\t\t^[\\u_cmd, nodeID, index, selector] ++ args\n\t}\n"
      << "\t// A command to the which-th " << u.name << " of a running synth.\n"
      << "\t*cmd { arg synth, selector, args, which = 0;\n"
      << "\t\tsynth.server.sendMsg(*this.cmdMsg(synth.nodeID, this.unitIndex(synth.defName, which), "
         "selector, "
         "*args))\n\t}\n";
    for (const sc::Command& c : u.commands) {
        // layout_of ends each method name in Cmd, so dropping three characters leaves the stem:
        // setCmd gives set, and from it setMsg.
        const std::string name = c.method.substr(0, c.method.size() - 3);
        // The Cmd method hands its arguments to cmd as one array and leaves which at 0, so it
        // reaches the first such unit of the synth. The Msg method spreads them with *args, since
        // cmdMsg gathers its own, and returns the message without sending it.
        o << "\t// " << c.form << ": " << c.about << "\n"
          << "\t*" << c.method << " { arg synth ... args; this.cmd(synth, '" << c.selector << "', args) }\n"
          << "\t*" << name << "Msg { arg nodeID, index ... args; ^this.cmdMsg(nodeID, index, '" << c.selector
          << "', *args) }\n";
    }
    o << "}\n";
    return o.str();
}

// An output into -1 to 1: the range the class data gives it, else tanh.
std::string scaled(const Facts& f, int k, bool many) {
    // A UGen with one output gives that output itself and not an array, so the index is written
    // only when there are more.
    const std::string out = many ? "out[" + std::to_string(k) + "]" : "out";
    const classdata::OutletFact& o = f.outlets[static_cast<std::size_t>(k)];
    // A range with no width, or a reversed one, cannot be mapped and falls through to tanh. A
    // range of 0 to 2 on outlet 1 gives out[1].linlin(0, 2, -1, 1).
    if (o.ranged && o.hi > o.lo) return out + ".linlin(" + number(o.lo) + ", " + number(o.hi) + ", -1, 1)";
    return out + ".tanh";
}

// The two outputs the examples play, left and right: the picture's, or the first two.
std::pair<int, int> played(const Facts& f) {
    const int n = static_cast<int>(f.outlets.size());
    // The picture counts only if its two outlets differ and both lie below the outlet count; a
    // picture of one outlet against itself would play the same signal left and right.
    if (f.picture.given && f.picture.x != f.picture.y && f.picture.x < n && f.picture.y < n)
        return {f.picture.x, f.picture.y};
    // With a single outlet both channels play it.
    return {0, n > 1 ? 1 : 0};
}

// The UGen's call for a preset: set becomes the creation arguments, a
// parameter's message its input, reset the trigger. False for a message
// that is none of these.
bool call_of(const Facts& f, const Layout& u, const std::vector<std::string>& messages, std::string& call,
             std::string& error) {
    // These are keyword arguments, so a preset may send its messages in any order, and the inputs
    // it does not name keep their defaults.
    std::vector<std::string> keys;
    for (const std::string& m : messages) {
        const std::vector<std::string> w = words(m);
        if (w.empty()) continue;
        if (w[0] == "set") {
            // The message "set 1.4 0.3" becomes args: [1.4, 0.3].
            keys.push_back("args: [" + joined(std::vector<std::string>(w.begin() + 1, w.end()), ", ") + "]");
            continue;
        }
        // Only a bare reset is the trigger. With arguments it goes on to the parameter search like
        // any other word.
        if (w[0] == "reset" && w.size() == 1) {
            keys.push_back("reset: 1");
            continue;
        }
        // A parameter is found by its selector but written under its input name: "y' 2" becomes
        // yPrime: 2. Its message must carry exactly one value, otherwise it counts as not found.
        bool found = false;
        for (const sc::Param& p : u.params)
            if (p.selector == w[0] && w.size() == 2) {
                keys.push_back(p.name + ": " + w[1]);
                found = true;
            }
        if (!found) {
            // call is left as it was on this path. The text reaches main through help_file, which
            // passes error on and returns an empty string.
            error = f.name + ": the preset message \"" + m + "\" is not set, reset or a parameter";
            return false;
        }
    }
    call = u.name + ".ar(" + joined(keys, ", ") + ")";
    return true;
}

// A function that plays the call in stereo: scaled into -1 to 1, without
// DC (LeakDC, as the Pd help's [hip~]), at a tenth.
std::string play(const Facts& f, const std::string& call) {
    const bool many = f.outlets.size() > 1;
    const auto [left, right] = played(f);
    // The call is bound to out once, so both channels read one unit instead of running two. The
    // text ends at the closing brace: callers add .play to hear it, or .value to get the signal
    // inside a SynthDef.
    return "{\n\tvar out = " + call + ";\n\tLeakDC.ar([" + scaled(f, left, many) + ", " +
           scaled(f, right, many) + "]) * 0.1\n}";
}

// Returns the help text, or an empty string with error set when a preset cannot be written as a
// call. A finished text is never empty, since it begins with the class line, so main can take an
// empty result as failure.
std::string help_file(const Facts& f, const Layout& u, std::string& error) {
    std::ostringstream o;
    o << "class:: " << u.name << "\n"
      << "summary:: " << doc(f.title) << " (vt's " << f.name << ") at audio or control rate\n";
    // The links go through ugen_name, the same naming that main uses for the help files.
    // vt-fibonacci gets no link, and if nothing else is listed the related line is left out.
    std::vector<std::string> related;
    for (const std::string& s : f.see)
        if (s != "vt-fibonacci") related.push_back("Classes/" + sc::ugen_name(s));
    if (!related.empty()) o << "related:: " << joined(related, ", ") << "\n";
    o << "categories:: UGens>Generators>Chaotic\n\n"
      << "description::\n"
      << doc(f.about) << "\n\n";
    if (!f.equations.empty()) {
        // Each equation keeps its own line in a code block, which the lone "::" closes.
        o << "The system:\ncode::\n";
        for (const std::string& e : f.equations) o << e << "\n";
        o << "::\n\n";
    }
    o << "The object steps at the iteration frequency code::freq:: and its outputs send the values it sends, "
         "one output per outlet, held or interpolated, as vt's Pd object "
      << f.name
      << "~ and code::vt render:: send them, to the bit. A value that is not a finite float "
         "(an orbit that blew up) is sent as 0, and the server posts one line each time it happens.\n\n"
      << "The inputs: code::freq::, code::interp:: and code::reset::, then one input per parameter (each "
         "value message of "
      << f.name
      << " that takes one number), then code::args::, the creation arguments. A parameter's message is "
         "sent at creation when its input is not the default, after the creation arguments, and again "
         "before the next step whenever the input changes (it is read once a block). "
         "code::reset:: sends code::reset::, after which the parameters whose inputs are not their "
         "defaults are sent again. Every other message reaches the object as a unit command, through "
         "the class methods below.\n\n"
      << "classmethods::\n\n"
      << "method:: ar, kr\n\n"
      << "argument:: freq\n"
      << "The iteration frequency in Hz, steps per second, at any rate: nil gives half the sample rate "
         "(half the control rate for kr). At most 64 steps a sample; 0 or less holds the output.\n\n"
      << "argument:: interp\n"
      << "0: none, the latest values (no lag); 1: linear from the previous value to the latest (one step "
         "late); 2: cubic (Catmull-Rom) through the last four values (two steps late).\n\n"
      << "argument:: reset\n"
      << "A trigger: when it goes from 0 or less to above 0, the object gets code::reset:: before the next "
         "step (a value above 0 at creation counts).\n\n";
    // Follows the order of u.params between reset and args, as signature() does, so the argument
    // list in the help matches that of ar and kr.
    for (const sc::Param& p : u.params)
        o << "argument:: " << p.name << "\n"
          << "The message code::" << doc(p.selector) << "::" << (p.is_int ? " (a whole number)" : "") << ": "
          << doc(p.about) << ". Default " << number(p.value) << ".\n\n";
    o << "argument:: args\n"
      << "The creation arguments, an array of numbers read once (a whole number arrives as an int, as when "
         "typed): ";
    std::vector<std::string> args;
    // Two arguments come out as "a (first); b (second)". The joined text is escaped once, when it
    // is written.
    for (const classdata::Argument& a : f.arguments) args.push_back(a.name + " (" + a.about + ")");
    o << doc(args.empty() ? "none" : joined(args, "; ")) << ".\n\n";
    o << "returns::\n"
      << (u.outputs.size() == 1 ? "One output: "
                                : "An array of " + std::to_string(u.outputs.size()) +
                                      " outputs, one per outlet, left to right: ")
      << doc(joined(u.outputs, ", ")) << ".\n\n";
    o << "method:: unitIndex\nThe index of the which-th " << u.name
      << " in a SynthDef that SynthDescLib knows (one added with code::.add::).\n"
      << "argument:: defName\nargument:: which\n\n"
      << "method:: cmd\nSends a unit command (a message with its arguments) to the which-th " << u.name
      << " of a running Synth.\nargument:: synth\nargument:: selector\nargument:: args\nargument:: which\n\n"
      << "method:: cmdMsg\nThe OSC message of a unit command, for a link::Classes/Score::.\n"
      << "argument:: nodeID\nargument:: index\nThe unit's index: see unitIndex.\nargument:: selector\n"
         "argument:: ... args\n\n";
    for (const sc::Command& c : u.commands) {
        const std::string name = c.method.substr(0, c.method.size() - 3);
        // The form's closing "::" is followed by the sentence's own colon, hence three in a row.
        // One entry documents both methods, so the text for synth names the method that takes it.
        o << "method:: " << c.method << ", " << name << "Msg\n"
          << "The message code::" << doc(c.form) << "::: " << doc(c.about) << ". " << c.method
          << " sends it to the first " << u.name << " of a Synth; " << name << "Msg gives it for a score.\n"
          << "argument:: synth\nThe Synth (" << c.method << ").\n"
          << "argument:: ... args\nThe message's arguments.\n\n";
    }
    o << "examples::\n";
    for (const classdata::Preset& p : f.presets) {
        std::string call;
        // One preset that cannot be written as a call fails the whole help, not just its own
        // example.
        if (!call_of(f, u, p.messages, call, error)) return "";
        o << "code::\n// " << p.name << ": " << p.about << "\n" << play(f, call) << ".play;\n::\n\n";
    }
    // Both arguments go by position: the mouse to freq, from 100 to 24000 on an exponential scale,
    // and 1 to interp.
    o << "code::\n// Steps per second from the mouse, with linear interpolation\n"
      << play(f, u.name + ".ar(MouseX.kr(100, 24000, 1), 1)") << ".play;\n::\n\n";
    // Only the first command gets an example. Without commands the help ends at the mouse example.
    if (!u.commands.empty()) {
        const sc::Command& c = u.commands.front();
        // Drops the Vt that ugen_name puts in front, so VtAb gives the name \vtAbCommands.
        const std::string def = "\\vt" + u.name.substr(2) + "Commands";
        // The .value runs the function inside the SynthDef, so that Out gets its signal. The
        // definition must be added with .add, since the command looks it up in SynthDescLib
        // through unitIndex. Example arguments "1 1 20" are written as (x, 1, 1, 20).
        o << "code::\n// A unit command to the running object\n"
          << "SynthDef(" << def << ", { Out.ar(0, " << play(f, u.name + ".ar") << ".value) }).add;\n"
          << "x = Synth(" << def << ");\n"
          << u.name << "." << c.method << "(x"
          << (c.example.empty() ? "" : ", " + joined(words(c.example), ", ")) << ");\n"
          << "x.free;\n::\n";
    }
    return o.str();
}

std::string table(const std::vector<Layout>& layouts) {
    std::ostringstream o;
    o << "// Written by vt-sc-gen from the class data: the UGens of the plug-in.\n"
      << "#include \"sc/table.h\"\n\nnamespace vt::sc {\nnamespace {\n\n";
    // The first pass writes the arrays, which must be declared before the table that points to
    // them. C++ has no array of length zero, so a UGen without parameters or commands gets none
    // here, and its row holds nullptr and a count of 0.
    for (const Layout& u : layouts) {
        if (!u.params.empty()) {
            // The UGen's name keeps the array names apart. The entries stand in the order of the
            // inputs, so entry i belongs to input 3 + i, after freq, interp and reset.
            o << "const TableParam params_" << u.name << "[] = {\n";
            for (const sc::Param& p : u.params)
                o << "    {\"" << p.selector << "\", " << float_literal(p.value) << "},\n";
            o << "};\n";
        }
        if (!u.commands.empty()) {
            o << "const char* const commands_" << u.name << "[] = {";
            for (const sc::Command& c : u.commands) o << "\"" << c.selector << "\", ";
            o << "};\n";
        }
    }
    o << "\n}  // namespace\n\nconst TableUGen table[] = {\n";
    // A row is filled by position, so this order must be that of the fields of TableUGen. Each
    // pointer is followed by the length of its array, which the pointer alone does not carry.
    for (const Layout& u : layouts)
        o << "    {\"" << u.name << "\", \"" << u.cls << "\", " << u.outputs.size() << ", "
          << (u.params.empty() ? "nullptr" : "params_" + u.name) << ", " << u.params.size() << ", "
          << (u.commands.empty() ? "nullptr" : "commands_" + u.name) << ", " << u.commands.size() << "},\n";
    o << "};\nconst int table_size = " << layouts.size() << ";\n\n}  // namespace vt::sc\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    // The three fixed arguments need at least one class after them. Wrong usage exits with 2, a
    // failure in the work with 1.
    if (argc < 5) {
        std::fprintf(stderr, "usage: vt-sc-gen EXTENSION TABLE PLUGIN_DIR CLASS...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1], table_file = argv[2];
    std::vector<Layout> layouts;
    // Each class is read, checked and written before the next begins, so a failure leaves the
    // files of the earlier classes in place.
    for (int k = 4; k < argc; ++k) {
        Facts f;
        Layout u;
        std::string error;
        // layout_of runs only once the facts have been read, as it works from them. Whichever step
        // fails, its message is in error.
        if (!classdata::read_facts(argv[k], host::SearchPath{argv[3]}, f, error) ||
            !sc::layout_of(f, u, error)) {
            std::fprintf(stderr, "vt-sc-gen: %s\n", error.c_str());
            return 1;
        }
        // Built before either file is written, because a preset can still reject the class here.
        // Both of its files then stay as they were.
        const std::string help = help_file(f, u, error);
        if (help.empty()) {
            std::fprintf(stderr, "vt-sc-gen: %s\n", error.c_str());
            return 1;
        }
        if (!write_if_changed(out / "classes" / (u.name + ".sc"), class_file(f, u)) ||
            !write_if_changed(out / "HelpSource" / "Classes" / (u.name + ".schelp"), help)) {
            std::fprintf(stderr, "vt-sc-gen: cannot write into %s\n", out.c_str());
            return 1;
        }
        // The rows of the table follow the order of the classes on the command line.
        layouts.push_back(u);
    }
    // The table comes last, once every class has passed, so a run that fails on a class does not
    // touch it.
    if (!write_if_changed(table_file, table(layouts))) {
        std::fprintf(stderr, "vt-sc-gen: cannot write %s\n", table_file.c_str());
        return 1;
    }
    return 0;
}
