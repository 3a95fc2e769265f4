// vt-collatz: Collatz sequences of 32-bit integers, plain or shortcut steps.
#include "../../frame/frame.h"

namespace {

// Walks a Collatz sequence: each bang sends the current term plus an offset, then advances the
// term, so n holds the next term to send. An int loads a new term through the same step and bangs
// at once when om is nonzero. The offset shifts only what is sent and never enters the sequence.
struct Collatz {
    vt::Object ob;
    vt::Outlet* outlet;
    std::int32_t n;
    std::int32_t offset;
    unsigned char mode;
    unsigned char om;
};

// Wrapping 32-bit arithmetic, done unsigned.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// An odd v gives 3v + 1 modulo 2^32: 7 gives 22, or 11 with a nonzero mode, and 715827883 wraps to
// -2147483646. Negative odd values take this path too, since their remainder is -1, not 0.
std::int32_t collatz_step(const Collatz* x, std::int32_t v) {
    if (v % 2 == 0) return v / 2;
    const std::int32_t t = wrap(3u * static_cast<std::uint32_t>(v) + 1u);
    if (x->mode == 0) return t;
    // Tripling an odd v and adding 1 is even, and wrapping keeps that, so the half is exact.
    return static_cast<std::int32_t>(t * 0.5);
}

constexpr auto collatz_bang = [](Collatz* x, auto& out) {
    out(x->outlet, wrap(static_cast<std::uint32_t>(x->n) + static_cast<std::uint32_t>(x->offset)));
    x->n = collatz_step(x, x->n);
};

// With mode 0, k = 8 steps 7 to 22; the bang then sends 22 plus the offset and leaves 11.
void collatz_int(Collatz* x, std::int32_t k) {
    x->n = collatz_step(x, wrap(static_cast<std::uint32_t>(k) - 1u));
    if (x->om) vt::bang<collatz_bang>(x);
}

// n: the first argument, 71 for none or 0; offset: the second.
void collatz_init(Collatz* x, std::int32_t a, std::int32_t b) {
    x->n = a != 0 ? a : 71;
    x->offset = b;
}

constexpr vt::OutletRow<Collatz> outlets[] = {
    {&Collatz::outlet, nullptr, "(int)", true},
};
constexpr vt::Row<Collatz> rows[] = {
    vt::int_inlet(collatz_int),
    vt::param(VT_FIELD(Collatz, offset), 0).slider(-100, 100, 1).text("added to each number sent"),
    vt::param(VT_FIELD(Collatz, mode), 0).slider(0, 1, 1).text("0 plain steps, any other the shortcut"),
    vt::om_row(),
};
constexpr vt::Code creation[] = {vt::OPT_INT, vt::OPT_INT};
constexpr vt::Table<Collatz> table{.name = "vt-collatz",
                                   .outlets = outlets,
                                   .rows = rows,
                                   .inlet = "bang, (int), offset",
                                   .creation = creation,
                                   .one_outlet_text = true};

}  // namespace

VT_MAIN(table, collatz_bang, collatz_init)
