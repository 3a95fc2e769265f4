// vt-lorenz.e: the Lorenz flow, one explicit Euler step per bang.
#include "../family/lorenz.h"

namespace {

using family::Lorenz;

constexpr auto euler_step = [](auto* x) {
    const auto dx = (x->y * x->a - x->x * x->a) * x->dt;
    const auto dy = ((x->x * x->r - x->y) - x->x * x->z) * x->dt;
    const auto dz = (x->x * x->y - x->z * x->c) * x->dt;
    x->x = dx + x->x;
    x->y = dy + x->y;
    x->z = dz + x->z;
};

constexpr vt::Table<Lorenz> table{"vt-lorenz.e", family::lorenz_outlets, family::lorenz_rows,
                                  family::lorenz_inlet};
}  // namespace

VT_MAIN(table, euler_step)
