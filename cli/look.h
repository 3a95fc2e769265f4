// The look of a picture of counts, the same options for vt plot and vt
// movie: --colours NAME (or list), --tone, --gamma, --no-legend and
// --supersample.
#pragma once

#include "explore/plot.h"
#include "kit.h"

namespace vt::cli {

struct Look {
    std::string colours, tone;
    double gamma = 1;
    bool no_legend = false;
    int supersample = 1;
    bool given(const Parser& p) const;  // any of them
};

// `--colours list` prints the maps and stops with status 0.
void add_look_options(Parser& p, Look& look);
// Into the task; fails with one line for a map or curve that is none.
void apply_look(const Parser& p, const Look& look, explore::PlotTask& task);

// --range X0 X1 Y0 Y1 into range (four numbers), with its help.
void add_range_option(Parser& p, std::vector<double>& range, std::string help);

}  // namespace vt::cli
