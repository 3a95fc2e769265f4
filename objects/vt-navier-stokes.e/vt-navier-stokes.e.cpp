// vt-navier-stokes.e: the five-mode truncation, one explicit Euler step per bang.
#include "../family/navier_stokes.h"

namespace {

using family::NavierStokes;
using family::Slopes;
using family::slopes;

void euler_step(NavierStokes* x) {
    const Slopes f = slopes(x->a, x->b, x->c, x->d, x->e, x->r);
    const double d1 = f.f1 * x->dt;
    const double d2 = f.f2 * x->dt;
    const double d3 = f.f3 * x->dt;
    const double d4 = f.f4 * x->dt;
    // The fifth slope here forms a*d first, then times -3.
    const double d5 = ((x->a * x->d) * (-3) - x->e) * x->dt;
    x->a = d1 + x->a;
    x->b = d2 + x->b;
    x->c = d3 + x->c;
    x->d = d4 + x->d;
    x->e = d5 + x->e;
}

}  // namespace

VT_EXPORT int main() {
    family::NavierStokesFlow<euler_step>::define("vt-navier-stokes.e");
    return 0;
}
