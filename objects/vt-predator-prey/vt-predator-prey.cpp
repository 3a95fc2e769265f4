// vt-predator-prey: a discrete predator-prey map
// x <- x exp(r (1 - x) - b y), y <- x (1 - exp(-b y)).
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates prey x and predator y, both governed by the product b y: it cuts the growth of the prey
// and sets the share of them that becomes predators.
template <class N = double>
struct PredatorPreyT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, r, b;
    N init_x, init_y, init_r, init_b;
    unsigned char om;
};
using PredatorPrey = PredatorPreyT<>;

constexpr auto predator_prey_step = [](auto* p) {
    // With x = y = 0.5, r = 3 and b = 5 this is 2.5, so x goes to 0.5 e^(1.5 - 2.5), about 0.184,
    // and y to 0.5 (1 - e^-2.5), about 0.459.
    const auto by = p->b * p->y;
    const auto nx = p->x * vt::exp(p->r * (1 - p->x) - by);
    const auto ny = p->x * (1 - vt::exp(-by));
    // Once x is 0 both new values are 0, and they stay there.
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<PredatorPrey> outlets[] = {
    {&PredatorPrey::x_outlet, &PredatorPrey::x, "(float) x"},
    {&PredatorPrey::y_outlet, &PredatorPrey::y, "(float) y"},
};
constexpr vt::Row<PredatorPrey> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(PredatorPrey, x), 0.5).at(0),
    vt::param(VT_VALUE(PredatorPrey, y), 0.5).at(1),
    vt::param(VT_VALUE(PredatorPrey, r), 3.0).at(2).slider(1, 3.5, 0.001).text("the growth of the prey"),
    vt::param(VT_VALUE(PredatorPrey, b), 5.0).at(3).slider(1, 6, 0.001).text("the catch"),
    vt::om_row(),
};
constexpr vt::Table<PredatorPrey> table{"vt-predator-prey", outlets, rows,
                                        "bang, set, reset, x, y, r, b, om"};

}  // namespace

VT_MAIN(table, predator_prey_step)
