// The frames of a movie: a density picture per frame, with parameters
// moving from one value to another over the frames, each frame drawn by
// plot() on one thread while the frames share the threads. Each frame is
// the same whatever the threads; they reach the sink in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plot.h"

namespace vt::explore {

struct MovieSweep {
    std::string selector;
    double from = 0, to = 0;
};

struct MovieTask {
    PlotTask picture;  // the class, the look, the points of a frame, the size; its range, when given
    std::vector<MovieSweep> sweeps;
    int frames = 300;
    int threads = 1;
};

// The value of the sweep at frame k of n: from FROM to TO, easing in and
// out, (1 - cos(pi k / (n - 1))) / 2 of the way; FROM for a single frame.
double sweep_value(const MovieSweep& s, double k, int n);

// The window shared by every frame, when the task gives none: the extents
// of nine frames spread over the movie, 10^5 points each, with the margin
// of vt plot; a frame whose orbit blows up draws nothing and adds none.
bool movie_window(host::ClassDef& cls, const classdata::Facts& facts, MovieTask& task, std::string& error);

// Draws the frames in order into sink(k, pixels) (opaque ARGB, width x
// height of the picture); progress(k) after each run of frames. False with
// the first error, or when the sink returns false.
bool movie_frames(host::ClassDef& cls, const classdata::Facts& facts, const MovieTask& task,
                  const std::function<bool(int, const std::vector<std::uint32_t>&)>& sink,
                  const std::function<void(int)>& progress, std::string& error);

}  // namespace vt::explore
