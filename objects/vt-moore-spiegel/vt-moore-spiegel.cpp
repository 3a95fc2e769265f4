// vt-moore-spiegel: the Moore-Spiegel oscillator, one Runge-Kutta step per bang:
// x' = y, y' = z, z' = -z - (t - r + r x^2) y - t x.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a third-order equation as three first-order ones, y and z being the first and second
// derivatives of x. The step gives rk4_xyz the object and the slopes but no list of fields.
template <class N = double>
struct MooreSpiegelT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, t, r, dt;
    N init_x, init_y, init_z, init_t, init_r, init_dt;
    unsigned char om;
};
using MooreSpiegel = MooreSpiegelT<>;

constexpr auto moore_spiegel_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        d[1] = s[2];
        // The factor on y changes sign where x^2 = 1 - t/r, which is 0.7 at the starting t and r:
        // the term pushes z along y inside that band and against it outside. At the start y and z
        // are 0, which leaves -6 * 0.1 = -0.6.
        d[2] = ((-s[2]) - ((x->t - x->r) + x->r * (s[0] * s[0])) * s[1]) - x->t * s[0];
    });
};

constexpr vt::Row<MooreSpiegel> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(MooreSpiegel, x), 0.1).at(0),
    vt::param(VT_VALUE(MooreSpiegel, y), 0.0).at(1),
    vt::param(VT_VALUE(MooreSpiegel, z), 0.0).at(2),
    vt::param(VT_VALUE(MooreSpiegel, t), 6.0).at(3).slider(0, 20, 0.01).text("the thermal relaxation"),
    vt::param(VT_VALUE(MooreSpiegel, r), 20.0).at(4).slider(0, 40, 0.01).text("the buoyancy"),
    vt::param(VT_VALUE(MooreSpiegel, dt), 0.01).at(5).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&MooreSpiegel::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<MooreSpiegel> table{"vt-moore-spiegel", family::xyz_outlets<MooreSpiegel>, rows,
                                        "bang, (int), (float), set, reset, x, y, z, t, r, dt, om"};

}  // namespace

VT_MAIN(table, moore_spiegel_step)
