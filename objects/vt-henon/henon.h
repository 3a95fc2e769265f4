// The Henon family: the map's step, its quadratic angle map and the help
// texts, shared by vt-henon, vt-henon-phase and vt-henonf.
#pragma once

#include <cmath>

#include "../../frame/frame.h"

namespace {

struct Point {
    double x, y;
};

// One step of the Henon map: (1 + y - a x^2, b x).
inline Point henon_next(double a, double b, double x, double y) {
    const double nx = (y + 1.0) - (x * x) * a;
    const double ny = b * x;
    return {nx, ny};
}

// The quadratic angle map with the angle in radians:
// (x cos - (y - x^2) sin, x sin - (y - x^2) cos).
inline Point henon_turn(double angle, double x, double y) {
    double p = std::cos(angle) * x;
    double q = y - x * x;
    const double u = p - std::sin(angle) * q;
    p = std::sin(angle) * x;
    q = y - x * x;
    const double v = p - std::cos(angle) * q;
    return {u, v};
}

constexpr const char* henon_outlet_texts[] = {
    "(float) x     e         c            h              o",
    "(float) y       e             c                h                   o",
};
constexpr vt::HelpTexts henon_help{vt::inlet_echo, henon_outlet_texts};

}  // namespace
