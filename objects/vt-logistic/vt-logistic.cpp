// vt-logistic: the logistic map x <- lambda x (1 - x).
#include "../../frame/frame.h"

namespace {

struct Logistic {
    vt::Object ob;
    vt::Outlet* outlet;
    double lambda;
    double x;
    double init_x;
    unsigned char om;
};

vt::Class* logistic_class;

constexpr vt::Position<Logistic> positions[] = {
    {&Logistic::x, &Logistic::init_x},
    {&Logistic::lambda, nullptr},
};
constexpr double defaults[] = {0.777f, 3.9f};

constexpr const char* outlet_texts[] = {
    "(float) l o j i s t i c    e         c            h              o",
};
constexpr vt::HelpTexts help{vt::inlet_numbers, outlet_texts};

void logistic_bang(Logistic* x) {
    vt::outlet_float(x->outlet, x->x);
    x->x = (x->lambda * x->x) * (1 - x->x);
}

void logistic_set(Logistic* x, vt::Symbol*, short argc, vt::Atom* argv) {
    vt::apply_set<Logistic>(x, positions, argc, argv);
}

void logistic_reset(Logistic* x, vt::Symbol*, short, vt::Atom*) { vt::restore<Logistic>(x, positions); }

Logistic* logistic_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Logistic>(logistic_class);
    x->outlet = vt::floatout(&x->ob);
    vt::set_defaults<Logistic>(x, positions, defaults);
    x->om = 0;
    logistic_set(x, nullptr, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&logistic_class, vt::creator<logistic_new>(), nullptr, sizeof(Logistic), {vt::LIST});
    vt::addbang(vt::method<logistic_bang>());
    vt::addmess(vt::method<logistic_reset>(), "reset", vt::LIST);
    vt::addmess(vt::method<logistic_set>(), "set", vt::LIST);
    vt::addint(vt::method<vt::hundredths<&Logistic::lambda, logistic_bang>>());
    vt::addfloat(vt::method<vt::value<&Logistic::lambda, logistic_bang>>());
    vt::addmess(vt::method<vt::value<&Logistic::lambda, logistic_bang>>(), "lambda", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value_and_init<&Logistic::x, &Logistic::init_x, logistic_bang>>(), "seed",
                vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Logistic>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-logistic");
    return 0;
}
