// Random parameter sets, classified from the orbit they give: unbounded,
// fixed point, periodic (with its period), quasi-periodic or chaotic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "explore/lyapunov.h"
#include "explore/random.h"

namespace vt::explore {

struct SearchTask {
    std::vector<std::string> vary;  // float messages or list messages, every number varied
    double lo = -1, hi = 1;
    int count = 20;
    int first = 0;  // the settings tried: first to first + count - 1 of the seed's sequence
    std::uint64_t seed = 1;
    long transient = 1000;
    long steps = 20000;       // for the exponent
    double threshold = 0.01;  // chaotic above it, per step (per unit of time for classes with a time step)
};

struct Find {
    enum Kind { unbounded, fixed_point, periodic, quasi_periodic, chaotic } kind = unbounded;
    std::vector<std::string> messages;  // as typed, e.g. "a 0.1 -0.3 ...", "b ..."
    int period = 0;       // periodic: the period in steps, 0 when longer than the longest looked for
    long step = 0;        // unbounded: the step at which it left the bounds
    double exponent = 0;  // per step (NaN when unbounded)
    double per_time = 0;  // per unit of time, NaN without a time step
};
const char* kind_name(Find::Kind k);

// The messages a search varies and how many numbers each takes, from the
// class data (a list message: the numbers of its first example).
bool search_messages(const host::ClassDef& cls, const classdata::Facts& f,
                     const std::vector<std::string>& vary, std::vector<int>& numbers, std::string& error);

// Tries count random settings in order, each classified on the calling
// thread and handed to `each` at once; false from it stops the search.
bool search(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SearchTask& task,
            const std::function<bool(const Find&)>& each, std::string& error);
// The same, every find kept.
bool search(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SearchTask& task,
            std::vector<Find>& out, std::string& error);

// A density picture of a setting's orbit over the outlets of the class's
// picture (x(n + 1) over x(n) for one outlet), framed by the orbit itself.
bool render_orbit(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, long transient,
                  long points, const std::string& file, std::string& error);

}  // namespace vt::explore
