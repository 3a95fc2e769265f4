// vt search: random settings of a class, classified from their orbits and
// printed as messages ready to paste.
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "files/output.h"
#include "explore/draw.h"
#include "explore/search.h"
#include "output.h"

namespace vt::cli {
namespace {

// One row of the table: the number starts at column 0, the kind at 5, the exponent at 28 and the
// messages at 59, unless an earlier field outgrows its width. A period of 0 stands for one not
// found and prints as "periodic >64"; a period of 3 prints as "periodic 3".
std::string line_of(std::size_t number, const explore::Find& f) {
    std::string what = explore::kind_name(f.kind);
    if (f.kind == explore::Find::periodic)
        what += f.period ? " " + std::to_string(f.period) : " >64";
    else if (f.kind == explore::Find::unbounded)
        what += " at step " + std::to_string(f.step);
    std::string messages;
    for (const std::string& m : f.messages) messages += (messages.empty() ? "" : ", ") + m;
    // An unbounded orbit keeps the dash. A NaN per_time means there is no rate per unit time to
    // show, so the exponent per step stands alone.
    char exponent[64] = "-";
    if (f.kind != explore::Find::unbounded) {
        if (std::isnan(f.per_time))
            std::snprintf(exponent, sizeof exponent, "%.4f", f.exponent);
        else
            std::snprintf(exponent, sizeof exponent, "%.4f (%.4f per unit time)", f.exponent, f.per_time);
    }
    char line[256];
    std::snprintf(line, sizeof line, "%-4zu %-22s %-30s ", number, what.c_str(), exponent);
    // The messages are appended outside the fixed buffer, so a long list is not cut at 256 bytes.
    return line + messages + "\n";
}

}  // namespace

int search_command(Call& call) {
    Parser p(call, "[OPTION]... --vary MSG[,MSG]... --range LO HI CLASS [ARG]...",
             "Random settings of CLASS's messages, each classified from its orbit as unbounded, fixed point, "
             "periodic (with its period), quasi-periodic or chaotic; one line each: its number, the class of "
             "orbit, the largest exponent per step and the messages, ready to paste. The same seed tries the "
             "same settings.");
    InstanceOptions inst;
    add_instance_options(p, inst, "vt-lyapunov");
    explore::SearchTask task;
    std::string render;
    p.group("Search");
    p.option("--vary",
             words("MSG[,MSG]...", 1,
                   [&](std::span<const std::string> w, Refusal&) {
                       // "r 20,s 10" gives "r 20" and "s 10". The last piece has no comma after it
                       // and is added after the loop, which also covers a text without commas.
                       // Pieces are appended, so a repeated --vary extends the list.
                       std::size_t start = 0;
                       for (std::size_t comma; (comma = w[0].find(',', start)) != std::string::npos;
                            start = comma + 1)
                           task.vary.push_back(w[0].substr(start, comma - start));
                       task.vary.push_back(w[0].substr(start));
                       return true;
                   }),
             "the messages varied; a list message has every number varied (repeatable)", true);
    p.option("--range",
             words("LO HI", 2,
                   [&](std::span<const std::string> w, Refusal& r) {
                       // The numbers go out as single-precision atoms.
                       if (Range{FLT_MAX}.read(w[0], w[1], task.lo, task.hi, r)) return true;
                       // Replaces the reason Range gave with one that names the float limit: 1e39
                       // is a finite double but lies past FLT_MAX, about 3.4e38.
                       r.needs = "LO HI, finite numbers with LO below HI, each within the range of a float";
                       return false;
                   }),
             "each number is drawn from LO to HI, to 3 decimals", true);
    p.option("--count", count(task.count, 1, static_cast<int>(limits::count)), "settings tried (default 20)");
    p.option("--seed",
             words("N", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       // Read as a signed number from 0 up, so the cast to unsigned leaves its
                       // value unchanged.
                       long long seed = 0;
                       if (!Count{0, INT64_MAX}.read(w[0], seed, r)) return false;
                       task.seed = static_cast<std::uint64_t>(seed);
                       return true;
                   }),
             "the seed: the same seed tries the same settings (default 1)");
    // The options write to long long variables while the task holds long. These start from the
    // task's defaults, so an option not given changes nothing, and are copied back once parse has
    // run.
    long long transient = task.transient, steps = task.steps;
    p.option("--transient", count(transient, 0, limits::steps), "steps run before looking (default 1000)");
    p.option("--steps", count(steps, 1, limits::steps), "steps measured for the exponent (default 20000)");
    p.group("Output");
    p.option("--render", text(render, "DIR"), "a density picture of each chaotic find, DIR/CLASS-N.png");
    p.parse();
    task.transient = static_cast<long>(transient);
    task.steps = static_cast<long>(steps);

    Prepared prep = prepare(inst, p.path());
    if (!render.empty()) {
        // The directory is there, or made, before the work.
        struct stat st;
        if (stat(render.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) fail(USAGE, "--render " + render + ": not a directory");
        } else if (mkdir(render.c_str(), 0777) != 0) {
            // mkdir makes only the last part of the path, so its parent must exist. This also
            // reports a path that stat could not look up for another reason.
            fail(USAGE, "--render " + render + ": cannot make it: " + std::strerror(errno));
        }
        std::string error;
        // Tries the name the first find would have, so that a directory that takes no files is
        // reported before the search and not after it.
        if (!files::writable(render + "/" + inst.name + "-1.png", error)) fail(USAGE, "--render " + error);
    }
    std::string error;
    std::size_t number = 0;
    // Each find is printed as it comes, and rendered then.
    const bool searched = explore::search(
        *prep.cls, prep.facts, prep.setup, task,
        [&](const explore::Find& f) {
            // Every find is counted, chaotic or not, so a picture carries the number of its
            // printed line. If find 1 is periodic and find 2 chaotic, the first picture ends in
            // -2.png.
            ++number;
            out::write(line_of(number, f));
            if (!render.empty() && f.kind == explore::Find::chaotic) {
                // A copy, so that one find's messages do not carry over to the next. They go after
                // the setup's own and so come later in the list.
                explore::Setup s = prep.setup;
                s.messages.insert(s.messages.end(), f.messages.begin(), f.messages.end());
                const std::string file = render + "/" + inst.name + "-" + std::to_string(number) + ".png";
                if (!explore::render_orbit(*prep.cls, prep.facts, s, task.transient, 200000, file, error)) {
                    // fail leaves the callback and the search at once, so the release at the end
                    // of the command would not be reached.
                    explore::release_drawing();
                    fail(IO, error);
                }
            }
            // The line leaves the buffer here at the latest, after its picture is written. The
            // result of the flush is handed back to explore::search.
            return out::flush();
        },
        error);
    if (!searched) {
        explore::release_drawing();
        fail(USAGE, error);
    }
    explore::release_drawing();  // the font caches, for leak checkers
    return OK;
}

}  // namespace vt::cli
