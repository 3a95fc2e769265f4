// The fuzz drivers of the commands, the shard reader and the class-data
// reader, shared by their libFuzzer targets and by the test that replays
// their corpora (tests/fuzz/commands, shards, facts). Each stops the program
// with a message on what it finds wrong beyond what the sanitizers see.
//
// commands: the input is a command line, one word a line (or, with a NUL
//   in it, one word between NULs, so that a word may hold a newline). The first word
//   names plot, render, lyapunov, merge, orbit or search (any other picks
//   one by its hash). The words run in-process on one thread with small
//   sizes: counts, sizes and lengths past small caps are cut to them (but
//   one past the command's limit stands, to be refused), small defaults go
//   first, --path is dropped, and every file a word names becomes one in a
//   scratch directory (a new file, a directory, a symlink, a read-only file,
//   the shards and the sound file made at the start). After each run no
//   temporary file may be left and the prepared files must be as they were.
// shards: the input is a shard file; one that reads is merged, written again
//   and read back to the same bits.
// facts: the first line names a class (any other text picks one by its
//   hash), the rest is its class data; facts that read are used as the
//   commands use them: the help's forms, a test sequence, a short exponent.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vt::fuzz {

// A scratch directory /tmp/PREFIX-XXXXXX, removed with what it holds at exit.
inline std::string scratch_directory(const char* prefix) {
    static std::vector<std::string> made;
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(name.data())) {
        std::fprintf(stderr, "vt fuzz: no scratch directory\n");
        std::abort();
    }
    if (made.empty())
        std::atexit([] {
            std::error_code e;
            for (const std::string& dir : made) std::filesystem::remove_all(dir, e);
        });
    made.push_back(name);
    return name;
}

namespace commands {
void init();
void run(const std::uint8_t* data, std::size_t size);
// The command an input runs and its words, as run() runs them.
struct Line {
    std::string command;
    std::vector<std::string> args;
};
Line line_of(std::string_view input);
// Runs a line as run() does, with its checks; returns the exit status.
int run_line(const Line& line);
}  // namespace commands

namespace shards {
void init();
void run(const std::uint8_t* data, std::size_t size);
}  // namespace shards

namespace facts {
void init();
void run(const std::uint8_t* data, std::size_t size);
}  // namespace facts

}  // namespace vt::fuzz
