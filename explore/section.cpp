/*
 * Reads a section such as "z = 27" into a plane and finds, state by state, where an orbit crosses
 * it and where one coordinate peaks. SectionFinder keeps the last four states in a ring and
 * reports a crossing one state late, because the cubic that places it needs a point beyond the
 * step. MaximaFinder likewise needs the state after a peak. Both count on states arriving in order
 * without gaps.
 */
#include "section.h"

#include <cmath>
#include <cstdlib>

#include "explore/orbit.h"

namespace vt::explore {
namespace {

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The cubic through (-1, p0), (0, p1), (1, p2), (2, p3) at t, and its slope.
double cubic(const double* p, double t) {
    // Each product is zero at three of the four nodes and, once divided, 1 at its own; at t = 0
    // only p[1] is left, with weight (1 * -1 * -2) / 2 = 1.
    const double a = t + 1, b = t, c = t - 1, d = t - 2;
    return ((-(b * c * d) / 6 * p[0] + (a * c * d) / 2 * p[1]) - (a * b * d) / 2 * p[2]) + (a * b * c) / 6 * p[3];
}
double slope(const double* p, double t) {
    // The derivative of each Lagrange basis polynomial at t.
    const double l0 = -((3 * t - 6) * t + 2) / 6;
    const double l1 = ((3 * t - 4) * t - 1) / 2;
    const double l2 = -((3 * t - 2) * t - 2) / 2;
    const double l3 = (3 * t * t - 1) / 6;
    return ((l0 * p[0] + l1 * p[1]) + l2 * p[2]) + l3 * p[3];
}

}  // namespace

// Labels win over outlet_name(), and both over numbers, so an outlet labelled with digits is found
// by its label. Fewer than six digits keep atoi() from overflowing.
int outlet_named(const classdata::Facts& f, int outlets, const std::string& name) {
    for (int k = 0; k < outlets && static_cast<std::size_t>(k) < f.outlets.size(); ++k)
        if (f.outlets[static_cast<std::size_t>(k)].label == name) return k;
    for (int k = 0; k < outlets; ++k)
        if (outlet_name(f, k) == name) return k;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 6) {
        const int k = std::atoi(name.c_str());
        if (k < outlets) return k;
    }
    return -1;
}

// Leaves out untouched on failure, and never sets its direction, which stays as the caller had it.
bool read_plane(const classdata::Facts& f, int outlets, const std::string& text, Plane& out, std::string& error) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || text.find('=', eq + 1) != std::string::npos) {
        error = "a section is OUTLET = VALUE, e.g. 'z = 27', not \"" + text + "\"";
        return false;
    }
    const std::string name = trim(text.substr(0, eq)), number = trim(text.substr(eq + 1));
    const int outlet = outlet_named(f, outlets, name);
    if (outlet < 0) {
        std::string names;
        for (int k = 0; k < outlets; ++k) names += (k ? ", " : "") + outlet_name(f, k);
        error = "the section's \"" + name + "\" is no outlet of " + f.name + " (its outlets: " + names +
                ", or their numbers)";
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // An empty number needs its own test: strtod() would stop at the terminating zero and pass it
    // as 0. Text left after the number, "inf" and "nan" are refused too.
    if (number.empty() || *end != 0 || !std::isfinite(v)) {
        error = "the section's value \"" + number + "\" is not a finite number";
        return false;
    }
    out.outlet = outlet;
    out.value = v;
    return true;
}

bool read_direction(const std::string& text, Plane::Direction& out) {
    if (text == "up") out = Plane::up;
    else if (text == "down") out = Plane::down;
    else if (text == "both") out = Plane::both;
    else return false;
    return true;
}

std::string plane_text(const classdata::Facts& f, const Plane& p) {
    char v[64];
    std::snprintf(v, sizeof v, "%g", p.value);
    const char* d = p.direction == Plane::up ? "up" : p.direction == Plane::down ? "down" : "both ways";
    return outlet_name(f, p.outlet) + " = " + v + " (" + d + ")";
}

SectionFinder::SectionFinder(const Plane& plane, int dimension)
    : plane_(plane), n_(dimension), s(4, std::vector<double>(static_cast<std::size_t>(dimension))) {}

bool SectionFinder::add(const double* state, std::vector<Crossing>& out) {
    double probe = 0;
    // x - x is 0 for a finite number and NaN for an infinity or a NaN, so one sum tests the whole
    // state. This happens before anything is stored, so a refused state leaves the ring and the
    // count as they were.
    for (int i = 0; i < n_; ++i) probe += state[i] - state[i];
    if (probe != 0) return false;
    std::vector<double>& to = s[static_cast<std::size_t>(count_ % 4)];
    to.assign(state, state + n_);
    ++count_;
    // The third state completes the step from state 0 to state 1; from then on each new state
    // completes one more step.
    if (count_ >= 3) place(out);
    return true;
}

// Between states k = count_ - 3 and k + 1, with k + 2 just in.
void SectionFinder::place(std::vector<Crossing>& out) {
    const long k = count_ - 3;
    auto at = [&](long j) -> const std::vector<double>& { return s[static_cast<std::size_t>(j % 4)]; };
    const std::size_t o = static_cast<std::size_t>(plane_.outlet);
    const double c = plane_.value, g1 = at(k)[o], g2 = at(k + 1)[o];
    // Strict at the start and inclusive at the end, so a state exactly on the plane counts once:
    // for 26, 27, 28 and value 27 the first step crosses and the second does not. It also means g1
    // and g2 differ, so the division below is never by zero.
    const bool up = g1 < c && c <= g2, down = g1 > c && c >= g2;
    if (!(plane_.direction == Plane::up ? up : plane_.direction == Plane::down ? down : up || down)) return;
    Crossing x;
    x.point.resize(static_cast<std::size_t>(n_));
    // The straight line's answer, final for the first step and the starting guess for the others:
    // 26 to 30 at value 27 gives t = 0.25.
    double t = (c - g1) / (g2 - g1);
    if (k == 0) {
        for (std::size_t i = 0; i < x.point.size(); ++i) x.point[i] = at(k)[i] + t * (at(k + 1)[i] - at(k)[i]);
    } else {
        // Newton's method on the cubic, kept inside the bracket [lo, hi].
        double p[4];
        for (long j = 0; j < 4; ++j) p[j] = at(k - 1 + j)[o];
        double lo = 0, hi = 1;
        const double sign = g2 > g1 ? 1 : -1;  // the cubic minus c rises with this sign
        for (int iteration = 0; iteration < 60; ++iteration) {
            // Negative before the crossing and positive after it in either direction, so its sign
            // tells which end of the bracket moves to t.
            const double r = (cubic(p, t) - c) * sign;
            if (r == 0) break;
            (r < 0 ? lo : hi) = t;
            const double d = slope(p, t) * sign;
            // A flat or wrong-way slope, or a Newton step out of the bracket, is replaced by the
            // midpoint, so the root stays enclosed.
            double next = d > 0 ? t - r / d : (lo + hi) / 2;
            if (!(next > lo && next < hi)) next = (lo + hi) / 2;
            if (next == t) break;
            t = next;
        }
        for (std::size_t i = 0; i < x.point.size(); ++i) {
            for (long j = 0; j < 4; ++j) p[j] = at(k - 1 + j)[i];
            x.point[i] = cubic(p, t);
        }
    }
    // Set exactly, since the interpolated value may be off by rounding.
    x.point[o] = c;
    x.step = static_cast<double>(k) + t;
    out.push_back(std::move(x));
}

bool MaximaFinder::add(const double* state, double& maximum) {
    const double c = state[outlet_];
    // a_ and b_ hold real states only from the third call on. On a plateau such as 1, 3, 3, 2 only
    // the first 3 is reported, as the second does not rise.
    const bool found = count_ >= 2 && a_ < b_ && b_ >= c;
    if (found) {
        const double curve = (a_ - 2 * b_) + c;
        // The top of the parabola through three equally spaced values: 1, 3, 2 give curve -3 and 3
        // + 1/24, about 3.04. Rounding can bring curve to 0 on a nearly flat top, and the middle
        // value is then used.
        maximum = curve < 0 ? b_ - ((c - a_) * (c - a_)) / (8 * curve) : b_;
    }
    a_ = b_;
    b_ = c;
    ++count_;
    return found;
}

}  // namespace vt::explore
