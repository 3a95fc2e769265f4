// The plug-ins of the bundle, written by vt-lv2-gen from the class data
// (layout.h has the ports and what they do).
#pragma once

namespace vt::lv2 {

enum class Kind : unsigned char {
    freq,
    rate,
    range,
    interp,
    reset,
    param,
    scale,
    offset,
    freq_cv,
    reset_cv,
    param_cv,
    output,
};

// Whether a port of the kind is a control input, a CV input, an audio output.
constexpr bool is_control(Kind k) { return k <= Kind::offset; }
constexpr bool is_cv(Kind k) { return k >= Kind::freq_cv && k <= Kind::param_cv; }

struct TablePort {
    const char* symbol;
    Kind kind;
    int index;               // the parameter's or the outlet's
    float lo, hi, value;     // a control's or CV input's range and default
    bool integer;            // a control that takes whole numbers
};

struct TableParam {
    const char* selector;
    float value;  // the default, as its control carries it
};

struct TablePlugin {
    const char* uri;  // "urn:vt:vt-lorenz"
    const char* cls;  // "vt-lorenz"
    int outlets;
    bool reset;  // the class takes `reset`
    const TablePort* ports;
    int port_count;
    const TableParam* params;
    int param_count;
    // The value message of each outlet's coordinate, when the orbit is saved
    // with the song; nullptr when it is not.
    const char* const* orbit;
};

extern const TablePlugin table[];
extern const int table_size;

}  // namespace vt::lv2
