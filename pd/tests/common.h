// What the headless-Pd tests share: splitting text and reading a class's facts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"

namespace vt::pdtest {

inline std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

// The class joined with the facts beside its plug-in, if any.
inline vt::classdata::Facts facts_of(const std::string& name) {
    vt::classdata::Facts f;
    std::string error, file = std::string(VT_PD_FACTS_DIR) + "/" + name + ".facts";
    if (access(file.c_str(), R_OK) != 0) file.clear();
    if (!vt::classdata::read_facts(name, VT_PLUGIN_DIR, file, f, error)) ADD_FAILURE() << error;
    return f;
}

}  // namespace vt::pdtest
