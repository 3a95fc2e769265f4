// The messages that put each class on a live orbit, bounded and moving, for
// the bang benchmarks (make bench and make bench-pd). Where an orbit in
// doubles or 32-bit ints ends within a few dozen steps, `renew` is sent every
// `every` bangs and its cost is part of the figure.
#pragma once

#include <string_view>
#include <vector>

namespace vt::bench {

struct Orbit {
    const char* name;
    std::vector<const char*> setup;  // sent once, in order, to a new instance
    const char* renew = nullptr;
    int every = 0;
    bool steps = true;  // false: bang sends without stepping
};

inline const std::vector<Orbit>& orbits() {
    static const std::vector<Orbit> all = {
        {"vt-baker", {"set 0.7236068"}, "reset", 16},
        {"vt-clifford", {"set -1.4 1.6 1 0.7 0 0"}},
        {"vt-collatz", {"28"}, "28", 100},
        {"vt-duffing", {"set 0.25 0.3 1 0.01 0 0"}},
        {"vt-fibonacci", {"1000"}, nullptr, 0, false},
        {"vt-ginger", {"set 0.82 0.7 1.2"}},
        {"vt-henon", {"set 1 1 1.4 0.3"}},
        {"vt-henon-heilles", {"set 0 0.1 0.1 0.1 0.02", "reset"}},
        {"vt-henon-phase", {"set 0.3 -0.2 1.5707964 0.3 0.01"}},
        {"vt-henonf", {"set 1 1 1.4 0.3 0.01"}},
        {"vt-ikeda", {"set 0 0 0.85 0.9 0.4 7.7"}},
        {"vt-jong", {"set 1.4 -2.3 2.4 -2.1 0 0"}},
        {"vt-logistic", {"set 0.777 3.9"}},
        {"vt-logistic1", {"set 0.777 3.9 3.43"}},
        {"vt-lorenz", {"set 0.1 0.1 0.1 10 28 2.67 0.01"}},
        {"vt-lorenz.e", {"set 0.1 0.1 0.1 10 28 2.67 0.01"}},
        {"vt-lyapunov", {"set -1.2 -0.6 -0.5 0.1 -0.7 0.2 -0.9 0.9 0.1 -0.3 -1 0.3 0 0"}},
        {"vt-navier-stokes", {"set 1 1 1 1 1 28 0.01"}},
        {"vt-navier-stokes.e", {"set 1 1 1 1 1 28 0.01"}},
        {"vt-rossler", {"set 1 1 1 0.2 0.2 5.7 0.01"}},
        {"vt-stein", {"set 0.777 1.7"}},
        {"vt-stein1", {"set 0.87 2.25"}},
        {"vt-torus", {"set 0.777 1.2 1.26"}},
        {"vt-verhulst", {"set 0.5 2.89"}},
    };
    return all;
}

inline const Orbit* orbit_of(std::string_view name) {
    for (const Orbit& o : orbits())
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace vt::bench
