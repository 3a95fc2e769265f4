// vt-lorenz: the Lorenz flow, one Heun step per bang.
#include "../family/lorenz.h"

namespace {

using family::Lorenz;

// Takes the slopes k at the present state, makes a full Euler step to p, takes the slopes q there
// and moves by the mean of k and q.
constexpr auto heun_step = [](auto* x) {
    const auto h = x->dt / 2;
    const auto kx = (x->y - x->x) * x->a;
    const auto kz = x->x * x->y - x->z * x->c;
    const auto ky = (x->r - x->z) * x->x - x->y;
    const auto px = x->dt * kx + x->x;
    const auto py = x->dt * ky + x->y;
    const auto pz = x->dt * kz + x->z;
    const auto qx = (py - px) * x->a;
    const auto qz = px * py - pz * x->c;
    const auto qy = (x->r - pz) * px - py;
    // The fields are written only now, because every k and p above reads the old x, y and z.
    x->x = (kx + qx) * h + x->x;
    x->y = (ky + qy) * h + x->y;
    x->z = (kz + qz) * h + x->z;
};

constexpr vt::Table<Lorenz> table{"vt-lorenz", family::lorenz_outlets, family::lorenz_rows,
                                  family::lorenz_inlet};
}  // namespace

VT_MAIN(table, heun_step)
