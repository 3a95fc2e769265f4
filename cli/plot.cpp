// vt plot: a picture of an orbit, as PNG, SVG or PDF: its density, its
// outlets against the step, or a diagram over a swept parameter.
#include <algorithm>

#include "commands.h"
#include "files/output.h"
#include "explore/plot.h"
#include "explore/section.h"
#include "explore/work.h"

namespace vt::cli {

// The options fill one PlotTask, whose mode is settled after parsing. What can be checked without
// the class is refused first; then the class is loaded, names of outlets are turned into indices,
// and explore::plot() draws the figure that is written at the end.
int plot_command(Call& call) {
    Parser p(call, "[OPTION]... -o FILE CLASS [ARG]...",
             "Draw a picture of CLASS's orbit: by default the density of its points (outlet I across, "
             "outlet J up; a one-outlet class plots x(n+1) against x(n)), or --series, or --sweep. The "
             "file is PNG, SVG or PDF, by its extension; the same command writes the same bytes for any "
             "--threads.");
    InstanceOptions inst;
    add_instance_options(p, inst, "vt-clifford");
    explore::PlotTask task;
    // Set before parsing, so that --threads replaces it when given.
    task.threads = explore::hardware_threads();
    std::string output, background = "dark";
    bool series = false;
    // Stays empty unless --range is given; it is copied into the task once the mode is known.
    std::vector<double> range;
    p.group("Picture");
    p.option("--points", count(task.points, 1, limits::points),
             "points drawn (default 1000000; --series 1000; --sweep 200 per column)");
    p.option("--transient", count(task.transient, 0, limits::bangs),
             "bangs sent first and not drawn (default 1000; --series 0)");
    p.option("--axes", outlets(task.axes),
             "the outlets across and up (default from the class data); --series: the outlets drawn; "
             "--sweep: the outlet drawn");
    p.option(
        "--range",
        words("X0 X1 Y0 Y1", 4,
              [&](std::span<const std::string> w, Refusal& r) {
                  // Read into a local first, so that range is not left half filled when the second
                  // pair is refused.
                  std::vector<double> v(4);
                  if (!Range{}.read(w[0], w[1], v[0], v[1], r) || !Range{}.read(w[2], w[3], v[2], v[3], r)) {
                      r.needs = "four finite numbers X0 X1 Y0 Y1 with X0 < X1 and Y0 < Y1, each span finite";
                      return false;
                  }
                  range = v;
                  return true;
              }),
        "the window (default: the orbit's extent and a margin of 2 %)");
    p.option("--series", flag(series), "each outlet against the step number, as lines");
    p.option("--sweep",
             words("MSG FROM TO", 3,
                   [&](std::span<const std::string> w, Refusal& r) {
                       // Range names only the two numbers it reads, so MSG is put in front to
                       // describe all three words.
                       if (!Range{}.read(w[1], w[2], task.from, task.to, r)) {
                           r.needs = "MSG " + r.needs;
                           return false;
                       }
                       task.sweep = w[0];
                       // The one mode set while parsing. The others are set after it, so the order
                       // of options on the command line does not matter.
                       task.mode = explore::PlotTask::Mode::sweep;
                       return true;
                   }),
             "a diagram over a parameter: a fresh instance per column, sent 'MSG value' for values from "
             "FROM to TO, run --transient bangs, then --points bangs of the chosen outlet");
    p.option("--columns", count(task.columns, 1, static_cast<int>(limits::side)),
             "--sweep: the number of values (default: one per pixel)");
    p.option("--orbits", count(task.orbits, 1, static_cast<int>(limits::orbits)),
             "draw N orbits, each a hair apart at the start, so that N threads can share the work");
    p.group("Sections, maxima and basins");
    std::string section, direction = "up", returns, maxima;
    std::vector<std::string> basins;
    p.option("--section", text(section, "'OUTLET = VALUE'"),
             "the orbit's crossings of a plane, e.g. 'z = 27', each placed within its step: their density "
             "(--axes I,J, default the first two other outlets; --points 100000), or with --sweep a "
             "diagram of their --axes outlet");
    p.option("--direction", choice(direction, {"up", "down", "both"}),
             "--section: the crossings going up (default), down or both ways");
    p.option("--return", text(returns, "OUTLET"),
             "the return map of the outlet's successive maxima, M(k+1) against M(k) (--points 100000)");
    p.option("--maxima", text(maxima, "OUTLET"), "--sweep: a diagram of the outlet's maxima");
    p.option("--steps", count(task.steps, 1, limits::bangs),
             "--section, --return, --maxima: the most bangs after the transient for each point wanted "
             "(default 1000)");
    p.option("--basins",
             words("X X0 X1 Y Y0 Y1", 6,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (!Range{}.read(w[1], w[2], task.bx0, task.bx1, r) ||
                           !Range{}.read(w[4], w[5], task.by0, task.by1, r)) {
                           r.needs = "X X0 X1 Y Y0 Y1, each range from below to above, finite";
                           return false;
                       }
                       // Only the two coordinate names are kept here, words 0 and 3; the four
                       // bounds have already gone into the task.
                       basins = {w[0], w[3]};
                       return true;
                   }),
             "colour each start of a grid (--size, default 400x400, a pixel a start) over two coordinates "
             "of the state, set by their messages, by where its orbit goes: the attractor it comes back to "
             "after --transient steps, or escape");
    p.group("Output");
    p.option("-o,--output", text(output, "FILE"), "the picture to write: FILE.png, FILE.svg or FILE.pdf",
             true);
    p.option("--size", size(task.width, task.height),
             "the picture in pixels (points for SVG and PDF), "
             "default 1024x1024");
    p.option("--bare", flag(task.bare), "the picture alone: no axes, labels or title");
    p.option("--background", choice(background, {"dark", "white"}), "the background (default dark)");
    p.option("--threads", count(task.threads, 1, static_cast<int>(limits::threads)),
             "worker threads (default: the cores); the picture is the same");
    p.parse();

    // What the options mean together, before any work.
    using Mode = explore::PlotTask::Mode;
    const bool sectioned = p.given("--section"), returned = p.given("--return"), maxed = p.given("--maxima"),
               basined = p.given("--basins");
    // The flags add up as 0 or 1 each, and more than one is refused. --series --return makes 2.
    // --sweep --section makes 1, because the section term is zero under a sweep: there it chooses
    // what the diagram shows rather than another picture.
    if (series + (task.mode == Mode::sweep) + returned + basined + (sectioned && task.mode != Mode::sweep) > 1)
        fail(USAGE, "--series, --sweep, --section, --return and --basins draw different pictures: give one "
                    "(--section and --maxima may go with --sweep)");
    if (maxed && task.mode != Mode::sweep) fail(USAGE, "--maxima goes with --sweep");
    if (maxed && sectioned) fail(USAGE, "--maxima and --section do not go together: give one");
    if (p.given("--direction") && !sectioned) fail(USAGE, "--direction goes with --section");
    if (p.given("--steps") && !sectioned && !returned && !maxed)
        fail(USAGE, "--steps goes with --section, --return and --maxima");
    // At most one of these assignments applies, thanks to the sum above. With --sweep and
    // --section together the mode stays sweep, and task.sectioned carries the section further
    // down.
    if (series) task.mode = Mode::series;
    if (sectioned && task.mode != Mode::sweep) task.mode = Mode::section;
    if (returned) task.mode = Mode::returns;
    if (basined) task.mode = Mode::basins;
    // Each start of the grid is one orbit and the window is the two coordinate ranges, so these
    // options would have nothing to act on.
    if (basined && (p.given("--points") || p.given("--axes") || p.given("--range") || p.given("--orbits")))
        fail(USAGE, "--basins takes no --points, --axes, --range or --orbits: --size is its grid");
    if (p.given("--columns") && task.mode != Mode::sweep) fail(USAGE, "--columns goes with --sweep");
    // --orbits 1 passes with a series or a sweep too, since it asks for nothing beyond the single
    // orbit.
    if (p.given("--orbits") && task.mode != Mode::density && task.mode != Mode::section &&
        task.mode != Mode::returns && task.orbits != 1)
        fail(USAGE, "--orbits goes with density pictures, sections and return maps only");
    // -1 marks "not given", because the default depends on the mode: a million points for a
    // density picture, 1000 for a series. The options accept nothing below 1 and 0, so a user's
    // number cannot be mistaken for the mark.
    if (!p.given("--points")) task.points = -1;
    if (!p.given("--transient")) task.transient = -1;
    if (!range.empty()) {
        // A sweep is let off the test on X0 and X1 but not the one on Y. Writing the Y test as !(a
        // < b) also refuses NaN, which compares false with everything.
        const bool x_ok = task.mode == Mode::sweep || range[0] < range[1];
        if (!x_ok || !(range[2] < range[3]))
            fail(USAGE, "--range X0 X1 Y0 Y1 needs finite bounds with X0 < X1 and Y0 < Y1");
        task.range_given = true;
        task.x0 = range[0], task.x1 = range[1], task.y0 = range[2], task.y1 = range[3];
    }
    // These limits depend on the mode, so they stand after its last assignment.
    if (task.axes.size() > 2 && task.mode == Mode::density)
        fail(USAGE, "--axes takes two outlets, I,J, for a density picture");
    if (task.axes.size() > 1 && task.mode == Mode::sweep) fail(USAGE, "--axes takes one outlet for a sweep");
    task.style = background == "white" ? explore::Style::white : explore::Style::dark;
    std::string error;
    explore::Format format;
    // The name and the place of the picture are checked before the class is loaded, so a mistyped
    // extension costs no drawing.
    if (!explore::picture_format(output, format, error)) fail(USAGE, error);
    if (!files::writable(output, error)) fail(USAGE, error);

    Prepared prep = prepare(inst, p.path());
    // From here on outlets is a count and hides the outlets() reader used for --axes above.
    const int outlets = static_cast<int>(prep.facts.outlets.size());
    // Turns an outlet's name into its index, or ends the command with the option's name in the
    // message; callers need not test for a negative result.
    auto outlet = [&](const std::string& option, const std::string& name) {
        const int k = explore::outlet_named(prep.facts, outlets, name);
        if (k < 0) fail(USAGE, option + " " + name + ": " + inst.name + " has no such outlet");
        return k;
    };
    if (sectioned) {
        if (!explore::read_plane(prep.facts, outlets, section, task.plane, error)) fail(USAGE, error);
        explore::read_direction(direction, task.plane.direction);
        // Set for a plain section and for a sweep alike, as the mode alone does not tell that a
        // sweep is sectioned.
        task.sectioned = true;
    }
    if (returned) task.returns = outlet("--return", returns);
    if (maxed) task.maxima = outlet("--maxima", maxima);
    if (basined) {
        task.basin_x = basins[0];
        task.basin_y = basins[1];
        // task.width and task.height have a default of their own, the 1024x1024 of other pictures,
        // so given() decides whether they are the user's grid or 400 applies.
        task.grid_width = p.given("--size") ? task.width : 400;
        task.grid_height = p.given("--size") ? task.height : 400;
    }
    // The orbits differ by a small shift of the start, which is set by messages. At least one
    // state coordinate must therefore have a selector to send it with.
    if (task.orbits > 1 && std::none_of(prep.facts.state.begin(), prep.facts.state.end(),
                                        [](const classdata::Coordinate& c) { return !c.selector.empty(); }))
        fail(USAGE, "--orbits needs a state that value messages set, which the class data of " + inst.name +
                        " lacks");
    task.setup = prep.setup;
    task.preset = inst.preset;
    task.preset_messages = prep.preset_messages;
    task.format = format;
    explore::PlotReport report;
    auto fig = explore::plot(*prep.cls, prep.facts, task, report, error);
    // The && keeps write() from being called on a null figure, and leaves in error the reason of
    // whichever step failed.
    const bool drawn = fig != nullptr, written = drawn && fig->write(output, error);
    // The figure goes before the drawing caches, and both go before the fail() calls below, which
    // would otherwise skip the release.
    fig.reset();
    explore::release_drawing();  // the font caches, for leak checkers
    // A picture that cannot be drawn counts as wrong usage; one that cannot be written is an IO
    // error.
    if (!drawn) fail(USAGE, error);
    if (!written) fail(IO, error);
    // One count above zero is enough for the line, and both are then printed, even as "12 points
    // outside the range and 0 NaN or infinite".
    if (report.outside || report.invalid)
        say(std::to_string(report.outside) + " points outside the range and " +
            std::to_string(report.invalid) + " NaN or infinite, not drawn");
    if (!report.note.empty()) say(report.note);
    return OK;
}

}  // namespace vt::cli
