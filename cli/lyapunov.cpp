// vt lyapunov: the largest Lyapunov exponent of one setting, over a line of
// one parameter (--sweep) or over a plane of two (--plane, in shards).
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "files/output.h"
#include "explore/draw.h"
#include "explore/scan.h"
#include "explore/spectrum.h"
#include "explore/work.h"
#include "output.h"

namespace vt::cli {
namespace {

struct Args {
    InstanceOptions inst;
    long long steps = 0, transient = 1000;
    bool json = false;
    bool spectrum = false;
    int every = 1;
    explore::SweepTask sweep;
    explore::PlaneTask plane;
    // Shard 0 of 1 is the whole plane, so a run without --shard goes through the same computation.
    int shard = 0, shards = 1;
    std::string output;
    int threads = 0;
};

// What the modes share: the class, its facts and setup, and the options of a run.
struct Run {
    Prepared prep;
    explore::Options options;
    int threads;
};

std::string json_number(double v) { return std::isfinite(v) ? host::number_text(v) : "null"; }

// %.Ng, with NaN as nan whatever its sign.
std::string g(double v, int digits) {
    if (std::isnan(v)) return "nan";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

void print_result(const Args& a, const explore::Result& r) {
    const std::string& cls = a.inst.name;
    const char* kind = r.kind == explore::Result::ok       ? "ok"
                       : r.kind == explore::Result::blowup ? "blowup"
                                                           : "collapse";
    if (a.json) {
        const bool ok = r.kind == explore::Result::ok;
        out::print(
            "{\"class\": \"%s\", \"exponent\": %s, \"per_time\": %s, \"error\": %s, \"steps\": %ld, "
            "\"outcome\": \"%s\", \"at\": %s}\n",
            cls.c_str(), json_number(r.exponent).c_str(), ok ? json_number(r.per_time()).c_str() : "null",
            json_number(r.error).c_str(), ok ? r.steps : r.step, kind,
            ok ? "null" : std::to_string(r.step).c_str());
        return;
    }
    if (r.kind == explore::Result::blowup) {
        out::print("%s: the orbit blows up (NaN or infinite) at step %ld: no exponent\n", cls.c_str(),
                   r.step);
        return;
    }
    if (r.kind == explore::Result::collapse) {
        out::print("%s: the orbit collapses onto its shadow at step %ld: the exponent is -inf\n", cls.c_str(),
                   r.step);
        return;
    }
    out::print("exponent  %s per step, standard error %s\n", g(r.exponent, 6).c_str(), g(r.error, 2).c_str());
    if (r.timed && (r.dt == 0 || !std::isfinite(r.dt)))
        out::print("per time  none: the time step dt is %s\n", host::number_text(r.dt).c_str());
    else if (r.timed)
        out::print("per time  %s per unit of time (dt %s), standard error %s\n", g(r.per_time(), 6).c_str(),
                   host::number_text(r.dt).c_str(), g(r.error / r.dt, 2).c_str());
    out::print("steps     %ld after a transient of %lld\n", r.steps, a.transient);
}

std::string json_list(const std::vector<double>& v, double divisor = 1) {
    std::string s = "[";
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + json_number(v[k] / divisor);
    return s + "]";
}

void print_spectrum(const Args& a, const explore::Spectrum& s) {
    const std::string& cls = a.inst.name;
    const bool ok = s.kind == explore::Spectrum::ok;
    const bool per_time = ok && s.timed && s.dt != 0 && std::isfinite(s.dt);
    if (a.json) {
        const char* kind = ok ? "ok" : s.kind == explore::Spectrum::blowup ? "blowup" : "overflow";
        out::print(
            "{\"class\": \"%s\", \"exponents\": %s, \"errors\": %s, \"per_time\": %s, \"per_time_errors\": %s, "
            "\"dimension\": %s, \"dimension_error\": %s, \"steps\": %ld, \"every\": %d, \"kinks\": %s, "
            "\"outcome\": \"%s\", \"at\": %s}\n",
            cls.c_str(), ok ? json_list(s.exponents).c_str() : "null", ok ? json_list(s.errors).c_str() : "null",
            per_time ? json_list(s.exponents, s.dt).c_str() : "null",
            per_time ? json_list(s.errors, s.dt).c_str() : "null", ok ? json_number(s.dimension).c_str() : "null",
            ok ? json_number(s.dimension_error).c_str() : "null", ok ? s.steps : s.step, a.every,
            s.kinked ? "true" : "false", kind, ok ? "null" : std::to_string(s.step).c_str());
        return;
    }
    if (s.kind == explore::Spectrum::blowup) {
        out::print("%s: the orbit blows up (NaN or infinite) at step %ld: no spectrum\n", cls.c_str(), s.step);
        return;
    }
    if (s.kind == explore::Spectrum::overflow) {
        out::print("%s: the frame overflows between two QRs at step %ld: no spectrum (try a smaller --every)\n",
                   cls.c_str(), s.step);
        return;
    }
    // Columns of 13 characters, with no white space at the end of a line.
    auto row = [&](std::vector<std::string> cells) {
        std::string line;
        for (const std::string& c : cells) line += c + std::string(c.size() < 12 ? 13 - c.size() : 1, ' ');
        line.erase(line.find_last_not_of(' ') + 1);
        out::print("%s\n", line.c_str());
    };
    if (per_time)
        row({"exponent", "per step", "error", "per time", "error"});
    else
        row({"exponent", "per step", "error"});
    for (std::size_t k = 0; k < s.exponents.size(); ++k) {
        std::vector<std::string> cells = {std::to_string(k + 1), g(s.exponents[k], 6), g(s.errors[k], 2)};
        if (per_time) {
            cells.push_back(g(s.exponents[k] / s.dt, 6));
            cells.push_back(g(s.errors[k] / s.dt, 2));
        }
        row(cells);
    }
    if (s.timed && !per_time)
        out::print("per time  none: the time step dt is %s\n", host::number_text(s.dt).c_str());
    else if (s.timed)
        out::print("per time  dt %s\n", host::number_text(s.dt).c_str());
    out::print("dimension %s (Kaplan-Yorke), standard error %s\n", g(s.dimension, 6).c_str(),
               g(s.dimension_error, 2).c_str());
    if (s.kinked)
        out::print("kinks     the step branches on its state: one-sided derivatives at its kinks\n");
    out::print("steps     %ld after a transient of %lld, a QR every %d %s\n", s.steps, a.transient, a.every,
               a.every == 1 ? "step" : "steps");
}

// The whole spectrum of one setting, printed.
int spectrum(const Args& a, Run& run) {
    explore::SpectrumOptions o;
    o.steps = a.steps ? a.steps : 1000000;
    o.transient = a.transient;
    o.every = a.every;
    explore::Spectrum s;
    std::string error;
    if (!explore::spectrum(*run.prep.cls, run.prep.facts, run.prep.setup, o, s, error)) fail(USAGE, error);
    print_spectrum(a, s);
    return OK;
}

void takes_float(const host::ClassDef& cls, const std::string& selector) {
    std::string error;
    if (!host::takes_float(cls, selector, error)) fail(USAGE, error);
}

// One setting: the exponent, printed.
int point(const Args& a, Run& run) {
    run.options.steps = a.steps ? a.steps : 1000000;
    explore::Result r;
    std::string error;
    if (!explore::lyapunov(*run.prep.cls, run.prep.facts, run.prep.setup, run.options, r, error))
        fail(USAGE, error);
    // A blowup or a collapse is an answer, not a failure: it is printed and the status stays 0.
    print_result(a, r);
    return OK;
}

// A line of one parameter: CSV on standard output, and the curve with -o.
int sweep(const Args& a, Run& run) {
    takes_float(*run.prep.cls, a.sweep.selector);
    run.options.steps = a.steps ? a.steps : 100000;
    std::string error;
    // The name and the file are tested before the sweep, so a wrong extension or an unwritable
    // place does not cost a finished run. The format itself is not used further here; write_sweep
    // gets the file name.
    explore::Format format;
    if (!a.output.empty() &&
        (!explore::picture_format(a.output, format, error) || !files::writable(a.output, error)))
        fail(USAGE, error);
    std::vector<explore::SweepPoint> points;
    if (!explore::sweep(*run.prep.cls, run.prep.facts, run.prep.setup, run.options, a.sweep, run.threads,
                        points, error))
        fail(USAGE, error);
    // The table goes out before the curve is drawn, so a failure to write the picture does not
    // hold it back.
    out::write(explore::sweep_csv(points));
    if (!a.output.empty()) {
        // The outcome is kept in a variable because fail() throws: the drawing caches must be
        // released first on both paths.
        const bool written = explore::write_sweep(
            a.output, a.inst.name + ": the largest Lyapunov exponent over " + a.sweep.selector, a.sweep,
            points, error);
        explore::release_drawing();  // the font caches, for leak checkers
        if (!written) fail(IO, error);
    }
    return OK;
}

// A plane of two parameters: its picture, or with --shard one shard of it for vt merge.
int plane(const Args& a, Run& run, bool sharded) {
    const explore::PlaneTask& task = a.plane;
    // Shards are bands of rows, so more shards than rows would leave some empty: 0/8 of a picture
    // 4 pixels high is refused.
    if (sharded && a.shards > task.height) fail(USAGE, "--shard: more shards than rows");
    if (a.output.empty()) fail(USAGE, "--plane needs -o FILE");
    std::string error;
    explore::Format format;
    // A shard file may have any name, so the picture format is tested only for a whole plane; that
    // the file can be written is tested for both.
    if ((!sharded && !explore::picture_format(a.output, format, error)) || !files::writable(a.output, error))
        fail(USAGE, error);
    takes_float(*run.prep.cls, task.x_selector);
    takes_float(*run.prep.cls, task.y_selector);
    // Steps are per pixel: the default 400x400 picture at 2000 steps measures 320 million in
    // total.
    run.options.steps = a.steps ? a.steps : 2000;
    // Holds the whole plane without --shard, otherwise the values of this shard's rows.
    std::vector<double> values;
    if (!explore::plane(*run.prep.cls, run.prep.facts, run.prep.setup, run.options, task, a.shard, a.shards,
                        run.threads, values, error))
        fail(USAGE, error);
    if (!sharded) {
        const bool written = explore::write_plane(a.output, task, a.inst.name, values, error);
        explore::release_drawing();  // the font caches, for leak checkers
        if (!written) fail(IO, error);
        return OK;
    }
    explore::Shard s;
    // Built from the setup, the options and the plane; neither the shard's index nor the thread
    // count is passed in.
    s.command = explore::shard_command(run.prep.setup, run.options, task);
    s.index = a.shard;
    s.count = a.shards;
    s.width = task.width;
    s.height = task.height;
    explore::shard_rows(task.height, a.shard, a.shards, s.first, s.last);
    s.values = std::move(values);
    bool io = false;
    if (!explore::write_shard(a.output, s, error, io)) fail(IO, error);
    return OK;
}

}  // namespace

int lyapunov_command(Call& call) {
    Parser p(call, "[OPTION]... CLASS [ARG]...",
             "The largest Lyapunov exponent of CLASS's orbit, from a reference and a shadow instance through "
             "the host: per step, and per unit of time for classes with a time step, with a standard error "
             "from blocks of the run. Or over one parameter (--sweep: CSV on standard output, and a curve "
             "with -o) or two (--plane: a picture, or with --shard one shard of it for vt merge). Results "
             "are the same bytes for any --threads.");
    Args a;
    add_instance_options(p, a.inst, "vt-logistic");
    p.group("Exponent");
    p.option("--steps", count(a.steps, 1, limits::steps),
             "steps measured (default 1000000; 100000 a point with --sweep, 2000 a pixel with --plane)");
    p.option("--transient", count(a.transient, 0, limits::steps),
             "steps run first and not measured (default 1000)");
    p.option("--json", flag(a.json),
             "one JSON object: class, exponent, per_time, error, steps, outcome, at (--spectrum: exponents, "
             "errors, per_time, per_time_errors, dimension, dimension_error, steps, every, kinks, outcome, at)");
    p.option("--spectrum", flag(a.spectrum),
             "every exponent, from the tangent map of the class's step, with their error bars and the "
             "Kaplan-Yorke dimension");
    p.option("--every", count(a.every, 1, 1000000, "K"),
             "--spectrum: make the frame orthonormal again (a QR) every K steps (default 1)");
    p.option("--sweep",
             words("MSG FROM TO", 3,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (!Range{}.read(w[1], w[2], a.sweep.from, a.sweep.to, r)) {
                           r.needs = "MSG " + r.needs;
                           return false;
                       }
                       a.sweep.selector = w[0];
                       return true;
                   }),
             "the exponent for --points values of a float message, FROM and TO included");
    a.sweep.points = 100;
    p.option("--points", count(a.sweep.points, 1, static_cast<int>(limits::sweep)),
             "--sweep: the values, FROM and TO included (default 100)");
    p.option(
        "--plane",
        words("MSG1 FROM TO MSG2 FROM TO", 6,
              [&](std::span<const std::string> w, Refusal& r) {
                  explore::PlaneTask& t = a.plane;
                  if (!Range{}.read(w[1], w[2], t.x0, t.x1, r) || !Range{}.read(w[4], w[5], t.y0, t.y1, r)) {
                      r.needs =
                          "MSG1 FROM TO MSG2 FROM TO, each FROM below its TO, finite, and each span finite";
                      return false;
                  }
                  t.x_selector = w[0];
                  t.y_selector = w[3];
                  return true;
              }),
        "the exponent over a plane of two float messages, the first along x, the second up");
    a.plane.width = a.plane.height = 400;
    p.option("--size", size(a.plane.width, a.plane.height),
             "--plane: the picture in pixels (default 400x400)");
    p.option("--sequence",
             words("AB...", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (w[0].empty() || w[0].find_first_not_of("AB") != std::string::npos) {
                           r = {"not A and B", "the letters A and B only, e.g. AB or AABAB"};
                           return false;
                       }
                       a.plane.sequence = w[0];
                       return true;
                   }),
             "--plane: before each bang send MSG1 with x (A) or MSG2 with y (B), letter by letter");
    p.option("--shard",
             words("I/N", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       const std::size_t slash = w[0].find('/');
                       long long i = 0, n = 0;
                       Refusal part;
                       if (slash == std::string::npos ||
                           !Count{1, limits::side}.read(w[0].substr(slash + 1), n, part) ||
                           !Count{0, n - 1}.read(w[0].substr(0, slash), i, part)) {
                           r = {"not a shard", "I/N with I from 0 to N - 1, e.g. 0/8"};
                           return false;
                       }
                       a.shard = static_cast<int>(i);
                       a.shards = static_cast<int>(n);
                       return true;
                   }),
             "--plane: compute only shard I of N (bands of rows) and write it to -o for vt merge");
    p.group("Output");
    p.option("-o,--output", text(a.output, "FILE"),
             "the curve of --sweep or the picture of --plane (FILE.png, .svg or .pdf), or with --shard the "
             "shard file");
    p.option("--threads", count(a.threads, 1, static_cast<int>(limits::threads)),
             "worker threads for --sweep and --plane (default: the cores); the output is the same");
    p.parse();

    const bool sweeping = p.given("--sweep"), planar = p.given("--plane"), sharded = p.given("--shard");
    if (sweeping && planar) fail(USAGE, "--sweep and --plane do not go together");
    if (a.spectrum && (sweeping || planar)) fail(USAGE, "--spectrum is of one setting: not with --sweep or --plane");
    if (p.given("--every") && !a.spectrum) fail(USAGE, "--every goes with --spectrum");
    if (!planar && (p.given("--sequence") || sharded)) fail(USAGE, "--sequence and --shard go with --plane");
    Run run{prepare(a.inst, p.path()), {}, a.threads > 0 ? a.threads : explore::hardware_threads()};
    if (a.spectrum) {
        const std::string why = explore::no_spectrum(run.prep.facts);
        if (!why.empty()) fail(USAGE, why);
        return spectrum(a, run);
    }
    const std::string why = explore::unsupported(run.prep.facts);
    if (!why.empty()) fail(USAGE, why);
    run.options.transient = a.transient;
    if (sweeping) return sweep(a, run);
    if (planar) return plane(a, run, sharded);
    return point(a, run);
}

}  // namespace vt::cli
