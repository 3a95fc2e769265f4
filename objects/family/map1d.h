// The one-dimensional maps: record, rows and texts shared by vt-logistic,
// vt-logistic1, vt-verhulst, vt-stein and vt-stein1. Each sends x out of its
// one float outlet and then steps; numbers at the inlet set lambda.
//
// Shaped so: a plug-in gives its step, its lambda row and the default of x
// to map1d_rows(), which adds the rows every map binds in the same order;
// its table is its own, so that each plug-in's class is one of its own.
#pragma once

#include <array>

#include "../../frame/frame.h"

namespace family {

// The record of a map with the one coefficient lambda.
template <class N = double>
struct Map1DRecordT {
    vt::Object ob;
    vt::Outlet* outlet;
    N lambda;
    N x;
    N init_x;
    unsigned char om;
};
using Map1DRecord = Map1DRecordT<>;

inline constexpr double map1d_pi = 3.141592653589793;

inline constexpr const char* map1d_inlet_text = vt::inlet_numbers;
inline constexpr const char* logistic_outlet_text =
    "(float) l o j i s t i c    e         c            h              o";

// The one outlet, which sends x, with its help text.
template <class R>
constexpr std::array<vt::OutletRow<R>, 1> map1d_outlet(const char* text) {
    return {{{&R::outlet, &R::x, text}}};
}

// The rows of a map over R, which holds ob, outlet, lambda, any further
// coefficients, x, init_x and om: reset, set, the inlet numbers into lambda,
// lambda, the further coefficients, seed (x and its init copy, position 0)
// and om.
template <class R, std::size_t More = 0>
constexpr auto map1d_rows(double x, vt::Row<R> lambda, std::array<vt::Row<R>, More> more = {}) {
    std::array<vt::Row<R>, 6 + More> rows{};
    std::size_t k = 0;
    rows[k++] = vt::reset_row();
    rows[k++] = vt::set_row();
    rows[k++] = vt::numbers(&R::lambda);
    rows[k++] = lambda;
    for (const auto& r : more) rows[k++] = r;
    rows[k++] = vt::param(VT_VALUE(R, x), x)
                    .at(0)
                    .message("seed")
                    .sets_init()
                    .text("the starting value that reset returns to");
    rows[k++] = vt::om_row();
    return rows;
}

}  // namespace family
