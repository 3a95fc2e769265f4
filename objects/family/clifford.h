// The planar maps with four parameters: record, outlets and rows shared by
// vt-clifford and vt-jong. Each plug-in writes its step, its defaults and
// its help texts, and its table over clifford_rows(its defaults).
#pragma once

#include <array>

#include "../../frame/frame.h"

namespace family {

template <class N = double>
struct CliffordT {
    vt::Object ob;
    vt::Outlet *y_outlet, *x_outlet;
    N a, b, c, d, x, y;
    N init_a, init_b, init_c, init_d, init_x, init_y;
    unsigned char om;
};
using Clifford = CliffordT<>;

// The outlets, y then x, with the help texts that name them the other way round.
constexpr std::array<vt::OutletRow<Clifford>, 2> clifford_outlets(const char* x_text, const char* y_text) {
    return {{{&Clifford::y_outlet, &Clifford::y, x_text}, {&Clifford::x_outlet, &Clifford::x, y_text}}};
}

// reset, set, x, y, a, b, c, d and om; set takes a, b, c, d, x, y.
constexpr auto clifford_rows(double a, double b, double c, double d) {
    using C = Clifford;
    return std::array<vt::Row<C>, 9>{
        vt::reset_row(),
        vt::set_row(),
        vt::param(VT_VALUE(C, x), 0.0).at(4),
        vt::param(VT_VALUE(C, y), 0.0).at(5),
        vt::param(VT_VALUE(C, a), a).at(0).slider(-3, 3, 0.01),
        vt::param(VT_VALUE(C, b), b).at(1).slider(-3, 3, 0.01),
        vt::param(VT_VALUE(C, c), c).at(2).slider(-3, 3, 0.01),
        vt::param(VT_VALUE(C, d), d).at(3).slider(-3, 3, 0.01),
        vt::om_row(),
    };
}

}  // namespace family
