// The UGens of the plug-in, written by vt-sc-gen from the class data (see
// spec.h for the inputs they take).
#pragma once

namespace vt::sc {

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
