// vt-navier-stokes: the five-mode truncation, one Heun step per bang.
#include "../family/navier_stokes.h"

namespace {

using family::NavierStokes;
using family::Slopes;
using family::slopes;

// Advances the five amplitudes by Heun's method: an Euler trial step over the full dt, then the
// mean of the slopes at both ends. The record stays unchanged until both slope sets are known.
void heun_step(NavierStokes* x) {
    const double h = x->dt / 2;
    const Slopes k = slopes(x->a, x->b, x->c, x->d, x->e, x->r);
    const double p1 = x->dt * k.f1 + x->a;
    const double p2 = x->dt * k.f2 + x->b;
    const double p3 = x->dt * k.f3 + x->c;
    const double p4 = x->dt * k.f4 + x->d;
    const double p5 = x->dt * k.f5 + x->e;
    // r is held fixed over the step, so the trial slopes use the same value. With the defaults, p1
    // is 1 + 0.01 * 6 = 1.06.
    const Slopes q = slopes(p1, p2, p3, p4, p5, x->r);
    x->a = (k.f1 + q.f1) * h + x->a;
    x->b = (k.f2 + q.f2) * h + x->b;
    x->c = (k.f3 + q.f3) * h + x->c;
    x->d = (k.f4 + q.f4) * h + x->d;
    x->e = (k.f5 + q.f5) * h + x->e;
}

}  // namespace

VT_EXPORT int main() {
    family::NavierStokesFlow<heun_step>::define("vt-navier-stokes");
    return 0;
}
