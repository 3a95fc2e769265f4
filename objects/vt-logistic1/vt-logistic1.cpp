// vt-logistic1: the quadratic map x <- lambda x - gamma x^2, a logistic map
// with its linear and quadratic coefficients set apart.
#include "../family/map1d.h"

namespace {

template <class N = double>
struct Logistic1T {
    vt::Object ob;
    vt::Outlet* outlet;
    N lambda;
    N gamma;
    N x;
    N init_x;
    unsigned char om;
};
using Logistic1 = Logistic1T<>;

constexpr auto logistic1_step = [](auto* x) {
    const auto linear = x->x * x->lambda;
    const auto quadratic = (x->gamma * x->x) * x->x;
    x->x = linear - quadratic;
};

constexpr auto rows = family::map1d_rows<Logistic1>(
    0.777f,
    vt::param(VT_FIELD(Logistic1, lambda), 3.9f).at(1).slider(2.5, 4.5, 0.001).text("the linear coefficient"),
    std::array{vt::param(VT_FIELD(Logistic1, gamma), 3.43f)
                   .at(2)
                   .slider(2.5, 4.5, 0.001)
                   .text("the quadratic coefficient")});
constexpr auto outlets = family::map1d_outlet<Logistic1>(family::logistic_outlet_text);
constexpr vt::Table<Logistic1> table{"vt-logistic1", outlets, rows, family::map1d_inlet_text};
}  // namespace

VT_MAIN(table, logistic1_step)
