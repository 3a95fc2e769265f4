// A class as a SuperCollider UGen, from its class data: its name, outputs,
// inputs and unit commands. The class files, the help and the plug-in's
// table are all written from this, so that they agree.
//
// Inputs, in this order:
//   freq     the iteration frequency in Hz, at any rate (half the sample rate by default)
//   interp   0 none, 1 linear, 2 cubic
//   reset    a trigger: `reset` when it goes from 0 or less to above 0
//   one input per parameter: each value message that takes one number and
//            has a default in the class data, in the order the class binds them;
//            when its value changes the message is sent before the next step
//   the creation arguments, as many as given, read once at creation
// Every other message (set, om, a list message) is a unit command.
#pragma once

#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "table.h"

namespace vt::sc {

struct Param {
    std::string selector;  // the value message, "y'"
    std::string name;      // its input in sclang, "yPrime"
    double value;          // the default
    bool is_int;           // the message takes an int
    std::string about;
};

struct Command {
    std::string selector;  // "set"
    std::string method;    // the class method that sends it, "setCmd"
    std::string form;      // its arguments as typed, "set x y z a r c dt"
    std::string about;
    std::string example;  // its example's arguments, "1 1 20 10 28 2.67 0.01"
};

struct Layout {
    std::string cls;   // "vt-lorenz.e"
    std::string name;  // "VtLorenzE"
    std::vector<std::string> outputs;
    std::vector<Param> params;
    std::vector<Command> commands;
};

// The UGen's name: "vt-" dropped, each word after a '-' or '.' capitalised,
// and "Vt" in front: vt-lorenz.e is VtLorenzE, vt-henon-phase VtHenonPhase.
std::string ugen_name(const std::string& cls);

// False with a message for a class that cannot be a UGen: none of its
// names may be an sclang keyword or clash with another input.
bool layout_of(const classdata::Facts& f, Layout& out, std::string& error);

}  // namespace vt::sc
