/*
 * Turns a movie task into one plot task per frame and draws the frames in parallel. frame_task()
 * puts the swept values of a frame into a copy of the picture's task, for both passes.
 * movie_window() comes first when no range is given: it plots a few small sample frames and stores
 * their joint extents in the task, so that the frames movie_frames() draws share one window.
 */
#include "movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "work.h"

namespace vt::explore {

// From 0 to 10 over 5 frames this gives 0, about 1.46, 5, about 8.54 and 10. The early return also
// keeps n - 1 from being 0 in the division.
double sweep_value(const MovieSweep& s, double k, int n) {
    if (n <= 1) return s.from;
    const double f = (1 - std::cos(3.14159265358979323846 * k / (n - 1))) / 2;
    return s.from + (s.to - s.from) * f;
}

namespace {

// The task of frame k: the swept values after the other messages, as full
// doubles, and named in the title.
PlotTask frame_task(const MovieTask& task, int k) {
    PlotTask p = task.picture;
    // The frames already run in parallel, so a frame takes one thread.
    p.threads = 1;
    p.orbits = 1;
    p.progress = false;
    p.allow_empty = true;
    std::string note;
    for (const MovieSweep& s : task.sweeps) {
        const double v = sweep_value(s, k, task.frames);
        // Appended after the picture's own exact values, so the sweep wins for a selector set in
        // both.
        p.setup.exact.push_back({s.selector, v});
        char text[64];
        std::snprintf(text, sizeof text, "%s %.6g", s.selector.c_str(), v);
        // Two sweeps add a text like ", a 1; b 2" to the note.
        note += (note.empty() ? ", " : "; ") + std::string(text);
    }
    p.note += note;
    return p;
}

}  // namespace

bool movie_window(host::ClassDef& cls, const classdata::Facts& facts, MovieTask& task, std::string& error) {
    if (task.picture.range_given) return true;
    // A movie of fewer than nine frames has all of them sampled.
    const int samples = std::min(9, task.frames);
    std::vector<PlotReport> reports(static_cast<std::size_t>(samples));
    std::vector<std::string> errors(static_cast<std::size_t>(samples));
    run_pieces(samples, task.threads, 0, "", [&](int j, int, Tally&) {
        // Spreads the samples from the first frame to the last: of 300 frames, j = 0, 1 and 8 give
        // 0, 37 and 299. A single sample would divide by 0, so it takes frame 0.
        const int k = samples == 1 ? 0 : static_cast<int>(std::lround((task.frames - 1) * j / (samples - 1.0)));
        PlotTask p = frame_task(task, k);
        // A negative count stands for the default, and a larger one is cut to 100000.
        p.points = std::min<long long>(p.points < 0 ? 100000 : p.points, 100000);
        p.width = p.height = 64;
        p.bare = true;
        if (!plot(cls, facts, p, reports[static_cast<std::size_t>(j)], errors[static_cast<std::size_t>(j)]))
            return;
    });
    if (!none_failed(errors, error)) return false;
    // Inverted at first, so any real extent replaces them. If all samples are empty they stay so,
    // and the test below refuses the window.
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (const PlotReport& r : reports) {
        if (r.empty) continue;
        x0 = std::fmin(x0, r.x0), x1 = std::fmax(x1, r.x1);
        y0 = std::fmin(y0, r.y0), y1 = std::fmax(y1, r.y1);
    }
    if (!(x0 < x1 && y0 < y1) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) {
        error = task.picture.setup.cls + ": no window holds the frames' orbits: give --range";
        return false;
    }
    // Written after all checks have passed, so a failure leaves the task as it was.
    task.picture.range_given = true;
    task.picture.x0 = x0, task.picture.x1 = x1, task.picture.y0 = y0, task.picture.y1 = y1;
    return true;
}

bool movie_frames(host::ClassDef& cls, const classdata::Facts& facts, const MovieTask& task,
                  const std::function<bool(int, const std::vector<std::uint32_t>&)>& sink,
                  const std::function<void(int)>& progress, std::string& error) {
    // A run of frames at a time, two for each thread, so that memory stays
    // that of a few frames whatever the length.
    const int run = std::max(1, 2 * task.threads);
    // With 4 threads, 300 frames go in 37 runs of 8 and a last one of 4.
    for (int first = 0; first < task.frames; first += run) {
        const int n = std::min(run, task.frames - first);
        std::vector<std::vector<std::uint32_t>> frames(static_cast<std::size_t>(n));
        std::vector<std::string> errors(static_cast<std::size_t>(n));
        run_pieces(n, task.threads, 0, "", [&](int j, int, Tally&) {
            PlotReport report;
            std::string& e = errors[static_cast<std::size_t>(j)];
            auto fig = plot(cls, facts, frame_task(task, first + j), report, e);
            // Each piece writes to its own slot, so the threads need no lock and the order of
            // completion does not matter.
            if (fig) frames[static_cast<std::size_t>(j)] = fig->pixels();
            // A figure without pixels counts as an error, so the sink never gets an empty frame.
            if (fig && frames[static_cast<std::size_t>(j)].empty()) e = "cannot draw a frame";
        });
        if (!none_failed(errors, error)) return false;
        // Delivered on the calling thread in frame order. A refusal by the sink ends the movie
        // without setting error here.
        for (int j = 0; j < n; ++j)
            if (!sink(first + j, frames[static_cast<std::size_t>(j)])) return false;
        progress(first + n);
    }
    return true;
}

}  // namespace vt::explore
