// vt-collatz: Collatz sequences of 32-bit integers, plain or shortcut steps.
#include "../../frame/frame.h"

namespace {

// Each bang sends the current term plus an offset and then advances the term, so the outlet shows
// the value from before the step. An integer at the inlet seeds the term through the same step
// function. The offset shifts the output only and does not enter the sequence.
struct Collatz {
    vt::Object ob;
    vt::Outlet* outlet;
    std::int32_t n;
    std::int32_t offset;
    unsigned char mode;
    unsigned char om;
};

vt::Class* collatz_class;

constexpr const char* outlet_texts[] = {"(int)"};
constexpr vt::HelpTexts help{"bang, (int), offset", outlet_texts, false, true};

// Wrapping 32-bit arithmetic, done unsigned.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// An odd negative v leaves remainder -1, so testing against 0 sorts both signs. For odd v, 3v + 1
// stays even after wrapping, which makes the halving exact: 7 gives 22 in mode 0 and 11 in the
// other modes.
std::int32_t collatz_step(const Collatz* x, std::int32_t v) {
    if (v % 2 == 0) return v / 2;
    const std::int32_t t = wrap(3u * static_cast<std::uint32_t>(v) + 1u);
    if (x->mode == 0) return t;
    return static_cast<std::int32_t>(t * 0.5);
}

constexpr auto collatz_bang = [](Collatz* x, auto& out) {
    out(x->outlet, wrap(static_cast<std::uint32_t>(x->n) + static_cast<std::uint32_t>(x->offset)));
    x->n = collatz_step(x, x->n);
};

void collatz_int(Collatz* x, std::int32_t k) {
    // The lowest k wraps to the highest integer here. In mode 0, k = 8 steps from 7 and stores 22.
    x->n = collatz_step(x, wrap(static_cast<std::uint32_t>(k) - 1u));
    if (x->om) vt::bang<collatz_bang>(x);
}

Collatz* collatz_new(std::int32_t a, std::int32_t b) {
    auto* x = vt::new_record<Collatz>(collatz_class);
    x->outlet = vt::intout(&x->ob);
    x->mode = 0;
    x->om = 0;
    x->n = a != 0 ? a : 71;
    x->offset = b;
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&collatz_class, vt::creator<collatz_new>(), nullptr, sizeof(Collatz),
              {vt::OPT_INT, vt::OPT_INT});
    vt::add_bang<collatz_bang>();
    vt::addint(vt::method<collatz_int>());
    vt::addmess(vt::method<vt::value<&Collatz::offset, vt::bang<collatz_bang>>>(), "offset", vt::OPT_INT);
    vt::addmess(vt::method<vt::value<&Collatz::mode, vt::bang<collatz_bang>>>(), "mode", vt::OPT_INT);
    vt::addmess(vt::method<vt::om<Collatz>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-collatz");
    return 0;
}
