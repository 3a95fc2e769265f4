/*
 * Writes the input to a file, reads it as a shard and holds the reader, the merge and the writer
 * against one another. init() must run first, since both paths lie in the directory it makes. Each
 * run overwrites the same file, and any disagreement aborts.
 */
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "explore/scan.h"
#include "targets.h"

namespace vt::fuzz::shards {
namespace {

std::string scratch;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "vt fuzz shards: %s\n", what.c_str());
    std::abort();
}

}  // namespace

void init() { scratch = scratch_directory("vt-fuzz-shards"); }

void run(const std::uint8_t* data, std::size_t size) {
    const std::string file = scratch + "/in.shard", again = scratch + "/again.shard";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before read_shard() opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    explore::Shard s;
    std::string error;
    bool io = false;
    if (!explore::read_shard(file, s, error, io)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            fault("a refusal not in one line: " + error);
        return;
    }
    // A shard that reads merges when it is the only one, and writes back to the same bits.
    std::vector<double> values;
    int width = 0, height = 0;
    std::string command;
    const bool merged = explore::merge_shards({file}, values, width, height, command, error, io);
    // One shard is the whole set only when its count is 1; with a count of 3 the merge must refuse
    // it.
    if (merged != (s.count == 1))
        fault("a single shard of " + std::to_string(s.count) + " merged or not: " + error);
    explore::PlaneTask task;
    std::string cls;
    explore::plane_of_command(s.command, task, cls);
    if (!explore::write_shard(again, s, error, io)) {
        // A line break in the command is the one accepted reason for the writer to refuse.
        if (s.command.find_first_of("\n\r") == std::string::npos)
            fault("a shard that reads does not write: " + error);
        return;
    }
    explore::Shard back;
    if (!explore::read_shard(again, back, error, io)) fault("a shard written does not read: " + error);
    if (back.command != s.command || back.index != s.index || back.count != s.count ||
        back.width != s.width || back.height != s.height || back.values.size() != s.values.size())
        fault("a shard reads back otherwise");
    // Compared as bits, since == would find a NaN unequal to itself and 0.0 equal to -0.0.
    for (std::size_t k = 0; k < s.values.size(); ++k)
        if (std::bit_cast<std::uint64_t>(s.values[k]) != std::bit_cast<std::uint64_t>(back.values[k]))
            fault("a value reads back otherwise");
}

}  // namespace vt::fuzz::shards
