// The exact path of vt::math: floating-point numbers of N words of 32 bits,
// the argument reduction by 2/pi word by word, series for sin, cos and exp,
// and the rounding to a double (subnormals included) with its test. Slow
// (microseconds), and taken only when the fast path cannot decide.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "math_tables.h"

namespace vt::math::detail {

inline std::uint64_t bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}
inline double from_bits(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// v 2^s, exact whenever the result is representable (or overflows): the
// steps never pass through a value that rounds.
inline double scale2(double v, int s) {
    while (s > 1000) {
        v *= 0x1p1000;
        s -= 1000;
    }
    while (s < -1000) {
        v *= 0x1p-1000;
        s += 1000;
    }
    if (s >= -1022) return v * from_bits(std::uint64_t(1023 + s) << 52);
    return v * 0x1p-1000 * from_bits(std::uint64_t(1023 + s + 1000) << 52);
}

// x 2/pi modulo 4 for a finite x >= 1: returns the integer part (0 to 3) and
// writes k words of the fraction, most significant first, short of the
// true value by less than 2^(1 - 32 k).
inline int reduce_words(double x, std::uint32_t* frac, int k) {
    const std::uint64_t b = bits(x);
    const std::uint64_t m = (b & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int e = int(b >> 52) - 1075;  // x = m 2^e
    // Words before j0 add multiples of 4; those past j1 less than 2^(-32 k - 10).
    const int j0 = e >= 34 ? (e - 34) / 32 + 1 : 0;
    const int j1 = (e + 32 * k + 32 + 63) / 32;
    const int len = j1 - j0 + 1;
    std::uint32_t p[64] = {};  // little-endian: p[t] has weight 2^(32 t)
    const std::uint64_t part[2] = {m & 0xffffffffu, m >> 32};
    for (int pass = 0; pass < 2; ++pass) {
        std::uint64_t carry = 0;
        for (int t = 0; t < len; ++t) {
            const std::uint64_t v = part[pass] * table::two_over_pi[j1 - t] + p[t + pass] + carry;
            p[t + pass] = std::uint32_t(v);
            carry = v >> 32;
        }
        for (int t = len + pass; carry != 0 && t < len + 2; ++t) {
            const std::uint64_t v = p[t] + carry;
            p[t] = std::uint32_t(v);
            carry = v >> 32;
        }
    }
    const int s = 32 * j1 + 32 - e;  // bit s of p has weight 1
    auto word = [&](int pos) {
        const int w = pos >> 5, sh = pos & 31;
        return sh == 0 ? p[w] : (p[w] >> sh) | (p[w + 1] << (32 - sh));
    };
    for (int i = 0; i < k; ++i) frac[i] = word(s - 32 * (i + 1));
    return int(word(s) & 3);
}

// A floating-point number of N words: (-1)^neg 0.m 2^exp, m[0] the most
// significant word, its top bit set unless the number is 0. Every operation
// truncates, losing less than 2^(1 - 32 N) of its result.
template <int N>
struct Mp {
    bool neg = false;
    int exp = 0;
    std::uint32_t m[N] = {};
    bool zero() const { return m[0] == 0; }
};

// Shifts w (n words) left until its top bit is set; returns the shift.
inline int normalize_words(std::uint32_t* w, int n) {
    int words = 0;
    while (words < n && w[words] == 0) ++words;
    if (words == n) return 0;
    if (words > 0) {
        for (int i = 0; i < n; ++i) w[i] = i + words < n ? w[i + words] : 0;
    }
    const int sh = std::countl_zero(w[0]);
    if (sh > 0) {
        for (int i = 0; i < n; ++i) w[i] = (w[i] << sh) | (i + 1 < n ? w[i + 1] >> (32 - sh) : 0);
    }
    return 32 * words + sh;
}

template <int N>
Mp<N> mp_words(const std::uint32_t* w, int exp, bool neg = false) {
    Mp<N> r;
    for (int i = 0; i < N; ++i) r.m[i] = w[i];
    r.exp = exp;
    r.neg = neg;
    return r;
}

template <int N>
Mp<N> mp_double(double d) {
    Mp<N> r;
    const std::uint64_t b = bits(d);
    r.neg = (b >> 63) != 0;
    std::uint64_t mant = b & ((std::uint64_t(1) << 52) - 1);
    const int be = int((b >> 52) & 0x7ff);
    if (be == 0 && mant == 0) return r;
    int e = be == 0 ? -1074 : be - 1075;  // |d| = mant 2^e
    if (be != 0) mant |= std::uint64_t(1) << 52;
    std::uint32_t w[2] = {std::uint32_t(mant >> 32), std::uint32_t(mant)};
    const int sh = normalize_words(w, 2);
    r.m[0] = w[0];
    if (N > 1) r.m[1] = w[1];
    r.exp = e + 64 - sh;
    return r;
}

// A double near a (truncated), for starting values.
template <int N>
double mp_approx(const Mp<N>& a) {
    if (a.zero()) return 0;
    const double v = (double(a.m[0]) * 0x1p-32 + (N > 1 ? double(a.m[1]) * 0x1p-64 : 0.0));
    return scale2(a.neg ? -v : v, a.exp);
}

template <int N>
int cmp_mag(const Mp<N>& a, const Mp<N>& b) {
    if (a.zero() || b.zero()) return int(!a.zero()) - int(!b.zero());
    if (a.exp != b.exp) return a.exp < b.exp ? -1 : 1;
    for (int i = 0; i < N; ++i) {
        if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
    }
    return 0;
}

template <int N>
Mp<N> add(const Mp<N>& a, const Mp<N>& b) {
    if (b.zero()) return a;
    if (a.zero()) return b;
    const bool swap = cmp_mag(a, b) < 0;
    const Mp<N>& x = swap ? b : a;
    const Mp<N>& y = swap ? a : b;
    const int d = x.exp - y.exp;
    // One guard word below the N words.
    std::uint32_t ys[N + 1] = {};
    const int ws = d / 32, bs = d % 32;
    if (ws > N) return x;
    for (int i = ws; i < N + 1; ++i) {
        const int src = i - ws;
        std::uint32_t v = src < N ? (bs == 0 ? y.m[src] : y.m[src] >> bs) : 0;
        if (bs != 0 && src >= 1 && src - 1 < N) v |= y.m[src - 1] << (32 - bs);
        ys[i] = v;
    }
    Mp<N> r;
    r.neg = x.neg;
    r.exp = x.exp;
    std::uint32_t w[N + 2];  // w[0] takes a carry
    w[0] = 0;
    if (x.neg == y.neg) {
        std::uint64_t carry = 0;
        for (int i = N; i >= 0; --i) {
            const std::uint64_t v = std::uint64_t(i < N ? x.m[i] : 0) + ys[i] + carry;
            w[i + 1] = std::uint32_t(v);
            carry = v >> 32;
        }
        w[0] = std::uint32_t(carry);
    } else {
        std::int64_t borrow = 0;
        for (int i = N; i >= 0; --i) {
            std::int64_t v = std::int64_t(i < N ? x.m[i] : 0) - ys[i] - borrow;
            borrow = v < 0;
            if (v < 0) v += std::int64_t(1) << 32;
            w[i + 1] = std::uint32_t(v);
        }
    }
    const int sh = normalize_words(w, N + 2);
    if (w[0] == 0) return Mp<N>{};
    r.exp = x.exp + 32 - sh;
    for (int i = 0; i < N; ++i) r.m[i] = w[i];
    return r;
}

template <int N>
Mp<N> neg(Mp<N> a) {
    a.neg = !a.neg;
    return a;
}

template <int N>
Mp<N> sub(const Mp<N>& a, const Mp<N>& b) {
    return add(a, neg(b));
}

template <int N>
Mp<N> mul(const Mp<N>& a, const Mp<N>& b) {
    if (a.zero() || b.zero()) return Mp<N>{};
    std::uint32_t t[2 * N] = {};  // t[k] has weight 2^(-32 (k + 1))
    for (int i = N - 1; i >= 0; --i) {
        std::uint64_t carry = 0;
        for (int j = N - 1; j >= 0; --j) {
            const std::uint64_t v = std::uint64_t(a.m[i]) * b.m[j] + t[i + j + 1] + carry;
            t[i + j + 1] = std::uint32_t(v);
            carry = v >> 32;
        }
        t[i] = std::uint32_t(carry);
    }
    Mp<N> r;
    r.neg = a.neg != b.neg;
    const int sh = normalize_words(t, 2 * N);
    r.exp = a.exp + b.exp - sh;
    for (int i = 0; i < N; ++i) r.m[i] = t[i];
    return r;
}

template <int N>
Mp<N> mul_u32(const Mp<N>& a, std::uint32_t k) {
    if (a.zero() || k == 0) return Mp<N>{};
    std::uint32_t t[N + 1];
    std::uint64_t carry = 0;
    for (int i = N - 1; i >= 0; --i) {
        const std::uint64_t v = std::uint64_t(a.m[i]) * k + carry;
        t[i + 1] = std::uint32_t(v);
        carry = v >> 32;
    }
    t[0] = std::uint32_t(carry);
    Mp<N> r;
    r.neg = a.neg;
    const int sh = normalize_words(t, N + 1);
    r.exp = a.exp + 32 - sh;
    for (int i = 0; i < N; ++i) r.m[i] = t[i];
    return r;
}

template <int N>
Mp<N> div_u32(const Mp<N>& a, std::uint32_t k) {
    if (a.zero()) return a;
    std::uint32_t q[N + 2];
    std::uint64_t rem = 0;
    for (int i = 0; i < N + 2; ++i) {
        const std::uint64_t cur = (rem << 32) | (i < N ? a.m[i] : 0);
        q[i] = std::uint32_t(cur / k);
        rem = cur % k;
    }
    Mp<N> r;
    r.neg = a.neg;
    const int sh = normalize_words(q, N + 2);
    r.exp = a.exp - sh;
    for (int i = 0; i < N; ++i) r.m[i] = q[i];
    return r;
}

template <int N>
Mp<N> ldexp(Mp<N> a, int s) {
    if (!a.zero()) a.exp += s;
    return a;
}

template <int N>
Mp<N> mp_one() {
    Mp<N> r;
    r.m[0] = 0x80000000u;
    r.exp = 1;
    return r;
}

// 1/b by Newton's iteration from the double 1/b: each step doubles the bits.
template <int N>
Mp<N> recip(const Mp<N>& b) {
    Mp<N> t = mp_double<N>(1 / mp_approx(b));
    const Mp<N> one = mp_one<N>();
    for (int good = 50; good < 32 * N + 8; good *= 2) t = add(t, mul(t, sub(one, mul(b, t))));
    return t;
}

// 1/k! for k < 200 (enough for every series here at 1024 bits), built once.
template <int N>
const Mp<N>* inverse_factorials() {
    static const struct Table {
        Mp<N> v[200];
        Table() {
            v[0] = mp_one<N>();
            for (std::uint32_t k = 1; k < 200; ++k) v[k] = div_u32(v[k - 1], k);
        }
    } table;
    return table.v;
}

// Below 2^-(32 N + 8) of the sum, a series stops.
template <int N>
bool negligible(const Mp<N>& term, const Mp<N>& sum) {
    return term.zero() || term.exp < sum.exp - 32 * N - 8;
}

// sum + the sum of r^k/k! from k = first (1 or 2), |r| < 1: the powers of r
// times the table.
template <int N>
Mp<N> exp_terms(const Mp<N>& r, int first, Mp<N> sum) {
    const Mp<N>* f = inverse_factorials<N>();
    Mp<N> power = r;
    for (int k = first;; ++k) {
        if (k > 1) power = mul(power, r);
        const Mp<N> term = mul(power, f[k]);
        if (negligible(term, sum)) return sum;
        sum = add(sum, term);
    }
}

// exp(r), |r| < 1, by its series.
template <int N>
Mp<N> exp_series(const Mp<N>& r) {
    return exp_terms(r, 1, mp_one<N>());
}

// exp(y) - 1 by its series, 0 < y < 1: no cancellation.
template <int N>
Mp<N> expm1_series(const Mp<N>& y) {
    return exp_terms(y, 2, y);
}

// exp(y) for |y| < 1100: y less k ln 2, whose error is below 2^(11 - 32 N),
// and the series. Its relative error is below 2^(28 - 32 N).
template <int N>
Mp<N> exp_mp(const Mp<N>& y) {
    const double kd = (mp_approx(y) * 0x1.71547652b82fep0 + 0x1.8p52) - 0x1.8p52;
    const int k = int(kd);
    const Mp<N> ln2 = mp_words<N>(table::ln2, 0, k < 0);
    const Mp<N> r = sub(y, mul_u32(ln2, std::uint32_t(k < 0 ? -k : k)));
    return ldexp(exp_series(r), k);
}

// sin r or cos r, |r| <= pi/4 (a little more), by their series; relative
// error below 2^(12 - 32 N).
template <int N>
Mp<N> sin_series(const Mp<N>& r, bool cosine) {
    const Mp<N>* f = inverse_factorials<N>();
    const Mp<N> r2 = neg(mul(r, r));
    Mp<N> power = cosine ? mp_one<N>() : r;  // (-1)^k r^(2k), or r^(2k+1)
    Mp<N> sum = power;
    for (int k = cosine ? 2 : 3;; k += 2) {
        power = mul(power, r2);
        const Mp<N> term = mul(power, f[k]);
        if (negligible(term, sum)) return sum;
        sum = add(sum, term);
    }
}

// Rounds a to the nearest double, subnormals included, when a's relative
// error below 2^-good cannot change that; false when it can.
template <int N>
bool round_mp(const Mp<N>& a, int good, double& out) {
    if (a.zero()) {
        out = 0;
        return true;
    }
    auto bit = [&](int i) { return (a.m[i >> 5] >> (31 - (i & 31))) & 1; };
    // a is in [2^(exp-1), 2^exp): p bits reach the last place of a double.
    int p = a.exp - 1 >= -1022 ? 53 : a.exp + 1074;
    double mag;
    if (p < 0) {
        // Below 2^-1075, the point half way to the least subnormal: 0, unless
        // a lies within its error of 2^-1075 (p = -1 and its top bits all ones).
        if (p == -1) {
            for (int i = 0; i < 64 && a.m[i >> 5] >> (31 - (i & 31)) & 1; ++i) {
                if (i == 63) return false;
            }
        }
        mag = 0;
    } else {
        // The bits past p decide: bit p is the half; the bits after it, to
        // where the error reaches, must not all equal its complement.
        const int last = good - 2 < 32 * N - 1 ? good - 2 : 32 * N - 1;
        if (last < p + 1) return false;
        const unsigned half = p < 32 * N ? bit(p) : 0;
        bool differs = false;
        for (int i = p + 1; i <= last && !differs; ++i) differs = bit(i) != (half ^ 1u);
        if (!differs) return false;
        std::uint64_t top = 0;
        for (int i = 0; i < p; ++i) top = (top << 1) | bit(i);
        top += half;
        mag = scale2(double(top), a.exp - p);
    }
    out = a.neg ? -mag : mag;
    return true;
}

// sin, cos or tan (which: 0, 1, 2) of a finite x with |x| >= 2^-27, with
// N words: false when the result is too close to a rounding boundary.
template <int N>
bool trig_mp(double x, int which, double& out) {
    const double ax = x < 0 ? -x : x;
    Mp<N> r;
    int q = 0, good;
    if (ax < 0x1.921fb54442d18p-1) {
        r = mp_double<N>(ax);
        good = 32 * N;
    } else {
        constexpr int K = N + 4;
        std::uint32_t f[K];
        q = reduce_words(ax, f, K);
        const bool negative = f[0] >> 31;
        if (negative) {  // f - 1: the fraction's two's complement
            q = (q + 1) & 3;
            std::uint64_t borrow = 0;
            for (int i = K - 1; i >= 0; --i) {
                const std::uint64_t v = std::uint64_t(0) - f[i] - borrow;
                f[i] = std::uint32_t(v);
                borrow = (v >> 32) != 0;
            }
        }
        const int lz = normalize_words(f, K);
        if (32 * K - lz < 32 * N + 8) return false;
        r = ldexp(mul(mp_words<N>(f, 0, negative), mp_words<N>(table::pi_over_4, 1)), -lz);
        good = 32 * K - 3 - lz < 32 * N ? 32 * K - 3 - lz : 32 * N;
    }
    Mp<N> v;
    if (which == 2) {
        const Mp<N> s = sin_series(r, false), c = sin_series(r, true);
        v = (q & 1) ? neg(mul(c, recip(s))) : mul(s, recip(c));
    } else {
        // sin x: sin r, cos r, -sin r, -cos r by the quadrant; cos x one on.
        const int quadrant = (q + which) & 3;
        v = sin_series(r, quadrant & 1);
        if (quadrant >= 2) v = neg(v);
    }
    if (x < 0 && which != 1) v = neg(v);
    return round_mp(v, good - 20, out);
}

template <int N>
bool exp_mp_round(double x, double& out) {
    return round_mp(exp_mp(mp_double<N>(x)), 32 * N - 30, out);
}

// log x = y0 + log(1 + t), t = x exp(-y0) - 1, from y0 within 2^-30 of it.
template <int N>
bool log_mp(double x, double y0, double y0_lo, double& out) {
    const Mp<N> y = add(mp_double<N>(y0), mp_double<N>(y0_lo));
    const Mp<N> t = sub(mul(mp_double<N>(x), exp_mp(neg(y))), mp_one<N>());
    // log(1 + t) = t - t^2/2 + t^3/3 - ...
    const Mp<N> mt = neg(t);
    Mp<N> sum = t, power = t;
    for (std::uint32_t k = 2; !t.zero(); ++k) {
        power = mul(power, mt);
        const Mp<N> term = div_u32(power, k);
        if (negligible(term, sum)) break;
        sum = add(sum, term);
    }
    // Its error is below 2^(30 - 32 N) max(1, |log x|).
    const Mp<N> v = add(y, sum);
    const int good = 32 * N - 31 + (v.exp < 1 ? v.exp - 1 : 0);
    return round_mp(v, good, out);
}

// tanh x = (e^2x - 1) / (e^2x + 1), 2^-27 <= |x| < 20.
template <int N>
bool tanh_mp(double x, double& out) {
    const Mp<N> y = mp_double<N>(x < 0 ? -2 * x : 2 * x);
    const Mp<N> n = y.exp <= 0 ? expm1_series(y) : sub(exp_mp(y), mp_one<N>());
    Mp<N> t = mul(n, recip(add(n, ldexp(mp_one<N>(), 1))));
    if (x < 0) t = neg(t);
    return round_mp(t, 32 * N - 36, out);
}

// Ziv's loop: 128 bits, then 256, 512 and 1024, whose rounding stands.
template <class F>
double ziv(F f) {
    double out = 0;
    if (f.template operator()<4>(out)) return out;
    if (f.template operator()<8>(out)) return out;
    if (f.template operator()<16>(out)) return out;
    f.template operator()<32>(out);
    return out;
}

}  // namespace vt::math::detail
