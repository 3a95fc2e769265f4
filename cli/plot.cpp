// vt plot: a picture of an orbit as PNG: its density, its outlets against
// the step, or a diagram over a swept parameter.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "explore/plot.h"
#include "explore/work.h"

namespace vt::cli {
namespace {

struct Options {
    InstanceOptions instance;
    std::string output, size = "1024x1024", axes, background = "dark";
    std::vector<std::string> range, sweep;
    explore::PlotTask task;
    bool series = false;
};

bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0;
}

bool integer(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    out = static_cast<int>(v);
    return !text.empty() && *end == 0 && v >= -1000000000L && v <= 1000000000L;
}

// The options that need reading beyond CLI11's: --size, --axes, --range, --sweep.
bool read_options(Options& o, std::string& error) {
    explore::PlotTask& s = o.task;
    const std::size_t x = o.size.find('x');
    if (x == std::string::npos || !integer(o.size.substr(0, x), s.width) ||
        !integer(o.size.substr(x + 1), s.height)) {
        error = "--size needs WxH, e.g. 1024x768";
        return false;
    }
    s.axes.clear();
    if (!o.axes.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = o.axes.find(',', start);
            int a;
            if (!integer(o.axes.substr(start, comma - start), a)) {
                error = "--axes needs outlet numbers I,J (or one, I; --series: any number)";
                return false;
            }
            s.axes.push_back(a);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (!o.range.empty()) {
        if (o.range.size() != 4 || !number(o.range[0], s.x0) || !number(o.range[1], s.x1) ||
            !number(o.range[2], s.y0) || !number(o.range[3], s.y1)) {
            error = "--range needs four numbers X0 X1 Y0 Y1";
            return false;
        }
        s.range_given = true;
    }
    if (!o.sweep.empty()) {
        if (o.series) {
            error = "--series and --sweep draw different pictures: give one";
            return false;
        }
        if (o.sweep.size() != 3 || !number(o.sweep[1], s.from) || !number(o.sweep[2], s.to)) {
            error = "--sweep needs a message and two numbers: MSG FROM TO";
            return false;
        }
        s.sweep = o.sweep[0];
        s.mode = explore::PlotTask::Mode::sweep;
    } else if (s.columns != 0) {
        error = "--columns goes with --sweep";
        return false;
    }
    if (o.series) s.mode = explore::PlotTask::Mode::series;
    if (s.mode != explore::PlotTask::Mode::density && s.orbits != 1) {
        error = "--orbits goes with density pictures only";
        return false;
    }
    s.style = o.background == "white" ? explore::Style::white : explore::Style::dark;
    return true;
}

int plot(Options& o, const host::SearchPath& path) {
    std::string error;
    explore::PlotTask& task = o.task;
    classdata::Facts facts;
    host::ClassDef* cls = nullptr;
    if (read_options(o, error) && explore::writable(o.output, error))
        cls = explore::prepare(o.instance.name, o.instance.args, o.instance.preset, o.instance.messages, path,
                               facts, task.setup, error);
    if (!cls) {
        std::fprintf(stderr, "vt: plot: %s\n", error.c_str());
        return USAGE;
    }
    task.preset = o.instance.preset;
    task.preset_messages = task.setup.messages.size() - o.instance.messages.size();
    explore::PlotReport report;
    auto fig = explore::plot(*cls, facts, task, report, error);
    const bool drawn = fig != nullptr, written = drawn && fig->write_png(o.output, error);
    fig.reset();
    explore::release_drawing();
    if (!drawn) {
        std::fprintf(stderr, "vt: plot: %s\n", error.c_str());
        return USAGE;
    }
    if (!written) {
        std::fprintf(stderr, "vt: plot: %s\n", error.c_str());
        return IO;
    }
    if (report.outside || report.invalid)
        std::fprintf(stderr, "vt: plot: %llu points outside the range and %llu NaN or infinite, not drawn\n",
                     static_cast<unsigned long long>(report.outside),
                     static_cast<unsigned long long>(report.invalid));
    return OK;
}

}  // namespace

Command add_plot(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "plot",
        "draw a picture of CLASS's orbit as PNG: by default the density of the points (outlet I across, "
        "outlet J up; a one-outlet class plots x(n+1) against x(n)), or --series, or --sweep");
    auto o = std::make_shared<Options>();
    o->task.threads = explore::hardware_threads();
    add_instance_options(cmd, o->instance, "vt-clifford");
    cmd->add_option("-o,--output", o->output, "the PNG file to write")->type_name("FILE.png")->required();
    cmd->add_option("--points", o->task.points,
                    "points drawn (default 1000000; --series 1000; --sweep 200 per column)")
        ->type_name("N");
    cmd->add_option("--transient", o->task.transient,
                    "bangs sent first and not drawn (default 1000; --series 0)")
        ->type_name("K");
    cmd->add_option("--size", o->size, "picture size in pixels, up to 16384 each (default 1024x1024)")
        ->type_name("WxH");
    cmd->add_option(
           "--axes", o->axes,
           "outlets across and up (default from the class data); --series: the outlets drawn; --sweep: the "
           "outlet drawn")
        ->type_name("I,J");
    cmd->add_option("--range", o->range, "the window X0 X1 Y0 Y1 (default: the orbit's extent and a margin)")
        ->expected(4)
        ->allow_extra_args(false)
        ->type_name("X0 X1 Y0 Y1");
    cmd->add_option("--threads", o->task.threads,
                    "worker threads (default: the cores); the picture is the same")
        ->type_name("T");
    cmd->add_option("--orbits", o->task.orbits,
                    "draw K orbits, each a hair apart at the start, so that K threads can share the work")
        ->type_name("K");
    cmd->add_flag("--bare", o->task.bare, "the picture alone: no axes, labels or title");
    cmd->add_option("--background", o->background, "dark (default) or white")
        ->check(CLI::IsMember({"dark", "white"}));
    cmd->add_flag("--series", o->series, "each outlet against the step number, as lines");
    cmd->add_option(
           "--sweep", o->sweep,
           "a diagram over a parameter: a fresh instance per column, sent 'MSG value' for values from "
           "FROM to TO, run --transient bangs, then --points bangs of the chosen outlet")
        ->expected(3)
        ->allow_extra_args(false)
        ->type_name("MSG FROM TO");
    cmd->add_option("--columns", o->task.columns, "--sweep: the number of values (default: one per pixel)")
        ->type_name("W");
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) { return plot(*o, path); }};
}

}  // namespace vt::cli
