// vt-lorenz.e: the Lorenz flow, one explicit Euler step per bang.
#include "../family/lorenz.h"

namespace {

using family::Lorenz;

void euler_step(Lorenz* x) {
    const double dx = (x->y * x->a - x->x * x->a) * x->dt;
    const double dy = ((x->x * x->r - x->y) - x->x * x->z) * x->dt;
    const double dz = (x->x * x->y - x->z * x->c) * x->dt;
    x->x = dx + x->x;
    x->y = dy + x->y;
    x->z = dz + x->z;
}

}  // namespace

VT_EXPORT int main() {
    family::LorenzFlow<euler_step>::define("vt-lorenz.e");
    return 0;
}
