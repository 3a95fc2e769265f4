// vt merge: the shards of one `vt lyapunov --plane ... --shard I/N` run,
// joined into the picture the whole run would have drawn.
#include "commands.h"
#include "files/output.h"
#include "explore/draw.h"
#include "explore/scan.h"

namespace vt::cli {

int merge_command(Call& call) {
    Parser p(call, "[OPTION]... -o FILE SHARD...",
             "Join the shard files of one vt lyapunov --plane run (--shard I/N, each I once, in any order) "
             "into its picture, the same bytes as the run without --shard; PNG, SVG or PDF by the extension "
             "of FILE.");
    std::string output;
    std::vector<std::string> files;
    p.group("Shards");
    p.arguments("SHARD", files, "the shard files, in any order", true);
    p.group("Output");
    p.option("-o,--output", text(output, "FILE"), "the picture to write: FILE.png, FILE.svg or FILE.pdf",
             true);
    p.parse();

    std::string error;
    explore::Format format;
    if (!explore::picture_format(output, format, error) || !files::writable(output, error))
        fail(USAGE, error);
    std::vector<double> values;
    int width = 0, height = 0;
    std::string command;
    bool io = false;
    if (!explore::merge_shards(files, values, width, height, command, error, io))
        fail(io ? IO : USAGE, error);
    // The plane's axes and title from the command line the shards name.
    explore::PlaneTask task;
    std::string cls;
    if (!explore::plane_of_command(command, task, cls) || task.width != width || task.height != height)
        fail(USAGE, files.front() + ": no plane in its command line");
    const bool written = explore::write_plane(output, task, cls, values, error);
    explore::release_drawing();  // the font caches, for leak checkers
    if (!written) fail(IO, error);
    return OK;
}

}  // namespace vt::cli
