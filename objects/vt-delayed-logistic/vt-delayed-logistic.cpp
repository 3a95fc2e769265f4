// vt-delayed-logistic: the delayed logistic map x <- a x (1 - y), y <- x.
#include "../../frame/frame.h"

namespace {

// Iterates a logistic map whose limiting factor uses the previous x, kept in y. A bang replaces
// both values, so y always trails x by one step once the map has run.
template <class N = double>
struct DelayedLogisticT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a;
    N init_x, init_y, init_a;
    unsigned char om;
};
using DelayedLogistic = DelayedLogisticT<>;

constexpr auto delayed_logistic_step = [](auto* p) {
    // The new x needs both old values, and y must take the old x before it is overwritten;
    // otherwise the delay is lost. From 0.001, 0.001 and a = 2.27, x becomes 0.00226773 and y
    // stays 0.001.
    const auto nx = (p->a * p->x) * (1 - p->y);
    p->y = p->x;
    p->x = nx;
};

constexpr vt::OutletRow<DelayedLogistic> outlets[] = {
    {&DelayedLogistic::x_outlet, &DelayedLogistic::x, "(float) x"},
    {&DelayedLogistic::y_outlet, &DelayedLogistic::y, "(float) y"},
};
constexpr vt::Row<DelayedLogistic> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(DelayedLogistic, x), 0.001).at(0),
    vt::param(VT_VALUE(DelayedLogistic, y), 0.001).at(1),
    vt::param(VT_VALUE(DelayedLogistic, a), 2.27).at(2).slider(1.9, 2.3, 0.001).text("the growth"),
    vt::om_row(),
};
constexpr vt::Table<DelayedLogistic> table{"vt-delayed-logistic", outlets, rows,
                                           "bang, set, reset, x, y, a, om"};

}  // namespace

VT_MAIN(table, delayed_logistic_step)
