// What the generators that write files from the class data share (the
// SuperCollider class files and help, the LV2 bundle, their C++ tables).
#pragma once

#include <filesystem>
#include <string>

namespace vt::classdata {

// Writes a file, and the folders it needs, only when its text changes, so
// that nothing is rebuilt for nothing. False when it cannot be written.
bool write_if_changed(const std::filesystem::path& path, const std::string& text);

// A C++ float literal of exactly v rounded to a float ("2.67000008f", "10.0f").
std::string float_literal(double v);

}  // namespace vt::classdata
