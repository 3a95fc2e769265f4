// A class as an LV2 plug-in, from its class data: its URI, its ports and its
// presets. The bundle's Turtle files and the plug-in's table are both written
// from this (vt-lv2-gen), so that they agree port for port.
//
// Ports, in this order:
//   freq      control: the iteration frequency in Hz in the audio range
//   rate      control: the iteration frequency in Hz in the modulation range
//   range     control: which of the two plays, 0 audio, 1 modulation
//   interp    control: 0 none, 1 linear, 2 cubic
//   reset     control: a trigger; `reset` when it goes from 0 or less to above 0
//   one control per parameter: each slider of the class data whose
//             parameter has a value message, with its range and default
//   scale_<outlet>, offset_<outlet>: each output is sample × scale + offset
//   freq_cv   CV: added to the frequency, in Hz, at each sample
//   reset_cv  CV: a trigger, sample-accurate
//   <parameter>_cv: CV, added to the parameter's control at each sample
//   out_<outlet>: audio, one per outlet, left to right
// A parameter's value (control plus CV) is clamped to its range.
#pragma once

#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "lv2/table.h"

namespace vt::lv2 {

// Every URI of the bundle is under this one.
inline constexpr const char* uri_base = "urn:vt:";

struct Port {
    Kind kind;
    int index = 0;       // the parameter's or the outlet's, for the kinds that have one
    std::string symbol;  // "r", "r_cv", "scale_x", "out_x"
    std::string name;    // what a host shows
    std::string comment;
    double lo = 0, hi = 0, value = 0;  // controls and CV inputs
    bool integer = false, logarithmic = false;
};

struct Param {
    std::string selector;  // the value message, "lambda"
    std::string symbol;    // its port's symbol, "lambda"
    std::string about;
    double lo, hi, value, step;
    bool is_int;
};

struct Preset {
    std::string name, about;
    std::vector<std::string> messages;  // as the class data gives them
    std::vector<float> values;          // each parameter's control after them
};

struct Layout {
    std::string cls;  // "vt-lorenz"
    std::string uri;  // "urn:vt:vt-lorenz"
    std::string title, about;
    std::vector<std::string> outlets;  // their symbols, "x"
    bool reset = false;                // the class takes `reset`
    std::vector<Param> params;
    std::vector<Port> ports;
    std::vector<Preset> presets;
    // The value message that sets each outlet's coordinate, when the outlets
    // are the whole state and each has one: then the orbit is saved with
    // the song. Empty otherwise.
    std::vector<std::string> orbit;
};

// A port symbol of a text: letters, digits and '_', a prime "_prime", never
// starting with a digit.
std::string symbol_of(const std::string& text);

// The plug-in of a class and its class data (the parameters' texts come
// from the class's table). False with a message for a class whose bang does
// not step, and one that cannot be a plug-in: two ports of one symbol, a
// preset that sets a parameter outside its range.
bool layout_of(const host::ClassDef& cls, const classdata::Facts& f, Layout& out, std::string& error);

// The port of a kind (and index), or nullptr.
const Port* find_port(const Layout& l, Kind kind, int index = 0);

}  // namespace vt::lv2
