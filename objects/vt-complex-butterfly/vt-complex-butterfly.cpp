// vt-complex-butterfly: the complex butterfly x' = a (y - x), y' = -z sgn x, z' = |x| - 1,
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/sign.h"
#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow whose only nonlinearities are the sign and magnitude of x. A
// bang runs one Runge-Kutta step over x, y and z with step dt, and the outlet rows tie the results
// to the three outlets. The step leaves a and the init_ copies alone. It is generic over the
// number type, while the tables fix it to double.
template <class N = double>
struct ButterflyT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, dt;
    N init_x, init_y, init_z, init_a, init_dt;
    unsigned char om;
};
using Butterfly = ButterflyT<>;

constexpr auto butterfly_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The member pointers' order sets the indices: s[0] and d[0] belong to x, 1 to y, 2 to z. From
    // the values 0.2, 0, 0 and a = 0.55, the first slopes are -0.11, 0 and -0.8.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            d[0] = x->a * (s[1] - s[0]);
            d[1] = -s[2] * family::sgn(s[0]);
            d[2] = family::magnitude(s[0]) - 1;
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Butterfly> outlets[] = {
    {&Butterfly::x_outlet, &Butterfly::x, "(float) x"},
    {&Butterfly::y_outlet, &Butterfly::y, "(float) y"},
    {&Butterfly::z_outlet, &Butterfly::z, "(float) z"},
};
constexpr vt::Row<Butterfly> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Butterfly, a), 0.55).at(3).slider(0, 2, 0.001).text("the coupling"),
    vt::param(VT_VALUE(Butterfly, x), 0.2).at(0),
    vt::param(VT_VALUE(Butterfly, y), 0.0).at(1),
    vt::param(VT_VALUE(Butterfly, z), 0.0).at(2),
    vt::param(VT_VALUE(Butterfly, dt), 0.04).at(4).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Butterfly::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Butterfly> table{"vt-complex-butterfly", outlets, rows,
                                     "bang, (int), (float), set, reset, a, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, butterfly_step)
