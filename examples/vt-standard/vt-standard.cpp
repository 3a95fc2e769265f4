// vt-standard: the standard map on the torus,
//   p <- p + k sin(theta), theta <- theta + p (the new p), both modulo 2 pi,
// built outside the vt tree against an installed vt.
#include <vt/frame.h>

#include <cmath>

namespace {

// theta, p and k are the running state; each init_ field is paired with one of them in positions.
struct Standard {
    vt::Object ob;
    vt::Outlet* theta_outlet;
    vt::Outlet* p_outlet;
    double theta, p, k;
    double init_theta, init_p, init_k;
    unsigned char om;
};

vt::Class* standard_class;

constexpr double two_pi = 6.283185307179586;

// x modulo 2 pi, in [0, 2 pi).
double wrap(double x) {
    // fmod keeps the sign of x, so a negative remainder moves up one turn: -1 becomes 5.2832,
    // while 7 gives 0.7168.
    double r = std::fmod(x, two_pi);
    if (r < 0) r += two_pi;
    return r;
}

// The order is that of the list arguments: theta, p, k. defaults must follow it entry by entry.
constexpr vt::Position<Standard> positions[] = {
    {&Standard::theta, &Standard::init_theta},
    {&Standard::p, &Standard::init_p},
    {&Standard::k, &Standard::init_k},
};
constexpr double defaults[] = {0.5, 0.25, 0.9716354};

constexpr auto standard_bang = [](Standard* x, auto& out) {
    // The state goes out before the step, so the first bang sends the starting values. From the
    // defaults that is p 0.25, theta 0.5; the next sends 0.7158 and 1.2158.
    out(x->p_outlet, x->p);
    out(x->theta_outlet, x->theta);
    x->p = wrap(x->p + x->k * std::sin(x->theta));
    x->theta = wrap(x->theta + x->p);
};

Standard* standard_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Standard>(standard_class);
    // Outlets are made from right to left, so theta, made last, is the leftmost.
    x->p_outlet = vt::floatout(&x->ob);
    x->theta_outlet = vt::floatout(&x->ob);
    // Defaults come first, so that arguments left out keep them.
    vt::set_defaults<Standard>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Standard>(x, positions, argc, argv);
    return x;
}

constexpr const char* outlet_texts[] = {"(float) theta", "(float) p"};
constexpr vt::HelpTexts help{"bang, set, reset, k, theta, p, om", outlet_texts};

}  // namespace

VT_EXPORT int main() {
    // setup goes first: the registrations below name no class.
    vt::setup(&standard_class, vt::creator<standard_new>(), nullptr, sizeof(Standard), {vt::LIST});
    vt::add_bang<standard_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Standard::k, vt::bang<standard_bang>>>(), "k", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Standard::theta, vt::bang<standard_bang>>>(), "theta", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Standard::p, vt::bang<standard_bang>>>(), "p", vt::FLOAT);
    vt::addmess(vt::method<vt::om<Standard>>(), "om", vt::INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-standard");
    return 0;
}
