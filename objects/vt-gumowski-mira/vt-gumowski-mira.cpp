// vt-gumowski-mira: the Gumowski-Mira map, with f(x) = mu x + 2 (1 - mu) x^2 / (1 + x^2):
// x <- y + alpha (1 - sigma y^2) y + f(x), y <- -x + f(x (the new x)).
#include "../../frame/frame.h"

namespace {

// Iterates a two-variable map built on one rational curve f, applied twice per bang: to the old x
// for the new x, then to that new x for the new y. Both results are held back until the end.
template <class N = double>
struct GumowskiMiraT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, alpha, sigma, mu;
    N init_x, init_y, init_alpha, init_sigma, init_mu;
    unsigned char om;
};
using GumowskiMira = GumowskiMiraT<>;

constexpr auto gumowski_mira_step = [](auto* p) {
    // The divisor is at least 1, so it cannot be zero; for large |v| the fraction levels off at 2
    // (1 - mu).
    const auto f = [p](auto v) { return p->mu * v + (2 * (1 - p->mu) * (v * v)) / (1 + v * v); };
    const auto nx = (p->y + (p->alpha * (1 - p->sigma * (p->y * p->y))) * p->y) + f(p->x);
    // This needs the old x as well as the new one, so x is stored only afterwards. From 0.1, 0.1
    // and the listed parameters the pair becomes about 0.0808, -0.1207.
    const auto ny = f(nx) - p->x;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<GumowskiMira> outlets[] = {
    {&GumowskiMira::x_outlet, &GumowskiMira::x, "(float) x"},
    {&GumowskiMira::y_outlet, &GumowskiMira::y, "(float) y"},
};
constexpr vt::Row<GumowskiMira> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(GumowskiMira, x), 0.1).at(0),
    vt::param(VT_VALUE(GumowskiMira, y), 0.1).at(1),
    vt::param(VT_VALUE(GumowskiMira, alpha), 0.008).at(2).slider(0, 0.05, 0.0001).text("the growth of y"),
    vt::param(VT_VALUE(GumowskiMira, sigma), 0.05).at(3).slider(0, 0.2, 0.0001).text("the limit on y"),
    vt::param(VT_VALUE(GumowskiMira, mu), -0.496).at(4).slider(-1, 1, 0.001).text("the shape of f"),
    vt::om_row(),
};
constexpr vt::Table<GumowskiMira> table{"vt-gumowski-mira", outlets, rows,
                                        "bang, set, reset, x, y, alpha, sigma, mu, om"};

}  // namespace

VT_MAIN(table, gumowski_mira_step)
