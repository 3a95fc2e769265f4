// vt merge: the shards of one `vt lyapunov --plane ... --shard I/N` run,
// joined into the picture the whole run would have drawn.
#include <cstdio>

#include "command.h"
#include "explore/draw.h"
#include "explore/scan.h"

namespace vt::cli {
namespace {

int merge(const std::string& output, const std::vector<std::string>& files) {
    std::vector<explore::Shard> shards(files.size());
    std::string error;
    if (!explore::writable(output, error)) {
        std::fprintf(stderr, "vt merge: %s\n", error.c_str());
        return IO;
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        bool io = false;
        if (!explore::read_shard(files[k], shards[k], error, io)) {
            std::fprintf(stderr, "vt merge: %s\n", error.c_str());
            return io ? IO : USAGE;
        }
    }
    std::vector<double> values;
    int width = 0, height = 0;
    if (!explore::merge_shards(shards, values, width, height, error)) {
        std::fprintf(stderr, "vt merge: %s\n", error.c_str());
        return USAGE;
    }
    explore::PlaneTask task;
    std::string cls;
    if (!explore::plane_of_command(shards.front().command, task, cls) || task.width != width ||
        task.height != height) {
        std::fprintf(stderr, "vt merge: %s: no plane in its command line\n", files.front().c_str());
        return USAGE;
    }
    if (!explore::write_plane(output, task, cls, values, error)) {
        std::fprintf(stderr, "vt merge: %s\n", error.c_str());
        return IO;
    }
    return OK;
}

}  // namespace

Command add_merge(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "merge",
        "join the shard files of one vt lyapunov --plane run (--shard I/N, each I once) into its PNG, the "
        "same bytes as the run without --shard");
    auto output = std::make_shared<std::string>();
    auto files = std::make_shared<std::vector<std::string>>();
    cmd->add_option("-o,--output", *output, "the PNG to write")->required();
    cmd->add_option("SHARD", *files, "the shard files, in any order")->required();
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath&) {
                const int status = merge(*output, *files);
                explore::release_drawing();  // the font caches, for leak checkers
                return status;
            }};
}

}  // namespace vt::cli
