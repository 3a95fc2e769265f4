// vt-sinai: Sinai's map x <- (x + y + delta cos 2 pi y) mod 1, y <- (x + 2 y) mod 1,
// on the torus [0, 1)^2.
#include "../family/wrap.h"

#include "../../frame/frame.h"

namespace {

// Iterates a two-variable map on the unit torus: the step reads the record, computes both new
// coordinates and then stores them, and the outlet rows point at those same fields.
template <class N = double>
struct SinaiT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, delta;
    N init_x, init_y, init_delta;
    unsigned char om;
};
using Sinai = SinaiT<>;

constexpr auto sinai_step = [](auto* p) {
    const auto c = vt::cos(family::two_pi * p->y);
    const auto nx = family::wrap((p->x + p->y) + p->delta * c, 1.0);
    // Must use the old x. From x = y = 0.5 and delta = 0.1 the cosine is -1, so nx is 0.9 and ny
    // is 1.5 wrapped to 0.5; with x already stored, ny would come out as 0.9.
    const auto ny = family::wrap(p->x + 2 * p->y, 1.0);
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Sinai> outlets[] = {
    {&Sinai::x_outlet, &Sinai::x, "(float) x"},
    {&Sinai::y_outlet, &Sinai::y, "(float) y"},
};
constexpr vt::Row<Sinai> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Sinai, x), 0.5).at(0),
    vt::param(VT_VALUE(Sinai, y), 0.5).at(1),
    vt::param(VT_VALUE(Sinai, delta), 0.1).at(2).slider(0, 0.5, 0.001).text("the bend"),
    vt::om_row(),
};
constexpr vt::Table<Sinai> table{"vt-sinai", outlets, rows, "bang, set, reset, x, y, delta, om"};

}  // namespace

VT_MAIN(table, sinai_step)
