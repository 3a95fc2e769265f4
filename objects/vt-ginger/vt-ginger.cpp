// vt-ginger: a gingerbreadman map x <- 1 - y - z |x|, y <- x.
#include "../../frame/frame.h"

namespace {

// Each bang sends the point (x, y) and then maps it, so the first bang after creation or reset
// shows the starting point itself. Creation, set and reset work through one position table, while
// the single-value messages bind a field together with its init copy.
struct Ginger {
    vt::Object ob;
    vt::Outlet* y_outlet;
    vt::Outlet* x_outlet;
    double z, x, y;
    double init_z, init_x, init_y;
    unsigned char om;  // stored, read by nothing
};

vt::Class* ginger_class;

constexpr vt::Position<Ginger> positions[] = {
    {&Ginger::z, &Ginger::init_z},
    {&Ginger::x, &Ginger::init_x},
    {&Ginger::y, &Ginger::init_y},
};
// In the order of positions: z, x, y.
constexpr double defaults[] = {0.82f, 0.7f, 1.2f};

constexpr const char* outlet_texts[] = {
    "(float) x ginger     e         c            h              o",
    "(float) y ginger      e             c                h                   o",
};
constexpr vt::HelpTexts help{"Vantrel Lib", outlet_texts};

constexpr auto ginger_bang = [](Ginger* x, auto& out) {
    out(x->x_outlet, x->x);
    out(x->y_outlet, x->y);
    // Kept because x is overwritten before y takes its old value. From the defaults, x becomes 1 -
    // 1.2 - 0.82 * 0.7 = -0.774 and y becomes 0.7.
    const double old_x = x->x;
    const double a = old_x < 0 ? -old_x : old_x;
    const double u = 1 - x->y;
    const double v = x->z * a;
    x->x = u - v;
    x->y = old_x;
};

// Takes the record alone, to match its registration with vt::END instead of vt::LIST.
void ginger_reset(Ginger* x) { vt::restore<Ginger>(x, positions); }

Ginger* ginger_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Ginger>(ginger_class);
    x->x_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Ginger>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Ginger>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    // One handler serves both "z" and "seed", so "seed" changes the coefficient and not the point.
    // No bang is named in these handlers.
    const vt::Method z = vt::method<vt::value_and_init<&Ginger::z, &Ginger::init_z, nullptr>>();
    vt::setup(&ginger_class, vt::creator<ginger_new>(), nullptr, sizeof(Ginger), {vt::LIST});
    vt::add_bang<ginger_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<ginger_reset>(), "reset", vt::END);
    vt::addmess(vt::method<vt::value_and_init<&Ginger::x, &Ginger::init_x, nullptr>>(), "x", vt::FLOAT);
    vt::addmess(vt::method<vt::value_and_init<&Ginger::y, &Ginger::init_y, nullptr>>(), "y", vt::FLOAT);
    vt::addmess(z, "z", vt::FLOAT);
    vt::addmess(z, "seed", vt::FLOAT);
    vt::addmess(vt::method<vt::om<Ginger>>(), "om", vt::INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-ginger");
    return 0;
}
