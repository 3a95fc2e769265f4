// vt-fibonacci: Fibonacci numbers as wrapping 32-bit integers, computed on
// demand, from a table filled on request, or from a fixed table.
#include <bit>
#include <cinttypes>

#include "../../frame/frame.h"

namespace {

constexpr std::int32_t TABLE_SIZE = 256;

struct Fibonacci {
    vt::Object ob;
    std::int32_t value;
    std::int32_t table[TABLE_SIZE];
    unsigned char fire;
    unsigned char rep;
    vt::Outlet* outlet;
    std::int32_t fill;
};

// fib(0) to fib(45), then the entry that ends the table.
constexpr std::int32_t fixed_table[] = {
    1,         1,         2,         3,         5,          8,          13,         21,
    34,        55,        89,        144,       233,        377,        610,        987,
    1597,      2584,      4181,      6765,      10946,      17711,      28657,      46368,
    75025,     121393,    196418,    317811,    514229,     832040,     1346269,    2178309,
    3524578,   5702887,   9227465,   14930352,  24157817,   39088169,   63245986,   102334155,
    165580141, 267914296, 433494437, 701408733, 1134903170, 1836311903, -348850335,
};
constexpr std::int32_t FIXED_SIZE = sizeof fixed_table / sizeof fixed_table[0];
static_assert(FIXED_SIZE == 47);

// fib(k) = F(k + 1) for k >= 0, where F(0) = 0, F(1) = 1. Fast doubling over
// the bits of k + 1 keeps (F(m), F(m + 1)) modulo 2^32: F(2m) = F(m) (2 F(m + 1)
// - F(m)), F(2m + 1) = F(m)^2 + F(m + 1)^2, F(2m + 2) = F(m + 1) (2 F(m) + F(m + 1)).
// Each bit picks its pair by a mask, so the loop has no branch on k's bits.
std::int32_t fib(std::int32_t k) {
    if (k < 0) return k;
    const std::uint32_t n = static_cast<std::uint32_t>(k) + 1u;
    std::uint32_t a = 0, b = 1;
    for (int bit = std::bit_width(n); bit-- > 0;) {
        const std::uint32_t even = a * (2u * b - a);
        const std::uint32_t odd = a * a + b * b;
        const std::uint32_t next = b * (2u * a + b);
        const std::uint32_t set = 0u - ((n >> bit) & 1u);  // all ones when the bit is 1
        a = (even & ~set) | (odd & set);
        b = (odd & ~set) | (next & set);
    }
    return static_cast<std::int32_t>(a);
}

// True when k indexes a table of `size` entries; otherwise says so on the console.
bool in_range(const char* message, std::int32_t k, std::int32_t size) {
    if (k >= 0 && k < size) return true;
    vt::post("vt-fibonacci: %s %" PRId32 ": no such entry, the index runs from 0 to %" PRId32
             "; nothing done",
             message, k, size - 1);
    return false;
}

// Moves the mark by k, kept within 0..TABLE_SIZE, computing the entries it passes over upwards.
void fill_entries(Fibonacci* x, std::int32_t k) {
    const std::int64_t want = static_cast<std::int64_t>(x->fill) + k;
    const std::int32_t mark = static_cast<std::int32_t>(want < 0 ? 0 : want > TABLE_SIZE ? TABLE_SIZE : want);
    for (std::int32_t i = x->fill; i < mark; ++i) x->table[i] = fib(i);
    x->fill = mark;
}

void fibonacci_send(Fibonacci* x) {
    if (x->fire) vt::outlet_int(x->outlet, x->value);
}

void fibonacci_bang(Fibonacci* x) { vt::outlet_int(x->outlet, x->value); }

void fibonacci_int(Fibonacci* x, std::int32_t k) {
    x->value = fib(k);
    fibonacci_send(x);
}

void fibonacci_tavle(Fibonacci* x, std::int32_t k) {
    if (!in_range("tavle", k, TABLE_SIZE)) return;
    x->value = x->table[k];
    fibonacci_send(x);
}

void fibonacci_tst(Fibonacci* x, std::int32_t k) {
    if (!in_range("tst", k, FIXED_SIZE)) return;
    x->value = fixed_table[k];
    if (x->rep) vt::post("&fill is %07" PRIxPTR, reinterpret_cast<std::uintptr_t>(&fixed_table[k]));
    fibonacci_send(x);
}

void fibonacci_fill(Fibonacci* x, std::int32_t k) {
    fill_entries(x, k);
    if (x->rep) vt::post("fill is %ld", static_cast<long>(x->fill));
}

void fibonacci_free(Fibonacci* x) { vt::notify_free(&x->ob); }

// The first argument fills that many entries of the table.
void fibonacci_init(Fibonacci* x, std::int32_t a) {
    if (a != 0) fill_entries(x, a);
}

constexpr vt::OutletRow<Fibonacci> outlets[] = {
    {&Fibonacci::outlet, nullptr, "(int)fibo out", true},
};
constexpr vt::Row<Fibonacci> rows[] = {
    vt::int_inlet(fibonacci_int),
    vt::param(VT_FIELD(Fibonacci, fire), 1).with_code(vt::INT).quiet().text("whether a new number is sent"),
    vt::handler("tavle", fibonacci_tavle),
    vt::handler("tst", fibonacci_tst),
    vt::handler("fill", fibonacci_fill),
    vt::param(VT_FIELD(Fibonacci, rep), 0).with_code(vt::INT).quiet().text("whether fill and tst report"),
};
constexpr vt::Code creation[] = {vt::OPT_INT};
constexpr vt::Table<Fibonacci> table{.name = "vt-fibonacci",
                                     .outlets = outlets,
                                     .rows = rows,
                                     .inlet = "(int), tavle, bang",
                                     .creation = creation,
                                     .free = fibonacci_free,
                                     .inlet_index_zero_only = true};

}  // namespace

VT_MAIN(table, fibonacci_bang, fibonacci_init)
