// The pictures of `vt plot`: the density of an orbit, the outlets against
// the step, and diagrams over a swept parameter, each from instances driven
// through the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "draw.h"
#include "instance.h"
#include "orbit.h"
#include "section.h"

namespace vt::explore {

struct PlotTask {
    // section: the crossings of a plane; returns: successive maxima of an
    // outlet, M(k + 1) against M(k); basins: where each start of a grid goes.
    enum class Mode { density, series, sweep, section, returns, basins };
    Setup setup;                      // the class, creation arguments, messages (a preset's first)
    std::string preset;               // its name, for the title
    std::size_t preset_messages = 0;  // how many of the messages are the preset's
    Mode mode = Mode::density;
    long long points = -1;     // -1: 1000000 (density), 1000 (series), 200 per column (sweep)
    long long transient = -1;  // -1: 1000 (density, sweep), 0 (series)
    int width = 1024, height = 1024;
    std::vector<int> axes;  // outlets; empty: from the class data
    bool range_given = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // a sweep takes y0 and y1 only
    int threads = 1;
    int orbits = 1;  // density: independent orbits, one piece each
    bool bare = false;
    Style style = Style::dark;
    Format format = Format::png;  // of the figure drawn
    std::string sweep;            // the message swept
    double from = 0, to = 0;
    int columns = 0;           // 0: one per pixel of the plot's width
    bool keep_counts = false;  // density: the histogram's counts into the report too
    // The section's plane (section; a sweep of its crossings when sectioned),
    // the outlet whose maxima a sweep draws (-1: none), the return map's outlet.
    Plane plane;
    bool sectioned = false;
    int maxima = -1;
    int returns = -1;
    // Section, return map, a sweep's crossings or maxima: the most bangs
    // after the transient for each point wanted (-1: 1000).
    long long steps = -1;
    // Basins: the two value messages of the state over the grid, their
    // ranges (x along, y up) and the grid's size.
    std::string basin_x, basin_y;
    double bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    int grid_width = 400, grid_height = 400;
};

struct PlotReport {
    std::string title;
    std::uint64_t drawn = 0, outside = 0, invalid = 0;  // points; invalid: NaN or infinite
    double work_seconds = 0;                            // spent banging on the worker threads
    // A density picture's histogram, with keep_counts: plot width x height
    // counts, row 0 at the top, over the window x0 .. x1, y0 .. y1.
    std::vector<std::uint32_t> counts;
    int bins_x = 0, bins_y = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // A line to say when the picture holds fewer points than were asked
    // for (a plane the orbit never crosses, say); "" for none.
    std::string note;
    // Basins: each cell's attractor, row by row from the top (0 for a start
    // that escapes, k for the k-th attractor found, -1 for one that matched
    // none), and the attractors found.
    std::vector<int> basins;
    int attractors = 0;
};

// Draws the picture. nullptr with one line for input that cannot be had.
std::unique_ptr<Figure> plot(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                             PlotReport& report, std::string& error);

}  // namespace vt::explore
