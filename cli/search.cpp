// vt search: random settings of a class, classified from their orbits and
// printed as messages ready to paste.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "explore/draw.h"
#include "output.h"
#include "explore/search.h"

namespace vt::cli {
namespace {

struct Args {
    std::string cls;
    std::vector<std::string> args, messages, vary;
    std::vector<double> range;
    int count = 20;
    std::uint64_t seed = 1;
    long transient = 1000, steps = 20000;
    std::string render;
};

int search(const Args& a, const host::SearchPath& path) {
    if (a.range.size() != 2 || !(a.range[0] < a.range[1]) || !std::isfinite(a.range[0]) ||
        !std::isfinite(a.range[1])) {
        std::fprintf(stderr, "vt search: --range needs LO HI, LO below HI\n");
        return USAGE;
    }
    if (a.count < 1 || a.steps < 1 || a.transient < 0) {
        std::fprintf(stderr, "vt search: --count and --steps need at least 1, --transient at least 0\n");
        return USAGE;
    }
    classdata::Facts facts;
    std::string error;
    if (!classdata::read_facts(a.cls, path, facts, error)) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    }
    host::ClassDef* cls = load_or_report(a.cls, path);
    if (!cls) return USAGE;
    if (!a.render.empty()) {
        struct stat st;
        if (stat(a.render.c_str(), &st) != 0 && mkdir(a.render.c_str(), 0777) != 0) {
            std::fprintf(stderr, "vt search: cannot make %s: %s\n", a.render.c_str(), std::strerror(errno));
            return IO;
        }
    }
    explore::SearchTask task;
    for (const std::string& v : a.vary) {
        std::size_t start = 0;
        for (std::size_t comma; (comma = v.find(',', start)) != std::string::npos; start = comma + 1)
            task.vary.push_back(v.substr(start, comma - start));
        task.vary.push_back(v.substr(start));
    }
    task.lo = a.range[0];
    task.hi = a.range[1];
    task.count = a.count;
    task.seed = a.seed;
    task.transient = a.transient;
    task.steps = a.steps;
    explore::Setup setup{a.cls, a.args, a.messages};
    std::vector<explore::Find> finds;
    if (!explore::search(*cls, facts, setup, task, finds, error)) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    }
    for (std::size_t k = 0; k < finds.size() && !out::failed(); ++k) {
        const explore::Find& f = finds[k];
        std::string what = explore::kind_name(f.kind);
        if (f.kind == explore::Find::periodic)
            what += f.period ? " " + std::to_string(f.period) : " >64";
        else if (f.kind == explore::Find::unbounded)
            what += " at step " + std::to_string(f.step);
        std::string messages;
        for (const std::string& m : f.messages) messages += (messages.empty() ? "" : ", ") + m;
        char exponent[64] = "-";
        if (f.kind != explore::Find::unbounded) {
            if (std::isnan(f.per_time))
                std::snprintf(exponent, sizeof exponent, "%.4f", f.exponent);
            else
                std::snprintf(exponent, sizeof exponent, "%.4f (%.4f per unit time)", f.exponent, f.per_time);
        }
        out::print("%-4zu %-22s %-30s %s\n", k + 1, what.c_str(), exponent, messages.c_str());
        if (!a.render.empty() && f.kind == explore::Find::chaotic) {
            explore::Setup s = setup;
            s.messages.insert(s.messages.end(), f.messages.begin(), f.messages.end());
            const std::string file = a.render + "/" + a.cls + "-" + std::to_string(k + 1) + ".png";
            if (!explore::render_orbit(*cls, facts, s, a.transient, 200000, file, error)) {
                std::fprintf(stderr, "vt search: %s\n", error.c_str());
                return IO;
            }
        }
    }
    return out::finish(OK);
}

}  // namespace

Command add_search(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "search",
        "random settings of CLASS's messages, each classified from its orbit as unbounded, fixed point, "
        "periodic (with its period), quasi-periodic or chaotic; one line each: its number, the class of "
        "orbit, the largest exponent per step and the messages, ready to paste");
    auto a = std::make_shared<Args>();
    cmd->add_option("CLASS", a->cls, "the class, e.g. vt-lyapunov")->required();
    cmd->add_option("ARG", a->args, "creation arguments");
    cmd->add_option("-m,--message", a->messages,
                    "a message sent after creation, before the varied ones (repeatable)")
        ->type_name("MSG")
        ->allow_extra_args(false);
    cmd->add_option("--vary", a->vary,
                    "MSG[,MSG...]: the messages varied; a list message has every number varied")
        ->type_name("MSG[,MSG...]")
        ->allow_extra_args(false)
        ->required();
    cmd->add_option("--range", a->range, "LO HI: each number is drawn from LO to HI, to 3 decimals")
        ->expected(2)
        ->required();
    cmd->add_option("--count", a->count, "settings tried")->default_val(20);
    cmd->add_option("--seed", a->seed, "the seed: the same seed tries the same settings")->default_val(1);
    cmd->add_option("--transient", a->transient, "steps run before looking")->default_val(1000);
    cmd->add_option("--steps", a->steps, "steps measured for the exponent")->default_val(20000);
    cmd->add_option("--render", a->render, "DIR: a density picture of each chaotic find, DIR/CLASS-N.png");
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) {
                const int status = search(*a, path);
                explore::release_drawing();  // the font caches, for leak checkers
                return status;
            }};
}

}  // namespace vt::cli
