// vt-hadley: the Hadley circulation x' = -y^2 - z^2 - a x + a f,
// y' = x y - b x z - y + g, z' = b x y + x z - z, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable model of air circulation: a westerly wind x exchanging energy with
// two eddy components y and z. A bang takes one Runge-Kutta step of size dt over the three, in
// place, and the outlet rows present them. The forcings f and g and the coefficients a and b are
// read from the object at each slope evaluation.
template <class N = double>
struct HadleyT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, f, g, dt;
    N init_x, init_y, init_z, init_a, init_b, init_f, init_g, init_dt;
    unsigned char om;
};
using Hadley = HadleyT<>;

constexpr auto hadley_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // With y = z = 0 this is a (f - x), which for positive a pulls x towards f; the eddies
            // only ever lower it. At 0, 0, 1.3 with the listed parameters it is -1.69 + 2 = 0.31.
            d[0] = ((-(s[1] * s[1]) - s[2] * s[2]) - x->a * s[0]) + x->a * x->f;
            // The b terms here and in the next line form a pair: they turn y and z into each other
            // and leave y^2 + z^2 unchanged, so a sign changed in one would create or destroy
            // energy.
            d[1] = ((s[0] * s[1] - (x->b * s[0]) * s[2]) - s[1]) + x->g;
            d[2] = ((x->b * s[0]) * s[1] + s[0] * s[2]) - s[2];
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Hadley> outlets[] = {
    {&Hadley::x_outlet, &Hadley::x, "(float) x"},
    {&Hadley::y_outlet, &Hadley::y, "(float) y"},
    {&Hadley::z_outlet, &Hadley::z, "(float) z"},
};
constexpr vt::Row<Hadley> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Hadley, a), 0.25).at(3).slider(0, 1, 0.001).text("the damping of the westerly wind x"),
    vt::param(VT_VALUE(Hadley, b), 4.0).at(4).slider(0, 10, 0.01).text("the displacement of the eddies"),
    vt::param(VT_VALUE(Hadley, f), 8.0).at(5).slider(0, 20, 0.01).text("the heating across latitudes"),
    vt::param(VT_VALUE(Hadley, g), 1.0).at(6).slider(0, 5, 0.01).text("the heating between land and sea"),
    vt::param(VT_VALUE(Hadley, x), 0.0).at(0),
    vt::param(VT_VALUE(Hadley, y), 0.0).at(1),
    vt::param(VT_VALUE(Hadley, z), 1.3).at(2),
    vt::param(VT_VALUE(Hadley, dt), 0.02).at(7).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Hadley::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Hadley> table{"vt-hadley", outlets, rows,
                                  "bang, (int), (float), set, reset, a, b, f, g, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, hadley_step)
