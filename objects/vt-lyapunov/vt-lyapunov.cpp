// vt-lyapunov: the general quadratic map of the plane, twelve coefficients.
#include "../../frame/frame.h"

namespace {

// Iterates a plane map in which each new coordinate is a full quadratic polynomial in the old two;
// no Lyapunov exponent is computed. A bang sends the point and then steps it. The coefficients sit
// in two tables of six, which serve the `a` and `b` list messages and are joined with x and y into
// the table behind creation, `set` and `reset`.
struct Lyapunov {
    vt::Object ob;
    vt::Outlet* y_outlet;
    vt::Outlet* x_outlet;
    double a1, a2, a3, a4, a5, a6;
    double b1, b2, b3, b4, b5, b6;
    double x, y;
    double init_a1, init_a2, init_a3, init_a4, init_a5, init_a6;
    double init_b1, init_b2, init_b3, init_b4, init_b5, init_b6;
    double init_x, init_y;
    unsigned char om;
};

vt::Class* lyapunov_class;

using P = vt::Position<Lyapunov>;
using L = Lyapunov;

constexpr P a_positions[] = {
    {&L::a1, &L::init_a1}, {&L::a2, &L::init_a2}, {&L::a3, &L::init_a3},
    {&L::a4, &L::init_a4}, {&L::a5, &L::init_a5}, {&L::a6, &L::init_a6},
};
constexpr P b_positions[] = {
    {&L::b1, &L::init_b1}, {&L::b2, &L::init_b2}, {&L::b3, &L::init_b3},
    {&L::b4, &L::init_b4}, {&L::b5, &L::init_b5}, {&L::b6, &L::init_b6},
};
// Copies the entries of the two smaller tables, so a field is tied to its init copy in one place.
// x and y come last: a list has to give all twelve coefficients before it reaches the start point.
constexpr P positions[] = {
    a_positions[0], a_positions[1], a_positions[2],      a_positions[3],      a_positions[4],
    a_positions[5], b_positions[0], b_positions[1],      b_positions[2],      b_positions[3],
    b_positions[4], b_positions[5], {&L::x, &L::init_x}, {&L::y, &L::init_y},
};
constexpr double defaults[] = {
    -1.4f,  0.7f,  -0.16f, -1.21f, 1.11f, -1.46f,  // a1 ... a6
    -0.19f, 0.04f, 1.59f,  1.3f,   1.68f, 1.76f,   // b1 ... b6
    0.0,    0.0,                                   // x, y
};

constexpr const char* outlet_texts[] = {
    "(float) x lyapunov     e         c            h              o",
    "(float) y  lyapunov     e             c                h                   o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

constexpr auto lyapunov_bang = [](Lyapunov* x, auto& out) {
    // x is sent before y, the order in which lyapunov_new makes the outlets; y is therefore the
    // left one and fires last.
    out(x->x_outlet, x->x);
    out(x->y_outlet, x->y);
    // Copies of the old point, so both polynomials read the same u and v.
    const double u = x->x, v = x->y;
    // The coefficients run constant, u, u^2, uv, v, v^2; note that the mixed term comes before the
    // plain v term. From the origin only the constants remain, so the first step with the defaults
    // lands on (a1, b1), about (-1.4, -0.19).
    const double nx =
        ((((x->a2 * u + x->a1) + (x->a3 * u) * u) + (x->a4 * u) * v) + x->a5 * v) + (x->a6 * v) * v;
    const double ny =
        ((((x->b2 * u + x->b1) + (x->b3 * u) * u) + (x->b4 * u) * v) + x->b5 * v) + (x->b6 * v) * v;
    x->x = nx;
    x->y = ny;
};

Lyapunov* lyapunov_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Lyapunov>(lyapunov_class);
    x->x_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    // Every table field gets its default before the arguments are applied over it.
    vt::set_defaults<Lyapunov>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Lyapunov>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&lyapunov_class, vt::creator<lyapunov_new>(), nullptr, sizeof(Lyapunov), {vt::LIST});
    vt::add_bang<lyapunov_bang>();
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    // Each list message has its own table, so the first number after `b` belongs to b1, not to the
    // seventh place it holds in `set`.
    vt::addmess(vt::method<vt::list_value<a_positions, vt::bang<lyapunov_bang>>>(), "a", vt::LIST);
    vt::addmess(vt::method<vt::list_value<b_positions, vt::bang<lyapunov_bang>>>(), "b", vt::LIST);
    vt::addmess(vt::method<vt::value<&Lyapunov::x, vt::bang<lyapunov_bang>>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lyapunov::y, vt::bang<lyapunov_bang>>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Lyapunov>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-lyapunov");
    return 0;
}
