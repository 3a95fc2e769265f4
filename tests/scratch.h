// A scratch directory for a test, removed with what it holds at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vt::test {

// Owns one temporary directory for the life of the object: the constructor makes it, the helpers
// work on paths inside it, and the destructor deletes it with its contents.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        char tmpl[] = "/tmp/vt-test-XXXXXX";
        // mkdtemp fills in the X run in place, so tmpl has to be a writable array.
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    // A copy would delete the same directory while the original still used it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string file(const std::string& name) const { return (dir / name).string(); }
    // Counts direct entries only, so a subdirectory adds one.
    std::size_t files() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
    }
    bool empty() const { return files() == 0; }
    void copy(const std::string& from, const std::string& as) const {
        std::filesystem::copy_file(from, dir / as, std::filesystem::copy_options::overwrite_existing);
    }
    void text(const std::string& name, const std::string& content) const {
        std::ofstream(dir / name) << content;
    }
};

}  // namespace vt::test
