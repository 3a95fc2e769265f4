// The step formulas of vt-lorenz, vt-logistic and vt-henon, as the objects
// have them, run two ways without the host:
//   registers  the state in locals for the whole loop: the step's own limit
//   record     the state stored to its record and loaded again every step,
//              as an object's bang must: the limit of any host
// The starting values are the objects' defaults.
#pragma once

#include <benchmark/benchmark.h>

namespace vt::bench {

struct LorenzState {
    double a = 10.0, r = 28.0, c = 2.67f, x = 0.1f, y = 0.1f, z = 0.1f, dt = 0.01f;
    void step() {
        const double h = dt / 2;
        const double kx = (y - x) * a;
        const double kz = x * y - z * c;
        const double ky = (r - z) * x - y;
        const double px = dt * kx + x;
        const double py = dt * ky + y;
        const double pz = dt * kz + z;
        const double qx = (py - px) * a;
        const double qz = px * py - pz * c;
        const double qy = (r - pz) * px - py;
        x = (kx + qx) * h + x;
        y = (ky + qy) * h + y;
        z = (kz + qz) * h + z;
    }
};

struct LogisticState {
    double lambda = 3.9f, x = 0.777f;
    void step() { x = (lambda * x) * (1 - x); }
};

struct HenonState {
    double a = 1.4f, b = 0.3f, x = 1, y = 1;
    void step() {
        const double nx = (y + 1.0) - (x * x) * a;
        const double ny = b * x;
        x = nx;
        y = ny;
    }
};

// n steps on a copy in locals, written back once.
template <class S>
void register_steps(S& s, long n) {
    S local = s;
    for (long k = 0; k < n; ++k) local.step();
    s = local;
    benchmark::DoNotOptimize(s);
}

// n steps, each loading the state from the record and storing it back: the
// barrier makes the compiler assume that anything may have read or changed it.
template <class S>
void record_steps(S& s, long n) {
    S* record = &s;
    for (long k = 0; k < n; ++k) {
        benchmark::DoNotOptimize(record);
        record->step();
        benchmark::ClobberMemory();
    }
}

}  // namespace vt::bench
