// vt-navier-stokes: the five-mode truncation, one Heun step per bang.
#include "../family/navier_stokes.h"

namespace {

using family::NavierStokes;

// Moves five coupled modes by the mean of two sets of slopes, one at the present state and one at
// the Euler point p.
constexpr auto heun_step = [](auto* x) {
    const auto h = x->dt / 2;
    const auto k = family::slopes(x->a, x->b, x->c, x->d, x->e, x->r);
    const auto p1 = x->dt * k.f1 + x->a;
    const auto p2 = x->dt * k.f2 + x->b;
    const auto p3 = x->dt * k.f3 + x->c;
    const auto p4 = x->dt * k.f4 + x->d;
    const auto p5 = x->dt * k.f5 + x->e;
    // r is the same in both calls. No field is written until q is complete, since k and p are
    // built from the old values of all five.
    const auto q = family::slopes(p1, p2, p3, p4, p5, x->r);
    x->a = (k.f1 + q.f1) * h + x->a;
    x->b = (k.f2 + q.f2) * h + x->b;
    x->c = (k.f3 + q.f3) * h + x->c;
    x->d = (k.f4 + q.f4) * h + x->d;
    x->e = (k.f5 + q.f5) * h + x->e;
};

constexpr vt::Table<NavierStokes> table{"vt-navier-stokes", family::navier_stokes_outlets,
                                        family::navier_stokes_rows, family::navier_stokes_inlet};
}  // namespace

VT_MAIN(table, heun_step)
