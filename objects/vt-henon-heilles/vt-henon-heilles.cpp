// vt-henon-heilles: the Henon-Heiles system, one semi-implicit Euler step per
// bang: velocities from the old positions, then positions from the new velocities.
#include <cmath>

#include "../../frame/frame.h"

namespace {

template <class N = double>
struct HenonHeillesT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *x_prime_outlet, *y_prime_outlet;
    N x, y, x_prime, y_prime, e, dt;
    N init_x, init_y, init_x_prime, init_y_prime, init_e, init_dt;
    unsigned char om;
};
using HenonHeilles = HenonHeillesT<>;
using HH = HenonHeilles;

constexpr auto henon_heilles_step = [](auto* x) {
    const auto fx = (-x->x) - (2 * x->x) * x->y;
    const auto fy = (x->y * x->y - x->y) - x->x * x->x;
    x->x_prime = fx * x->dt + x->x_prime;
    x->y_prime = fy * x->dt + x->y_prime;
    x->x = x->x_prime * x->dt + x->x;
    x->y = x->y_prime * x->dt + x->y;
};

// x' from the restored e, y and y' (x does not enter); a negative radicand
// gives NaN. x' stays 0 until the first reset derives it.
void derive_x_prime(HH* x) {
    const double r = ((2 * x->e - x->y * x->y) + ((4 * x->y) * x->y * x->y) / 3) - x->y_prime * x->y_prime;
    x->init_x_prime = vt::sqrt(r);
    x->x_prime = x->init_x_prime;
}

constexpr vt::OutletRow<HH> outlets[] = {
    {&HH::x_outlet, &HH::x, "(float) x  henon_heilles     e         c            h              o"},
    {&HH::y_outlet, &HH::y,
     "(float) y  henon_heilles     e            c                h                   o"},
    {&HH::x_prime_outlet, &HH::x_prime,
     "(float) x' henon_heilles     e           c                h                   o"},
    {&HH::y_prime_outlet, &HH::y_prime,
     "(float) y' henon_heilles     e        c                h                   o"},
};
constexpr vt::Row<HH> rows[] = {
    vt::reset_row(derive_x_prime),
    vt::set_row(),
    vt::param(VT_VALUE(HH, x), 1.0).at(0),
    vt::param(VT_VALUE(HH, y), 1.0).at(1),
    vt::param("y'", &HH::y_prime, &HH::init_y_prime, 1.4f).at(2).text("the starting velocity y'"),
    vt::param(VT_VALUE(HH, e), 0.125).at(3).text("what reset derives x' from"),
    vt::param(VT_VALUE(HH, dt), 0.02).at(4).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::om_row(),
};
constexpr vt::Table<HH> table{"vt-henon_heilles", outlets, rows, vt::inlet_echo};
}  // namespace

VT_MAIN(table, henon_heilles_step)
