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
// orbit from the end of the transient on. A second round looks the same way
// at the starts of a 64 x 64 subgrid, until 64 of them have matched none.
// Then every start is run on the worker threads, a row a piece, and matched
// against them. The work is fixed by the grid, not by the threads or by
// which rows are asked for: the same cells for any thread count, and bands
// of rows computed apart join into the whole.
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
    int first_row = 0, last_row = -1;  // the rows computed (last -1: to the end)
    int end_row() const { return last_row < 0 ? height : last_row; }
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
    // Each cell of the rows computed, row by row from the top: 0 for a start that escapes, k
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
