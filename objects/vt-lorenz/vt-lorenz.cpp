// vt-lorenz: the Lorenz flow, one Heun step per bang.
#include "../family/lorenz.h"

namespace {

using family::Lorenz;

// Advances the point by Heun's method: slopes at the point, an Euler trial point a full dt ahead,
// slopes there, then the mean of both. The record is written only at the end because both slope
// sets start from the old point.
void heun_step(Lorenz* x) {
    // Half of dt, so (kx + qx) * h is dt times the mean slope.
    const double h = x->dt / 2;
    const double kx = (x->y - x->x) * x->a;
    const double kz = x->x * x->y - x->z * x->c;
    const double ky = (x->r - x->z) * x->x - x->y;
    const double px = x->dt * kx + x->x;
    const double py = x->dt * ky + x->y;
    const double pz = x->dt * kz + x->z;
    const double qx = (py - px) * x->a;
    const double qz = px * py - pz * x->c;
    const double qy = (x->r - pz) * px - py;
    x->x = (kx + qx) * h + x->x;
    x->y = (ky + qy) * h + x->y;
    x->z = (kz + qz) * h + x->z;
}

}  // namespace

VT_EXPORT int main() {
    family::LorenzFlow<heun_step>::define("vt-lorenz");
    return 0;
}
