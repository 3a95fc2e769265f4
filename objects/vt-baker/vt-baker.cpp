// vt-baker: the stretching coordinate of the baker's map, folded (tent map)
// or cut (doubling map).
#include <cmath>

#include "../../frame/frame.h"

namespace {

struct Baker {
    vt::Object ob;
    vt::Outlet* x_outlet;
    double init_x;
    double x;
    unsigned char fold_cut;  // 0 fold, any other value cut
    unsigned char om;
};

vt::Class* baker_class;

constexpr const char* outlet_texts[] = {
    "(float) baker     e         c            h              o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

constexpr auto baker_bang = [](Baker* x, auto& out) {
    out(x->x_outlet, x->x);
    const double v = x->x;
    if (x->fold_cut == 0)
        x->x = v > 0.5 ? 2 - (v + v) : v + v;
    else
        x->x = v >= 0.5 ? (v + v) - 1 : v + v;
};

// A float atom gives the seed modulo 1, an int atom the mode's low 8 bits;
// either way x then takes the seed.
void baker_read(Baker* x, const vt::Atom* a) {
    switch (vt::atom_type(a)) {
    case vt::ATOM_FLOAT: x->init_x = std::fmod(static_cast<double>(vt::atom_float(a)), 1.0); break;
    case vt::ATOM_INT:
        x->fold_cut = static_cast<unsigned char>(static_cast<std::uint32_t>(vt::atom_int(a)) & 0xFFu);
        break;
    default: break;
    }
    x->x = x->init_x;
}

// Position 1 first, then position 0.
void baker_set(Baker* x, vt::Symbol*, short argc, vt::Atom* argv) {
    if (argc >= 2) baker_read(x, &argv[1]);
    if (argc >= 1) baker_read(x, &argv[0]);
}

void baker_reset(Baker* x, vt::Symbol*, short, vt::Atom*) { x->x = x->init_x; }

// "fold" and "cut": the mode, then the seed modulo 1.
template <unsigned char Mode>
void baker_mode_seed(Baker* x, double v) {
    x->fold_cut = Mode;
    x->init_x = std::fmod(v, 1.0);
    x->x = x->init_x;
    if (x->om) vt::bang<baker_bang>(x);
}

void baker_fold_cut(Baker* x, std::int32_t n) {
    x->fold_cut = n > 0 ? 1 : 0;
    if (x->om) vt::bang<baker_bang>(x);
}

Baker* baker_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Baker>(baker_class);
    x->x_outlet = vt::floatout(&x->ob);
    x->init_x = 0.85f;
    x->x = 0.85f;
    x->fold_cut = 0;
    x->om = 0;
    baker_set(x, nullptr, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&baker_class, vt::creator<baker_new>(), nullptr, sizeof(Baker), {vt::LIST});
    vt::add_bang<baker_bang>();
    vt::addmess(vt::method<baker_set>(), "set", vt::LIST);
    vt::addmess(vt::method<baker_reset>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value_and_init<&Baker::x, &Baker::init_x, vt::bang<baker_bang>>>(), "seed",
                vt::FLOAT);
    vt::addmess(vt::method<baker_mode_seed<0>>(), "fold", vt::FLOAT);
    vt::addmess(vt::method<baker_mode_seed<1>>(), "cut", vt::FLOAT);
    vt::addmess(vt::method<baker_fold_cut>(), "fold_cut", vt::INT);
    vt::addmess(vt::method<vt::om<Baker>>(), "om", vt::INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-baker");
    return 0;
}
