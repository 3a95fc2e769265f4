// vt lyapunov: the largest Lyapunov exponent of one setting, over a line of
// one parameter (--sweep) or over a plane of two (--plane, in shards).
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "output.h"
#include "explore/draw.h"
#include "explore/work.h"
#include "explore/scan.h"

namespace vt::cli {
namespace {

struct Args {
    std::string cls;
    std::vector<std::string> args, messages, exact;
    long steps = 0, transient = 1000;
    bool json = false;
    std::vector<std::string> sweep, plane;
    int points = 100;
    std::string output, size = "400x400", sequence, shard;
    int threads = 0;
    bool steps_given = false;
};

std::string json_number(double v) { return std::isfinite(v) ? explore::number_text(v) : "null"; }

bool number(const std::string& text, double& v) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && p == end && std::isfinite(v);
}

int usage(const std::string& why) {
    std::fprintf(stderr, "vt lyapunov: %s\n", why.c_str());
    return USAGE;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

void print_result(const Args& a, const explore::Result& r) {
    const char* kind = r.kind == explore::Result::ok       ? "ok"
                       : r.kind == explore::Result::blowup ? "blowup"
                                                           : "collapse";
    if (a.json) {
        const bool ok = r.kind == explore::Result::ok;
        out::print(
            "{\"class\": \"%s\", \"exponent\": %s, \"per_time\": %s, \"error\": %s, \"steps\": %ld, "
            "\"outcome\": \"%s\", \"at\": %s}\n",
            a.cls.c_str(), json_number(r.exponent).c_str(), ok ? json_number(r.per_time()).c_str() : "null",
            json_number(r.error).c_str(), ok ? r.steps : r.step, kind,
            ok ? "null" : std::to_string(r.step).c_str());
        return;
    }
    if (r.kind == explore::Result::blowup) {
        out::print("%s: the orbit blows up (NaN or infinite) at step %ld: no exponent\n", a.cls.c_str(),
                   r.step);
        return;
    }
    if (r.kind == explore::Result::collapse) {
        out::print("%s: the orbit collapses onto its shadow at step %ld: the exponent is -inf\n",
                   a.cls.c_str(), r.step);
        return;
    }
    out::print("exponent  %.6g per step, standard error %.2g\n", r.exponent, r.error);
    if (r.timed)
        out::print("per time  %.6g per unit of time (dt %s), standard error %.2g\n", r.per_time(),
                   explore::number_text(r.dt).c_str(), r.error / r.dt);
    out::print("steps     %ld after a transient of %ld\n", r.steps, a.transient);
}

int run(const Args& a, const host::SearchPath& path) {
    if (!a.sweep.empty() && !a.plane.empty()) return usage("--sweep and --plane do not go together");
    if (a.plane.empty() && (!a.sequence.empty() || !a.shard.empty()))
        return usage("--sequence and --shard go with --plane");
    if (a.steps_given && a.steps < 1) return usage("--steps needs at least 1");
    if (a.transient < 0) return usage("--transient cannot be negative");
    if (a.threads < 0) return usage("--threads cannot be negative");
    classdata::Facts facts;
    std::string error;
    if (!classdata::read_facts(a.cls, path, facts, error)) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    }
    const std::string why = explore::unsupported(facts);
    if (!why.empty()) {
        std::fprintf(stderr, "vt: %s\n", why.c_str());
        return USAGE;
    }
    host::ClassDef* cls = load_or_report(a.cls, path);
    if (!cls) return USAGE;
    explore::Setup setup{a.cls, a.args, a.messages};
    const int threads = a.threads > 0 ? a.threads : explore::hardware_threads();
    auto failed = [&] {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    };
    explore::Options options;
    options.transient = a.transient;
    for (const std::string& e : a.exact) {
        const std::size_t space = e.find(' ');
        explore::Drive d;
        if (space == std::string::npos || !number(e.substr(space + 1), d.value))
            return usage("--exact needs \"MSG NUMBER\", e.g. \"c 2.6666666666666665\"");
        d.selector = e.substr(0, space);
        if (!explore::takes_float(*cls, d.selector, error)) return failed();
        options.fixed.push_back(d);
    }

    if (!a.sweep.empty()) {
        explore::SweepTask task{a.sweep[0], 0, 0, a.points};
        if (!number(a.sweep[1], task.from) || !number(a.sweep[2], task.to))
            return usage("--sweep needs MSG FROM TO, FROM and TO numbers");
        if (a.points < 1) return usage("--points needs at least 1");
        if (!explore::takes_float(*cls, task.selector, error)) return failed();
        options.steps = a.steps_given ? a.steps : 100000;
        if (!a.output.empty() && !explore::writable(a.output, error)) {
            std::fprintf(stderr, "vt: %s\n", error.c_str());
            return IO;
        }
        std::vector<explore::SweepPoint> points;
        if (!explore::sweep(*cls, facts, setup, options, task, threads, points, error)) return failed();
        out::write(explore::sweep_csv(points));
        if (!a.output.empty() &&
            !explore::write_sweep(a.output, a.cls + ": the largest Lyapunov exponent over " + task.selector,
                                  task, points, error)) {
            std::fprintf(stderr, "vt: %s\n", error.c_str());
            return IO;
        }
        return out::finish(OK);
    }

    if (!a.plane.empty()) {
        explore::PlaneTask task;
        task.x_selector = a.plane[0];
        task.y_selector = a.plane[3];
        if (!number(a.plane[1], task.x0) || !number(a.plane[2], task.x1) || !number(a.plane[4], task.y0) ||
            !number(a.plane[5], task.y1))
            return usage("--plane needs MSG1 FROM TO MSG2 FROM TO, with numbers for FROM and TO");
        if (!(task.x0 < task.x1) || !(task.y0 < task.y1))
            return usage("--plane: each FROM must lie below its TO");
        if (std::sscanf(a.size.c_str(), "%dx%d", &task.width, &task.height) != 2 || task.width < 1 ||
            task.height < 1 || task.width > 20000 || task.height > 20000 ||
            a.size != std::to_string(task.width) + "x" + std::to_string(task.height))
            return usage("--size needs WxH, e.g. 400x300, each from 1 to 20000");
        for (char c : a.sequence)
            if (c != 'A' && c != 'B')
                return usage("--sequence takes the letters A and B only, e.g. AB or AABAB");
        task.sequence = a.sequence;
        int shard = 0, shards = 1;
        if (!a.shard.empty()) {
            char tail = 0;
            if (std::sscanf(a.shard.c_str(), "%d/%d%c", &shard, &shards, &tail) != 2 || shards < 1 ||
                shard < 0 || shard >= shards)
                return usage("--shard needs I/N with I from 0 to N - 1, e.g. 0/8");
            if (shards > task.height) return usage("--shard: more shards than rows");
        }
        if (a.output.empty()) return usage("--plane needs -o FILE");
        if (!explore::writable(a.output, error)) {  // before the work, not after it
            std::fprintf(stderr, "vt: %s\n", error.c_str());
            return IO;
        }
        if (!explore::takes_float(*cls, task.x_selector, error) ||
            !explore::takes_float(*cls, task.y_selector, error))
            return failed();
        options.steps = a.steps_given ? a.steps : 2000;
        std::vector<double> values;
        if (!explore::plane(*cls, facts, setup, options, task, shard, shards, threads, values, error))
            return failed();
        if (!a.shard.empty()) {
            explore::Shard s;
            // Options, then the class and its arguments, as the command is typed.
            for (const std::string& m : a.messages) s.command += "-m " + quoted(m) + " ";
            for (const explore::Drive& d : options.fixed)
                s.command += "--exact " + quoted(d.selector + " " + explore::number_text(d.value)) + " ";
            s.command += "--steps " + std::to_string(options.steps) + " --transient " +
                         std::to_string(a.transient) + " --plane " + task.x_selector + " " +
                         explore::number_text(task.x0) + " " + explore::number_text(task.x1) + " " +
                         task.y_selector + " " + explore::number_text(task.y0) + " " +
                         explore::number_text(task.y1) + " --size " + a.size;
            if (!task.sequence.empty()) s.command += " --sequence " + task.sequence;
            s.command += " " + a.cls;
            for (const std::string& arg : a.args) s.command += " " + arg;
            s.index = shard;
            s.count = shards;
            s.width = task.width;
            s.height = task.height;
            explore::shard_rows(task.height, shard, shards, s.first, s.last);
            s.values = std::move(values);
            bool io = false;
            if (!explore::write_shard(a.output, s, error, io)) {
                std::fprintf(stderr, "vt: %s\n", error.c_str());
                return IO;
            }
            return OK;
        }
        if (!explore::write_plane(a.output, task, a.cls, values, error)) {
            std::fprintf(stderr, "vt: %s\n", error.c_str());
            return IO;
        }
        return OK;
    }

    options.steps = a.steps_given ? a.steps : 1000000;
    explore::Result r;
    if (!explore::lyapunov(*cls, facts, setup, options, r, error)) return failed();
    print_result(a, r);
    return out::finish(OK);
}

}  // namespace

Command add_lyapunov(CLI::App& app) {
    auto* cmd = app.add_subcommand("lyapunov",
                                   "the largest Lyapunov exponent of CLASS's orbit, from a reference and a "
                                   "shadow instance: per step, per unit "
                                   "of time for classes with a time step, with a standard error from blocks "
                                   "of the run; or over one parameter "
                                   "(--sweep, CSV on standard output) or two (--plane, a PNG)");
    auto a = std::make_shared<Args>();
    cmd->add_option("CLASS", a->cls, "the class, e.g. vt-logistic")->required();
    cmd->add_option("ARG", a->args, "creation arguments");
    cmd->add_option("-m,--message", a->messages,
                    "a message sent after creation, as typed in vt run (repeatable)")
        ->type_name("MSG")
        ->allow_extra_args(false);
    cmd->add_option(
           "--exact", a->exact,
           "\"MSG NUMBER\": a float message whose number reaches the class as the full double, not a "
           "single-precision atom; sent after the -m messages (repeatable)")
        ->type_name("'MSG NUMBER'")
        ->allow_extra_args(false);
    auto* steps = cmd->add_option(
        "--steps", a->steps,
        "steps measured (default 1000000; 100000 a point with --sweep, 2000 a pixel with --plane)");
    cmd->add_option("--transient", a->transient, "steps run first and not measured")->default_val(1000);
    cmd->add_flag("--json", a->json, "one JSON object: class, exponent, per_time, error, steps, outcome, at");
    cmd->add_option("--sweep", a->sweep, "MSG FROM TO: the exponent for --points values of a float message")
        ->expected(3)
        ->type_name("MSG FROM TO");
    cmd->add_option("--points", a->points, "values in a sweep, FROM and TO included")->default_val(100);
    cmd->add_option(
           "--plane", a->plane,
           "MSG1 FROM TO MSG2 FROM TO: the exponent over a plane of two float messages, x then y, as a PNG")
        ->expected(6)
        ->type_name("MSG1 FROM TO MSG2 FROM TO");
    cmd->add_option("--size", a->size, "the plane's pixels, WxH")->default_val("400x400");
    cmd->add_option("--sequence", a->sequence,
                    "letters A and B: before each bang send MSG1 with x (A) or MSG2 with y (B), in turn");
    cmd->add_option("--shard", a->shard,
                    "I/N: compute only shard I of N of the plane and write it to -o for vt merge");
    cmd->add_option("-o,--output", a->output,
                    "the PNG of --sweep or --plane, or the shard file with --shard");
    cmd->add_option("--threads", a->threads,
                    "worker threads for --sweep and --plane (default: the cores); the output is the same")
        ->type_name("T");
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) {
                a->steps_given = steps->count() > 0;
                const int status = run(*a, path);
                explore::release_drawing();  // the font caches, for leak checkers
                return status;
            }};
}

}  // namespace vt::cli
