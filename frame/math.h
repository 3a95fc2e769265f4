// vt::math: sin, cos, tan, exp, tanh and log of a double, correctly rounded
// to nearest for every input, and the same bits on every machine and
// compiler: IEEE double arithmetic only (no fused multiply-add, no long
// double), built with -ffp-contract=off.
//
// Each function reduces its argument exactly, evaluates in double-double
// with a bound on its error and rounds when that bound cannot change the
// result (Ziv's test); the rare rest goes to the exact path of math_mp.h.
// The four-lane forms (sin4, ...) give the same bits as the scalar ones.
#pragma once

#include <cstdint>

#include "math_mp.h"
#include "math_tables.h"

namespace vt::math {

namespace detail {

// ---- exact sums and products (Dekker, Knuth) ------------------------------

struct DD {
    double hi, lo;
};

// a + b exactly, |a| >= |b| (or a == 0).
inline DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a b exactly, by Veltkamp's splitting (|a|, |b| < 2^995).
inline DD two_prod(double a, double b) {
    const double p = a * b;
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Ziv's test: the nearest double to hi + lo when every value within err of
// it rounds the same way.
inline bool round_test(double hi, double lo, double err, double& out) {
    const double a = hi + (lo - err), b = hi + (lo + err);
    out = a;
    return a == b;
}

constexpr std::uint64_t kAbs = 0x7fffffffffffffffu;
constexpr std::uint64_t kInf = 0x7ff0000000000000u;

// ---- sin, cos, tan ------------------------------------------------------

// |x| reduced by pi/2: |x| = q pi/2 + (hi + lo), |hi + lo| <= pi/4 (a
// little more), within err.
struct Reduced {
    double hi, lo, err;
    int q;
};

constexpr double kPi4 = 0x1.921fb54442d18p-1;

// Payne and Hanek's reduction with four words of 2/pi's product (r within
// 2^-118 absolute): false when |r| < 2^-64, for the exact path.
inline bool reduce_large(double ax, Reduced& r) {
    std::uint32_t f[4];
    int q = reduce_words(ax, f, 4);
    std::uint64_t hi = (std::uint64_t(f[0]) << 32) | f[1], lo = (std::uint64_t(f[2]) << 32) | f[3];
    const bool negative = hi >> 63;
    if (negative) {  // 1 - f
        q = (q + 1) & 3;
        lo = ~lo + 1;
        hi = ~hi + (lo == 0);
    }
    if (hi == 0) return false;
    const int lz = std::countl_zero(hi);
    if (lz > 0) {
        hi = (hi << lz) | (lo >> (64 - lz));
        lo <<= lz;
    }
    // |f| = (hi 2^64 + lo) 2^(-128 - lz), as a double-double.
    const double scale = from_bits(std::uint64_t(1023 - 53 - lz) << 52);
    const double fh = double(hi >> 11) * scale;
    const double fl = double((hi << 53) | (lo >> 11)) * scale * 0x1p-64;
    const DD p = two_prod(fh, table::pio2_hi);
    const DD s = fast_two_sum(p.hi, p.lo + (fh * table::pio2_lo + fl * table::pio2_hi));
    r.hi = negative ? -s.hi : s.hi;
    r.lo = negative ? -s.lo : s.lo;
    r.err = 0x1p-118 + s.hi * 0x1p-100;
    r.q = q;
    return true;
}

// Cody and Waite's reduction for 2^-27 <= |x| < 2^19 (k < 2^19, so that
// k pio2_1 and k pio2_2 are exact); Payne and Hanek's past it.
inline bool reduce(double ax, Reduced& r) {
    if (ax < kPi4) {
        r = {ax, 0, 0, 0};
        return true;
    }
    if (ax >= 0x1p19) return reduce_large(ax, r);
    const double kd = (ax * table::two_over_pi_d + 0x1.8p52) - 0x1.8p52;
    const double t1 = ax - kd * table::pio2_1;  // exact
    const DD t2 = two_sum(t1, -(kd * table::pio2_2));
    const DD s = two_sum(t2.hi, t2.lo - kd * table::pio2_3);
    r = {s.hi, s.lo, 0x1p-96, int(kd) & 3};
    return true;
}

// sin a and cos a for 0 <= a = ah + al <= pi/4 + 2^-40: a = j/64 + d with
// |d| <= 1/128, the table's sin and cos of j/64 and series in d. Relative
// error below 2^-66 each.
struct SinCosParts {
    DD s0, c0;
    double dh, dl, cm1, sm;  // d, cos d - 1, sin d - d
};

inline SinCosParts sincos_parts(double ah, double al) {
    const int j = int(ah * 64 + 0.5);
    const double* t = table::sincos_64[j];
    const double dh = ah - j * 0x1p-6;  // exact
    const double d2 = dh * dh;
    const double ps = -0x1.5555555555555p-3 + d2 * (0x1.1111111111111p-7 + d2 * (-0x1.a01a01a01a01ap-13 + d2 * 0x1.71de3a556c734p-19));
    const double pc = d2 * (0x1.5555555555555p-5 + d2 * (-0x1.6c16c16c16c17p-10 + d2 * 0x1.a01a01a01a01ap-16));
    return {{t[0], t[1]}, {t[2], t[3]}, dh, al, (pc * d2 - dh * al) - 0.5 * d2, dh * d2 * ps};
}

// sin a = s0 + s0 (cos d - 1) + c0 sin d.
inline DD sin_kernel(const SinCosParts& p) {
    const DD m = two_prod(p.c0.hi, p.dh);
    const DD u = two_sum(p.s0.hi, m.hi);
    const double tail = u.lo + m.lo + p.s0.lo + p.s0.hi * p.cm1 + p.c0.hi * (p.dl + p.sm) + p.c0.lo * p.dh;
    return fast_two_sum(u.hi, tail);
}

// cos a = c0 + c0 (cos d - 1) - s0 sin d.
inline DD cos_kernel(const SinCosParts& p) {
    const DD m = two_prod(p.s0.hi, p.dh);
    const DD u = fast_two_sum(p.c0.hi, -m.hi);
    const double tail = u.lo - m.lo + p.c0.lo + p.c0.hi * p.cm1 - p.s0.hi * (p.dl + p.sm) - p.s0.lo * p.dh;
    return fast_two_sum(u.hi, tail);
}

// The fast path of sin (which 0) and cos (1): hi + lo within err, or false
// for the exact path. For finite x with |x| >= 2^-27.
inline bool sincos_fast(double x, int which, double& hi, double& lo, double& err) {
    Reduced r;
    if (!reduce(from_bits(bits(x) & kAbs), r)) return false;
    const bool rneg = r.hi < 0;
    const SinCosParts p = sincos_parts(rneg ? -r.hi : r.hi, rneg ? -r.lo : r.lo);
    const int quadrant = (r.q + which) & 3;
    const DD v = (quadrant & 1) ? cos_kernel(p) : sin_kernel(p);
    // sin x: sin r, cos r, -sin r, -cos r by the quadrant (cos x one on);
    // sin r has the sign of r, and sin x that of x.
    bool negative = quadrant >= 2;
    if (!(quadrant & 1) && rneg) negative = !negative;
    if (which == 0 && x < 0) negative = !negative;
    hi = negative ? -v.hi : v.hi;
    lo = negative ? -v.lo : v.lo;
    err = v.hi * 0x1p-65 + 2 * r.err;
    return true;
}

// tan: sin r / cos r, or -cos r / sin r in the odd quadrants.
inline bool tan_fast(double x, double& hi, double& lo, double& err) {
    Reduced r;
    if (!reduce(from_bits(bits(x) & kAbs), r)) return false;
    const bool rneg = r.hi < 0;
    const SinCosParts p = sincos_parts(rneg ? -r.hi : r.hi, rneg ? -r.lo : r.lo);
    const DD s = sin_kernel(p), c = cos_kernel(p);
    const bool odd = r.q & 1;
    const DD n = odd ? c : s, d = odd ? s : c;
    const double q1 = n.hi / d.hi;
    const DD m = two_prod(q1, d.hi);
    const double q2 = (((n.hi - m.hi) - m.lo) + (n.lo - q1 * d.lo)) / d.hi;
    const DD v = fast_two_sum(q1, q2);
    const bool negative = (odd != rneg) != (x < 0);
    hi = negative ? -v.hi : v.hi;
    lo = negative ? -v.lo : v.lo;
    err = v.hi * 0x1p-64 + r.err * (3 + v.hi * v.hi);
    return true;
}

template <int Which>
double trig_slow(double x) {
    return ziv([x]<int N>(double& out) { return trig_mp<N>(x, Which, out); });
}

// ---- exp, tanh ----------------------------------------------------------

// x = (128 e + j) ln2/128 + r, |r| <= ln2/256 (a little more), r = rh + rl.
struct ExpReduced {
    double rh, rl;
    int e, j;
};

inline ExpReduced exp_reduce(double x) {
    const double kd = (x * table::inv_ln2_128 + 0x1.8p52) - 0x1.8p52;
    const double r1 = x - kd * table::ln2_128_1;  // exact
    const DD r = two_sum(r1, -(kd * table::ln2_128_2));
    const int k = int(kd);
    return {r.hi, r.lo - kd * table::ln2_128_3, k >> 7, k & 127};
}

// exp x = 2^e (hi + lo), relative error below 2^-68, 1 <= hi < 2 (a little
// less or more).
inline DD exp_core(const ExpReduced& r) {
    const double* t = table::exp2_128[r.j];
    const double q = r.rh * r.rh *
                     (0.5 + r.rh * (0x1.5555555555555p-3 +
                                    r.rh * (0x1.5555555555555p-5 + r.rh * (0x1.1111111111111p-7 + r.rh * 0x1.6c16c16c16c17p-10))));
    const double plo = r.rl + (q + r.rl * r.rh);
    const DD m = two_prod(t[0], r.rh);
    const DD u = fast_two_sum(t[0], m.hi);
    return fast_two_sum(u.hi, u.lo + m.lo + t[0] * plo + t[1] * (1 + (r.rh + plo)));
}

inline double exp_slow(double x) {
    return ziv([x]<int N>(double& out) { return exp_mp_round<N>(x, out); });
}

// Beyond the common range: overflow, underflow, subnormal results, and
// infinities and NaN.
inline double exp_edge(double x) {
    if (!(x == x)) return x + x;
    if (x > 709.8) return from_bits(kInf);
    if (x < -745.2) return 0;
    const ExpReduced r = exp_reduce(x);
    DD v = exp_core(r);
    int e = r.e;
    if (v.hi < 1) {
        v = {v.hi * 2, v.lo * 2};
        --e;
    } else if (v.hi >= 2) {
        v = {v.hi * 0.5, v.lo * 0.5};
        ++e;
    }
    const double err = v.hi * 0x1p-67;
    double out;
    if (e >= -1022) {
        if (round_test(v.hi, v.lo, err, out)) return scale2(out, e);
    } else {
        // A subnormal result: rounded on the grid of A + v, A = 2^(-1022 - e)
        // (2^-1074 scaled by 2^-e), then A taken away again, exactly.
        const double a = from_bits(std::uint64_t(1023 - 1022 - e) << 52);
        // s.lo + v.lo rounds by up to 2^-53 of itself, far more than err.
        const DD s = two_sum(a, v.hi);
        const double lo = s.lo + v.lo;
        if (round_test(s.hi, lo, err + from_bits(bits(lo) & kAbs) * 0x1p-51, out)) return scale2(out - a, e);
    }
    return exp_slow(x);
}

// The fast path of exp for 2^-54 <= |x| < 708: 2^e (hi + lo) within err 2^e.
inline bool exp_fast(double x, double& hi, double& lo, double& err, int& e) {
    const ExpReduced r = exp_reduce(x);
    const DD v = exp_core(r);
    hi = v.hi;
    lo = v.lo;
    err = v.hi * 0x1p-67;
    e = r.e;
    return true;
}

// tanh for 2^-27 <= |x| < 19.1: n = e^2|x| - 1 with p = e^r - 1 to 2^-78,
// then n / (n + 2). Relative error below 2^-66.
inline bool tanh_fast(double x, double& hi, double& lo, double& err) {
    const double ax = from_bits(bits(x) & kAbs);
    const ExpReduced r = exp_reduce(2 * ax);
    const DD s2 = two_prod(r.rh, r.rh);
    const double c3 = r.rh * s2.hi *
                      (0x1.5555555555555p-3 +
                       r.rh * (0x1.5555555555555p-5 + r.rh * (0x1.1111111111111p-7 + r.rh * (0x1.6c16c16c16c17p-10 + r.rh * 0x1.a01a01a01a01ap-13))));
    const DD p = two_sum(r.rh, 0.5 * s2.hi);
    const double pl = p.lo + r.rl + 0.5 * s2.lo + r.rh * r.rl + c3;
    DD n;
    if (r.e == 0 && r.j == 0) {
        n = fast_two_sum(p.hi, pl);
    } else {
        const double* t = table::exp2_128[r.j];
        const double sc = from_bits(std::uint64_t(1023 + r.e) << 52);
        const double a = t[0] * sc, al = t[1] * sc;  // exact
        const DD n1 = two_sum(a, -1.0);
        const DD ap = two_prod(a, p.hi);
        const DD n2 = two_sum(n1.hi, ap.hi);
        n = fast_two_sum(n2.hi, n1.lo + n2.lo + ap.lo + al + a * pl + al * p.hi);
    }
    const DD d = two_sum(2.0, n.hi);
    const double dl = d.lo + n.lo;
    const double q1 = n.hi / d.hi;
    const DD m = two_prod(q1, d.hi);
    const double q2 = (((n.hi - m.hi) - m.lo) + (n.lo - q1 * dl)) / d.hi;
    const DD v = fast_two_sum(q1, q2);
    hi = x < 0 ? -v.hi : v.hi;
    lo = x < 0 ? -v.lo : v.lo;
    err = v.hi * 0x1p-66;
    return true;
}

inline double tanh_slow(double x) {
    return ziv([x]<int N>(double& out) { return tanh_mp<N>(x, out); });
}

// ---- log ----------------------------------------------------------------

// log x = e ln2 + (-log c) + log(1 + r), x = 2^e m, r = m c - 1 exactly,
// |r| <= 2^-8. For positive normal x. Relative error below 2^-67.
inline bool log_fast(double x, double& hi, double& lo, double& err) {
    const std::uint64_t ix = bits(x);
    const int i = int(ix >> 44) & 255;
    const double* t = table::log_256[i];
    const int e = int(ix >> 52) - 1023 + (i >= 106);
    const std::uint64_t mb = (ix & 0x000fffffffffffffu) | 0x3ff0000000000000u;
    const double mh = from_bits(mb & ~std::uint64_t(0x7ffffff)), ml = from_bits(mb) - mh;
    const DD r = two_sum(mh * t[0] - 1, ml * t[0]);  // exact
    const DD s2 = two_prod(r.hi, r.hi);
    const double rh = r.hi;
    const double c3 =
        rh * s2.hi *
        (0x1.5555555555555p-2 +
         rh * (-0.25 + rh * (0.2 + rh * (-0x1.5555555555555p-3 + rh * (0x1.2492492492492p-3 + rh * (-0.125 + rh * 0x1.c71c71c71c71cp-4))))));
    const DD g = two_sum(rh, -0.5 * s2.hi);
    const double ed = e;
    const DD h = two_sum(ed * table::ln2_hi, t[1]);
    const DD u = two_sum(h.hi, g.hi);
    const double tail = u.lo + h.lo + (ed * table::ln2_lo + t[2]) + ((g.lo + r.lo) - (0.5 * s2.lo + rh * r.lo) + c3);
    const DD v = fast_two_sum(u.hi, tail);
    hi = v.hi;
    lo = v.lo;
    err = from_bits(bits(v.hi) & kAbs) * 0x1p-66;
    return true;
}

inline double log_slow(double x, double hi, double lo) {
    return ziv([x, hi, lo]<int N>(double& out) { return log_mp<N>(x, hi, lo, out); });
}

}  // namespace detail

// ---- the functions -------------------------------------------------------

inline double sin(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax < 0x3e50000000000000u) return x;  // |x| < 2^-26: sin x rounds to x
    if (ax >= kInf) return x - x;
    double hi, lo, err, out;
    if (sincos_fast(x, 0, hi, lo, err) && round_test(hi, lo, err, out)) return out;
    return trig_slow<0>(x);
}

inline double cos(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax < 0x3e40000000000000u) return 1;  // |x| < 2^-27: cos x rounds to 1
    if (ax >= kInf) return x - x;
    double hi, lo, err, out;
    if (sincos_fast(x, 1, hi, lo, err) && round_test(hi, lo, err, out)) return out;
    return trig_slow<1>(x);
}

inline double tan(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax < 0x3e40000000000000u) return x;  // |x| < 2^-27: tan x rounds to x
    if (ax >= kInf) return x - x;
    double hi, lo, err, out;
    if (tan_fast(x, hi, lo, err) && round_test(hi, lo, err, out)) return out;
    return trig_slow<2>(x);
}

inline double exp(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax - 0x3c90000000000000u >= 0x4086200000000000u - 0x3c90000000000000u) {
        if (ax < 0x3c90000000000000u) return 1;  // |x| < 2^-54
        return exp_edge(x);                      // |x| >= 708
    }
    double hi, lo, err, out;
    int e;
    exp_fast(x, hi, lo, err, e);
    if (round_test(hi, lo, err, out)) return out * from_bits(std::uint64_t(1023 + e) << 52);
    return exp_slow(x);
}

inline double tanh(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax - 0x3e40000000000000u >= 0x4033199999999999u - 0x3e40000000000000u) {
        if (ax < 0x3e40000000000000u) return x;  // |x| < 2^-27: tanh x rounds to x
        if (ax > kInf) return x + x;
        return x < 0 ? -1.0 : 1.0;  // |x| >= 19.1: within 2^-55 of 1
    }
    double hi, lo, err, out;
    tanh_fast(x, hi, lo, err);
    if (round_test(hi, lo, err, out)) return out;
    return tanh_slow(x);
}

inline double log(double x) {
    using namespace detail;
    std::uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= kInf - 0x0010000000000000u) {
        // Not a positive normal number.
        if ((ix & kAbs) == 0) return -from_bits(kInf);
        if (ix >> 63) return (x - x) / 0.0;  // x < 0 (or a negative NaN)
        if (ix >= kInf) return x + x;        // +inf, NaN
        // Subnormal: log x = log(x 2^52) - 52 ln2, through the exact path
        // when the fast one cannot decide.
        const double y = x * 0x1p52;
        double hi, lo, err, out;
        log_fast(y, hi, lo, err);
        const DD c = two_prod(52.0, table::ln2_hi);
        const DD s = two_sum(hi, -c.hi);
        const DD v = fast_two_sum(s.hi, s.lo + lo - c.lo - 52 * table::ln2_lo);
        if (round_test(v.hi, v.lo, from_bits(bits(v.hi) & kAbs) * 0x1p-65, out)) return out;
        return log_slow(x, v.hi, v.lo);
    }
    double hi, lo, err, out;
    log_fast(x, hi, lo, err);
    if (round_test(hi, lo, err, out)) return out;
    return log_slow(x, hi, lo);
}

}  // namespace vt::math
