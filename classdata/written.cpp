/*
 * Writes generated text to disk and spells doubles as C++ float literals for the generators.
 */
#include "written.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vt::classdata {

bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ifstream in(path);
    std::stringstream old;
    old << in.rdbuf();
    // A missing file leaves the stream failed, so even an empty text is then written.
    if (in && old.str() == text) return true;
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

std::string float_literal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9gf", static_cast<double>(static_cast<float>(v)));
    std::string s = buf;
    // "10f" is not a C++ literal: 10 becomes "10.0f".
    if (s.find_first_of(".e") == std::string::npos) s.insert(s.size() - 1, ".0");
    return s;
}

}  // namespace vt::classdata
