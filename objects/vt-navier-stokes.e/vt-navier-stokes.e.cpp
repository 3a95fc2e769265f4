// vt-navier-stokes.e: the five-mode truncation, one explicit Euler step per bang.
#include "../family/navier_stokes.h"

namespace {

using family::NavierStokes;

constexpr auto euler_step = [](auto* x) {
    const auto f = family::slopes(x->a, x->b, x->c, x->d, x->e, x->r);
    const auto d1 = f.f1 * x->dt;
    const auto d2 = f.f2 * x->dt;
    const auto d3 = f.f3 * x->dt;
    const auto d4 = f.f4 * x->dt;
    // The fifth slope here forms a*d first, then times -3.
    const auto d5 = ((x->a * x->d) * (-3) - x->e) * x->dt;
    x->a = d1 + x->a;
    x->b = d2 + x->b;
    x->c = d3 + x->c;
    x->d = d4 + x->d;
    x->e = d5 + x->e;
};

constexpr vt::Table<NavierStokes> table{"vt-navier-stokes.e", family::navier_stokes_outlets,
                                        family::navier_stokes_rows, family::navier_stokes_inlet};
}  // namespace

VT_MAIN(table, euler_step)
