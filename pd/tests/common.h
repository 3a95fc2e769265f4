// What the headless-Pd tests share: splitting text, reading a class's facts
// and the conventions every help patch follows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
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

// A help patch as lines, and whether any line holds a part.
struct PatchLines {
    std::vector<std::string> lines;
    explicit PatchLines(const std::string& file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    bool has(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Pd's conventions: the object at the top left, [pd reference] with the
// inlets and the arguments, see also with the related objects `see`, the
// version, and every window of the patch no taller than a laptop's screen.
inline void expect_help_conventions(const std::string& file, const std::string& object,
                                    const std::vector<std::string>& see) {
    const PatchLines p(file);
    ASSERT_GE(p.lines.size(), 2u) << file;
    EXPECT_EQ(p.lines[1], "#X obj 20 12 " + object + ";") << file;
    for (const std::string& l : p.lines) {
        if (l.rfind("#N canvas ", 0) != 0) continue;
        std::istringstream canvas(l);
        std::string n, c;
        int x, y, width = 0, height = 0;
        canvas >> n >> c >> x >> y >> width >> height;
        EXPECT_LE(height, 700) << l << " in " << file;
    }
    EXPECT_TRUE(p.has(" pd reference;")) << file;
    EXPECT_TRUE(p.has("cnv 5 590 5 empty empty INLET") && p.has("ARGUMENTS:")) << file;
    EXPECT_TRUE(p.has(" see also:;")) << file;
    EXPECT_TRUE(p.has(" updated for vt " VT_VERSION ";")) << file;
    EXPECT_FALSE(see.empty()) << object << " names no related objects";
    for (const std::string& other : see) EXPECT_TRUE(p.has(" " + other + ";")) << other << " in " << file;
}

}  // namespace vt::pdtest
