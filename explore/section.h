// Poincaré sections and maxima of an orbit: the points where it crosses a
// plane coordinate = value, each placed within its step by interpolation,
// and the successive maxima of one coordinate, whose return map M(k+1)
// against M(k) is Lorenz's cusp map. Both take the orbit a state at a time.
#pragma once

#include <string>
#include <vector>

#include "classdata/classdata.h"

namespace vt::explore {

// The plane outlet = value, crossed going up, down or both ways.
struct Plane {
    enum Direction { up, down, both };
    int outlet = 0;
    double value = 0;
    Direction direction = up;
};

// "z = 27", "z=27", "2 = -0.5": an outlet by its name in the class data or
// its number, then a finite number. False with one line.
bool read_plane(const classdata::Facts& f, int outlets, const std::string& text, Plane& out,
                std::string& error);
// "up", "down", "both".
bool read_direction(const std::string& text, Plane::Direction& out);
// "z = 27 (up)", with the outlet's name.
std::string plane_text(const classdata::Facts& f, const Plane& p);

// The outlet named by its name in the class data or by its number; -1 for none.
int outlet_named(const classdata::Facts& f, int outlets, const std::string& name);

// A crossing: where it is within the orbit, step n + t with t in [0, 1)
// between the states sent by bangs n and n + 1 (bangs counted from 0 after
// the transient), and the point, the plane's coordinate at its value.
struct Crossing {
    double step;
    std::vector<double> point;
};

// Finds the crossings of an orbit fed a state at a time. A crossing between
// states k and k + 1 is placed on the cubic through states k - 1 .. k + 2
// (on the line through k and k + 1 where state k - 1 is not there), and so
// found once state k + 2 is in.
class SectionFinder {
public:
    SectionFinder(const Plane& plane, int dimension);
    // State number `step`, one after the other from 0; adds to out what it
    // completes. False once a state is NaN or infinite (it is not taken).
    bool add(const double* state, std::vector<Crossing>& out);

private:
    void place(std::vector<Crossing>& out);
    Plane plane_;
    int n_;
    long count_ = 0;                     // states taken
    std::vector<std::vector<double>> s;  // the last four, s[count_ % 4] the newest
};

// Finds the maxima of one coordinate: a state that rises above the one
// before it and does not fall below the one after it, placed on the
// parabola through the three.
class MaximaFinder {
public:
    explicit MaximaFinder(int outlet) : outlet_(outlet) {}
    // True with the value when the state before this one is a maximum.
    bool add(const double* state, double& maximum);

private:
    int outlet_;
    long count_ = 0;
    double a_ = 0, b_ = 0;  // the two before
};

}  // namespace vt::explore
