// The live orbit of each class for the bang benchmarks (make bench and make
// bench-pd), from its class data: the `live` messages that set it on a
// bounded, moving orbit and, where an orbit in doubles or 32-bit ints ends
// within a few dozen steps, the `renew` message sent every `every` bangs,
// whose cost is part of the figure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::bench {

struct Orbit {
    std::string name;
    std::vector<std::string> setup;  // sent once, in order, to a new instance
    std::string renew;               // "" for none
    int every = 0;
    bool steps = true;  // false: bang sends without stepping
};

// The class's orbit, read once from the facts beside its plug-in; nullptr
// when the class data gives none.
const Orbit* orbit_of(std::string_view name);

}  // namespace vt::bench
