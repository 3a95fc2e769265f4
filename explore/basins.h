// Basins of attraction: a grid of starts over two coordinates of the state,
// each set by its value message (the rest of the state as the setup leaves
// it), each coloured by where its orbit goes: past a bound or to NaN (it
// escapes), or onto one of the attractors found, which a short recurrence
// test tells apart.
//
// Attractors are found first, on one thread and in a fixed order: the
// starts of a 16 x 16 subgrid, each run past the transient; one that
// escapes or comes back to an attractor already found within the test's
// window is passed over, any other gives a new attractor, a sample of its
// orbit from the end of the transient on. Then every start is run on the
// worker threads, a row a piece, and matched against them; the starts that
// matched none are looked at in grid order for attractors the subgrid
// missed (a second round, as the first), and matched again. The work is
// fixed by the grid, not by the threads: the same cells for any thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "explore/instance.h"

namespace vt::explore {

struct BasinTask {
    std::string x, y;  // value messages of two coordinates of the state
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int width = 0, height = 0;  // the grid
    long long transient = 1000;  // steps before the test
    long long window = 256;      // steps of the recurrence test
    double escape = 1e6;         // a value beyond this in magnitude has escaped
    int threads = 1;
    // The start of cell (i, j), at its centre, row 0 at the top.
    double x_at(int i) const { return x0 + (x1 - x0) * (i + 0.5) / width; }
    double y_at(int j) const { return y1 - (y1 - y0) * (j + 0.5) / height; }
};

// An attractor: a sample of its orbit, the state's coordinates one point
// after another, the box it fills and the cells of the lattice it is told
// apart by.
struct Attractor {
    std::vector<double> sample;
    std::vector<double> lo, hi;
    std::vector<double> cell;  // the lattice's spacing along each coordinate tested
};

struct Basins {
    int dimension = 0;              // of the state
    int x_outlet = 0, y_outlet = 1;  // the outlets that send the grid's coordinates
    // Each cell, row by row from the top: 0 for a start that escapes, k
    // for one that goes to attractor k (from 1), -1 for one that matched
    // none; and the steps it took to escape or to match.
    std::vector<int> label;
    std::vector<std::int32_t> steps;
    std::vector<Attractor> attractors;
};

// The most attractors told apart; past them, starts match none.
constexpr int max_attractors = 32;

// False with one line, before any work, for a task that cannot be had.
bool basins(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const BasinTask& task,
            Basins& out, std::string& error);

}  // namespace vt::explore
