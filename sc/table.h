// The UGens of the plug-in, written by vt-sc-gen from the class data (see
// layout.h for the inputs they take).
#pragma once

#include <cstddef>

namespace vt::sc {

constexpr int fixed_inputs = 3;  // freq, interp, reset
// A parameter's input index.
inline int param_input(std::size_t k) { return fixed_inputs + static_cast<int>(k); }

struct TableParam {
    const char* selector;
    float value;  // the default, as the input carries it
};

struct TableUGen {
    const char* name;  // "VtLorenz"
    const char* cls;   // "vt-lorenz"
    int outputs;
    const TableParam* params;
    int param_count;
    const char* const* commands;
    int command_count;
};

extern const TableUGen table[];
extern const int table_size;

}  // namespace vt::sc
