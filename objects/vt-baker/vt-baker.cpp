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

constexpr auto bang = [](Baker* x, auto& out) {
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
    case vt::ATOM_FLOAT: x->init_x = vt::fmod(static_cast<double>(vt::atom_float(a)), 1.0); break;
    case vt::ATOM_INT:
        x->fold_cut = static_cast<unsigned char>(static_cast<std::uint32_t>(vt::atom_int(a)) & 0xFFu);
        break;
    default: break;
    }
    x->x = x->init_x;
}

// Position 1 first, then position 0.
void baker_set(Baker* x, short argc, vt::Atom* argv) {
    if (argc >= 2) baker_read(x, &argv[1]);
    if (argc >= 1) baker_read(x, &argv[0]);
}
void baker_set_message(Baker* x, vt::Symbol*, short argc, vt::Atom* argv) { baker_set(x, argc, argv); }

void baker_reset(Baker* x, vt::Symbol*, short, vt::Atom*) { x->x = x->init_x; }

// "fold" and "cut": the mode, then the seed modulo 1.
template <unsigned char Mode>
void baker_mode_seed(Baker* x, double v) {
    x->fold_cut = Mode;
    x->init_x = vt::fmod(v, 1.0);
    x->x = x->init_x;
    if (x->om) vt::bang<bang>(x);
}

void baker_fold_cut(Baker* x, std::int32_t n) {
    x->fold_cut = n > 0 ? 1 : 0;
    if (x->om) vt::bang<bang>(x);
}

// set's positions are its own rule's (baker_set): a float is the seed, an int the mode.
constexpr vt::OutletRow<Baker> outlets[] = {
    {&Baker::x_outlet, &Baker::x, "(float) baker     e         c            h              o"},
};
constexpr vt::Row<Baker> rows[] = {
    vt::handler("set", baker_set_message),
    vt::handler("reset", baker_reset),
    vt::param("seed", &Baker::x, &Baker::init_x, 0.85f).at(0).sets_init(),
    vt::handler("fold", baker_mode_seed<0>),
    vt::handler("cut", baker_mode_seed<1>),
    vt::param("mode", &Baker::fold_cut, 0)
        .at(1)
        .message("fold_cut")
        .with_code(vt::INT)
        .handled_by(baker_fold_cut),
    vt::om_row(vt::INT),
};
constexpr vt::Table<Baker> table{
    .name = "vt-baker", .outlets = outlets, .rows = rows, .inlet = vt::inlet_echo, .values = vt::FLOAT};

}  // namespace

VT_MAIN(table, bang, baker_set)
