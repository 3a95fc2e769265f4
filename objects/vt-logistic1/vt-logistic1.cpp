// vt-logistic1: the quadratic map x <- lambda x - gamma x^2, a logistic map
// with its linear and quadratic coefficients set apart.
#include "../family/map1d.h"

namespace {

// A one-dimensional map with two separate coefficients, plugged into the shared map class by a
// descriptor of step, positions, defaults and texts. With gamma equal to lambda it is the plain
// logistic map.
struct Logistic1 {
    vt::Object ob;
    vt::Outlet* outlet;
    double lambda;
    double gamma;
    double x;
    double init_x;
    unsigned char om;
};

void logistic1_step(Logistic1* x) {
    const double linear = x->x * x->lambda;
    const double quadratic = (x->gamma * x->x) * x->x;
    x->x = linear - quadratic;
}

// Only x has an init copy; lambda and gamma have no stored start value for `reset` to return to.
constexpr vt::Position<Logistic1> positions[] = {
    {&Logistic1::x, &Logistic1::init_x},
    {&Logistic1::lambda, nullptr},
    {&Logistic1::gamma, nullptr},
};
// x, lambda, gamma: the first step gives 3.0303 - 2.0708, about 0.96.
constexpr double defaults[] = {0.777f, 3.9f, 3.43f};
constexpr family::Map1D<Logistic1> logistic1{"vt-logistic1",
                                             logistic1_step,
                                             positions,
                                             defaults,
                                             {family::map1d_inlet_text, family::logistic_outlet_texts}};
using Class = family::Map1DClass<Logistic1, logistic1>;

// Passed to define as a callback, because a message can be bound only once the class has been set
// up.
void gamma_message() {
    vt::addmess(vt::method<vt::value<&Logistic1::gamma, vt::bang<Class::bang>>>(), "gamma", vt::OPT_FLOAT);
}

}  // namespace

VT_EXPORT int main() {
    Class::define(gamma_message);
    return 0;
}
