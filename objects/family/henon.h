// The Henon family: the map's step, its quadratic angle map and the help
// texts, shared by vt-henon, vt-henon-phase and vt-henonf; and the rows the
// two angle maps share besides: a, b, x, y and dt with their init copies,
// set by `set` in the order x, y, a, b, dt and by one message each.
//
// Shaped so: the steps are inline functions of plain numbers, which each
// plug-in calls from its own step on its own record.
#pragma once

#include <array>
#include <cmath>

#include "../../frame/frame.h"

namespace family {

template <class N = double>
struct PointT {
    N x, y;
};
using Point = PointT<>;

// One step of the Henon map: (1 + y - a x^2, b x).
template <class N>
inline PointT<N> henon_next(N a, N b, N x, N y) {
    const N nx = (y + 1.0) - (x * x) * a;
    const N ny = b * x;
    return {nx, ny};
}

// The quadratic angle map with the angle in radians:
// (x cos - (y - x^2) sin, x sin - (y - x^2) cos).
template <class N>
inline PointT<N> henon_turn(N angle, N x, N y) {
    N p = vt::cos(angle) * x;
    N q = y - x * x;
    const N u = p - vt::sin(angle) * q;
    p = vt::sin(angle) * x;
    q = y - x * x;
    const N v = p - vt::cos(angle) * q;
    return {u, v};
}

inline constexpr const char* henon_x_text = "(float) x     e         c            h              o";
inline constexpr const char* henon_y_text =
    "(float) y       e             c                h                   o";

// The rows of an angle map over its record R, which holds a, b, x, y and
// dt with their init copies: set, reset, a, b, x, y, dt and
// om; set takes x, y, a, b, dt. Their messages take code 2 (the table's
// values = vt::FLOAT).
template <class R>
constexpr auto angle_map_rows(vt::Code om_code, vt::Row<R> a, vt::Row<R> b, vt::Row<R> dt) {
    return std::array<vt::Row<R>, 8>{
        vt::set_row(),
        vt::reset_row(),
        a.at(2),
        b.at(3),
        vt::param(VT_VALUE(R, x), 1.0).at(0).text("starting x"),
        vt::param(VT_VALUE(R, y), 1.0).at(1).text("starting y"),
        dt.at(4),
        vt::om_row(om_code),
    };
}

}  // namespace family
