// vt::math: sin, cos, tan, exp, tanh and log of a double, correctly rounded
// to nearest for every input, and the same bits on every machine and
// compiler: IEEE double arithmetic only (no fused multiply-add, no long
// double), built with -ffp-contract=off.
//
// Each function reduces its argument exactly and evaluates it in stages,
// each with a bound on its error: in doubles where that is close enough
// (exp, log, tanh past 3.2), then in double-double. A stage's result is
// returned when its bound cannot change the rounding (Ziv's test); the rare
// rest goes to the exact path of math_mp.h. The four-lane forms (sin4, ...)
// run the first stage on four values at once and a lane it leaves open on
// its own; a correctly rounded result is unique, so they give the same bits.
#pragma once

#include <cstdint>
#include <cstring>
#if VT_SYSTEM_MATH
#include <cmath>
#endif

#include "math_mp.h"
#include "math_tables.h"

// gcc's -Wpsabi warns of vectors passed by value, which the four lanes pass
// only to functions inlined into them; its warnings come at the end of the
// file that includes this one, past any pop, so it stays off there too.
// (Its note on 32-byte alignment heeds -Wno-psabi alone.)
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__GNUC__) || defined(__clang__)
// The fast stages inline into each function; the slower ones stay apart.
#define VT_MATH_INLINE inline __attribute__((always_inline))
#define VT_MATH_COLD __attribute__((noinline, cold))
#define VT_MATH_APART __attribute__((noinline))
#else
#define VT_MATH_INLINE inline
#define VT_MATH_COLD
#define VT_MATH_APART
#endif

namespace vt::math {

namespace detail {

// ---- lanes: a double, or four in a vector ---------------------------------
// Masks are integers of all ones (true) or zeros, a lane's or the double's.

using I64 = std::int64_t;
#if defined(__GNUC__) || defined(__clang__)
#define VT_MATH_LANES 1
using V4 = double __attribute__((vector_size(32)));
using V4i = std::int64_t __attribute__((vector_size(32)));
VT_MATH_INLINE V4i ibits(V4 v) { return (V4i)v; }
VT_MATH_INLINE V4 fbits(V4i v) { return (V4)v; }
VT_MATH_INLINE V4i lt(V4 a, V4 b) { return a < b; }
VT_MATH_INLINE V4i eq(V4 a, V4 b) { return a == b; }
VT_MATH_INLINE V4 gather(const double* t, V4i i) { return V4{t[i[0]], t[i[1]], t[i[2]], t[i[3]]}; }
#endif
inline I64 ibits(double v) { return I64(bits(v)); }
inline double fbits(I64 v) { return from_bits(std::uint64_t(v)); }
inline I64 lt(double a, double b) { return -I64(a < b); }
inline I64 eq(double a, double b) { return -I64(a == b); }
inline double gather(const double* t, I64 i) { return t[i]; }

template <class T>
VT_MATH_INLINE T select(decltype(ibits(T{})) m, T a, T b) {
    return fbits((ibits(a) & m) | (ibits(b) & ~m));
}
template <class T>
VT_MATH_INLINE T flip(T v, decltype(ibits(T{})) m) {  // -v where m
    return fbits(ibits(v) ^ (m & I64(0x8000000000000000u)));
}
template <class T>
VT_MATH_INLINE T fabs_(T v) {
    return fbits(ibits(v) & I64(0x7fffffffffffffff));
}
// The nearest integer to v (|v| < 2^51), as a double and as an integer.
template <class T>
VT_MATH_INLINE T round_int(T v, decltype(ibits(T{}))& k) {
    const T t = v + 0x1.8p52;
    k = ibits(t) - I64(0x4338000000000000);
    return t - 0x1.8p52;
}
// 2^e for -1022 <= e <= 1023.
template <class K>
VT_MATH_INLINE auto pow2(K e) {
    return fbits((e + 1023) << 52);
}

// ---- exact sums and products (Dekker, Knuth) ------------------------------

template <class T>
struct DD {
    T hi, lo;
};

// a + b exactly, |a| >= |b| (or a == 0).
template <class T>
VT_MATH_INLINE DD<T> fast_two_sum(T a, T b) {
    const T s = a + b;
    return {s, b - (s - a)};
}

template <class T>
VT_MATH_INLINE DD<T> two_sum(T a, T b) {
    const T s = a + b;
    const T bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a b exactly, by Veltkamp's splitting (|a|, |b| < 2^995).
template <class T>
VT_MATH_INLINE DD<T> two_prod(T a, T b) {
    const T p = a * b;
    const T ca = 134217729.0 * a, cb = 134217729.0 * b;
    const T ah = ca - (ca - a), al = a - ah;
    const T bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Ziv's test: hi + lo rounds to out, and every value within err of it
// rounds the same way, where the mask is set.
template <class T>
VT_MATH_INLINE auto round_test(T hi, T lo, T err, T& out) {
    const T a = hi + (lo - err), b = hi + (lo + err);
    out = a;
    return eq(a, b);
}

constexpr std::uint64_t kAbs = 0x7fffffffffffffffu;
constexpr std::uint64_t kInf = 0x7ff0000000000000u;

// ---- sin, cos, tan ------------------------------------------------------

// x reduced by pi/256: x = n pi/256 + (dh + dl), |dh + dl| <= pi/512 (a
// little more), within err; n modulo 512 picks the table's row.
template <class T>
struct Reduced {
    T dh, dl, err;
    decltype(ibits(T{})) n;
};

// Cody and Waite's reduction for |x| < 2^19 (|n| < 2^26, so that
// n pio256_1 and n pio256_2 are exact): within 2^-86.
template <class T>
VT_MATH_INLINE Reduced<T> reduce_small(T x) {
    decltype(ibits(T{})) n;
    const T kd = round_int(x * table::inv_pio256, n);
    const T t1 = x - kd * table::pio256_1;  // exact
    const T p2 = kd * table::pio256_2, p3 = kd * table::pio256_3;
    const T u = t1 - p2, dh = u - p3;
    const T ub = u - t1, db = dh - u;
    const T dl = ((t1 - (u - ub)) - (p2 + ub)) + ((u - (dh - db)) - (p3 + db));
    return {dh, dl, T{} + 0x1p-86, n};
}

// Payne and Hanek's reduction of |x| with four words of 2/pi's product
// (within 2^-110): false when |d| < 2^-64, for the exact path.
VT_MATH_APART inline bool reduce_large(double x, Reduced<double>& r) {
    std::uint32_t f[4];
    const int q = reduce_words(fabs_(x), f, 4);
    // x 256/pi = 128 q + f 128: the top 7 bits of f join n.
    std::uint64_t hi = (std::uint64_t(f[0]) << 32) | f[1], lo = (std::uint64_t(f[2]) << 32) | f[3];
    I64 n = q * 128 + I64(hi >> 57);
    hi = (hi << 7) | (lo >> 57);
    lo <<= 7;
    const bool negative = hi >> 63;
    if (negative) {  // 1 - f
        ++n;
        lo = ~lo + 1;
        hi = ~hi + (lo == 0);
    }
    if (hi == 0) return false;
    const int lz = std::countl_zero(hi);
    if (lz > 0) {
        hi = (hi << lz) | (lo >> (64 - lz));
        lo <<= lz;
    }
    // |f| = (hi 2^64 + lo) 2^(-128 - lz), as a double-double, times pi/256.
    const double scale = from_bits(std::uint64_t(1023 - 53 - lz) << 52);
    const double fh = double(hi >> 11) * scale;
    const double fl = double((hi << 53) | (lo >> 11)) * scale * 0x1p-64;
    const DD<double> p = two_prod(fh, table::pio256_hi);
    const DD<double> d = fast_two_sum(p.hi, p.lo + (fh * table::pio256_lo + fl * table::pio256_hi));
    // x < 0: -x = -n pi/256 - d.
    const bool flip = negative != (x < 0);
    r.dh = flip ? -d.hi : d.hi;
    r.dl = flip ? -d.lo : d.lo;
    r.n = x < 0 ? -n : n;
    r.err = 0x1p-110;
    return true;
}

// sin(n pi/256 + d) = A + A (cos d - 1) + B sin d, (A, B) the sine and
// cosine of n pi/256 (cos x: row n + 128): hi + lo within err, where err
// bounds an error below 2^-67.5 (|A| + |d|) and the reduction's, with room
// for the test's own rounding of lo +- err (|lo| < 2^-15 |A|). lo is not
// normalised: it holds the -A d^2/2 term.
template <class T>
VT_MATH_INLINE void sin_kernel(const Reduced<T>& r, int offset, T& hi, T& lo, T& err) {
    const auto row = ((r.n + offset) & 511) * 6;
    const double* t = &table::sincos_256[0][0];
    const T a = gather(t, row), alo = gather(t + 1, row);
    const T b = gather(t + 2, row), blo = gather(t + 3, row), b1 = gather(t + 4, row), b2 = gather(t + 5, row);
    const T dh = r.dh, dl = r.dl;
    const T c = dh * 134217729.0;
    const T d1 = c - (c - dh), d2 = dh - d1;
    const T p = b * dh;
    const T pe = ((b1 * d1 - p) + b1 * d2 + b2 * d1) + b2 * d2;  // b dh - p
    const T s2 = dh * dh;
    const T s2l = ((d1 * d1 - s2) + 2 * (d1 * d2)) + d2 * d2;  // dh^2 - s2
    const T ps = -0x1.5555555555555p-3 + s2 * (0x1.1111111111111p-7 - s2 * 0x1.a01a01a01a01ap-13);
    const T pc = s2 * (0x1.5555555555555p-5 - s2 * 0x1.6c16c16c16c17p-10);  // d^8/8! < 2^-74
    const T sm = dh * s2 * ps;  // sin d - d
    const DD<T> u = fast_two_sum(a, p);
    // A (cos d - 1) = -A s2/2 + A (d^4/24 - ... - dh dl - s2l/2); the large
    // term goes in last.
    const T small = ((u.lo + pe) + (alo + blo * dh)) + (b * (dl + sm) + a * ((pc * s2 - dh * dl) - 0.5 * s2l));
    hi = u.hi;
    lo = small - a * (0.5 * s2);
    err = (fabs_(a) + fabs_(dh)) * 0x1.6a09e667f3bcdp-67 + r.err;
}

// tan x = sin x / cos x, in double-double, with the errors of both.
template <class T>
VT_MATH_INLINE void tan_kernel(const Reduced<T>& r, T& hi, T& lo, T& err) {
    T nh, nl, ne, dh, dl, de;
    sin_kernel(r, 0, nh, nl, ne);
    sin_kernel(r, 128, dh, dl, de);
    const DD<T> n = fast_two_sum(nh, nl), d = fast_two_sum(dh, dl);
    const T inv = 1 / d.hi;
    const T q1 = n.hi * inv;
    const DD<T> m = two_prod(q1, d.hi);
    const T q2 = (((n.hi - m.hi) - m.lo) + (n.lo - q1 * d.lo)) * inv;
    hi = q1;
    lo = q2;
    err = ((ne + fabs_(q1) * de) * fabs_(inv)) * 1.001 + fabs_(q1) * 0x1p-100;
}

// The fast paths for finite x, |x| >= 2^-27: hi + lo within err, or false
// for the exact path.
VT_MATH_INLINE bool reduce(double x, Reduced<double>& r) {
    if (fabs_(x) >= 0x1p19) return reduce_large(x, r);
    r = reduce_small(x);
    return true;
}

VT_MATH_INLINE bool sincos_fast(double x, int which, double& hi, double& lo, double& err) {
    Reduced<double> r;
    if (!reduce(x, r)) return false;
    sin_kernel(r, which * 128, hi, lo, err);
    return true;
}

VT_MATH_INLINE bool tan_fast(double x, double& hi, double& lo, double& err) {
    Reduced<double> r;
    if (!reduce(x, r)) return false;
    tan_kernel(r, hi, lo, err);
    return true;
}

template <int Which>
VT_MATH_COLD double trig_slow(double x) {
    return ziv([x]<int N>(double& out) { return trig_mp<N>(x, Which, out); });
}

// ---- exp, tanh ----------------------------------------------------------

// x = (128 e + j) ln2/128 + r, |r| <= ln2/256 (a little more), r = rh + rl.
template <class T>
struct ExpReduced {
    T rh, rl;
    decltype(ibits(T{})) e, j;
};

template <class T>
VT_MATH_INLINE ExpReduced<T> exp_reduce(T x) {
    decltype(ibits(T{})) k;
    const T kd = round_int(x * table::inv_ln2_128, k);
    const T r1 = x - kd * table::ln2_128_1;  // exact
    const DD<T> r = two_sum(r1, -(kd * table::ln2_128_2));
    return {r.hi, r.lo - kd * table::ln2_128_3, k >> 7, k & 127};
}

// exp x = 2^e (hi + lo), relative error below 2^-68, 1 <= hi < 2 (a little
// less or more).
template <class T>
VT_MATH_INLINE DD<T> exp_core(const ExpReduced<T>& r) {
    const T t0 = gather(&table::exp2_128[0][0], r.j * 2), t1 = gather(&table::exp2_128[0][1], r.j * 2);
    const T q = r.rh * r.rh *
                (0.5 + r.rh * (0x1.5555555555555p-3 +
                               r.rh * (0x1.5555555555555p-5 + r.rh * (0x1.1111111111111p-7 + r.rh * 0x1.6c16c16c16c17p-10))));
    const T plo = r.rl + (q + r.rl * r.rh);
    const DD<T> m = two_prod(t0, r.rh);
    const DD<T> u = fast_two_sum(t0, m.hi);
    return fast_two_sum(u.hi, u.lo + m.lo + t0 * plo + t1 * (1 + (r.rh + plo)));
}

// The first stage of exp for 2^-54 <= |x| < 708, in doubles:
// exp x = 2^e (hi + lo) with hi = 2^(j/128) from the table and lo the rest,
// within 2^e err (2^-59 of it); about one input in fifty needs more.
template <class T>
VT_MATH_INLINE DD<T> exp_quick(T x, T& err, decltype(ibits(T{}))& e) {
    decltype(ibits(T{})) k;
    const T kd = round_int(x * table::inv_ln2_128, k);
    const T r = (x - kd * table::ln2_128_1) - kd * (table::ln2_128_2 + table::ln2_128_3);
    const T t0 = gather(&table::exp2_128[0][0], (k & 127) * 2), t1 = gather(&table::exp2_128[0][1], (k & 127) * 2);
    const T r2 = r * r;
    const T q = (0.5 + r * 0x1.5555555555555p-3) + r2 * ((0x1.5555555555555p-5 + r * 0x1.1111111111111p-7) + r2 * 0x1.6c16c16c16c17p-10);
    const T p = r + r2 * q;
    e = k >> 7;
    err = t0 * 0x1p-59;
    return {t0, t0 * p + t1 * (1 + p)};
}

// The second stage: 2^e (hi + lo) within 2^e err (2^-67 of it).
template <class T>
VT_MATH_INLINE DD<T> exp_fast(T x, T& err, decltype(ibits(T{}))& e) {
    const ExpReduced<T> r = exp_reduce(x);
    const DD<T> v = exp_core(r);
    err = v.hi * 0x1p-67;
    e = r.e;
    return v;
}

VT_MATH_COLD inline double exp_slow(double x) {
    return ziv([x]<int N>(double& out) { return exp_mp_round<N>(x, out); });
}

// The second stage, then the exact path.
VT_MATH_APART inline double exp_second(double x) {
    double err, out;
    I64 e;
    const DD<double> v = exp_fast(x, err, e);
    if (round_test(v.hi, v.lo, err, out)) return out * pow2(e);
    return exp_slow(x);
}

// Beyond the common range: overflow, underflow, subnormal results, and
// infinities and NaN.
VT_MATH_COLD inline double exp_edge(double x) {
    if (!(x == x)) return x + x;
    if (x > 709.8) return from_bits(kInf);
    if (x < -745.2) return 0;
    const ExpReduced<double> r = exp_reduce(x);
    DD<double> v = exp_core(r);
    int e = int(r.e);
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
        // (2^-1074 scaled by 2^-e), then A taken away again, exactly. s.lo +
        // v.lo rounds by up to 2^-53 of itself, far more than err.
        const double a = from_bits(std::uint64_t(1 - e) << 52);
        const DD<double> s = two_sum(a, v.hi);
        const double lo = s.lo + v.lo;
        if (round_test(s.hi, lo, err + fabs_(lo) * 0x1p-51, out)) return scale2(out - a, e);
    }
    return exp_slow(x);
}

// The first stage of tanh for 3.2 <= |x| < 19.1: 1 - 2/(e^2|x| + 1), the
// second term below 2^-8 and good to 2^-51 of itself.
template <class T>
VT_MATH_INLINE void tanh_quick(T x, T& hi, T& lo, T& err) {
    T e_err;
    decltype(ibits(T{})) e;
    const DD<T> v = exp_quick(2 * fabs_(x), e_err, e);
    const T s = pow2(e);
    const T w = 2 / ((v.hi * s + 1) + v.lo * s);
    const auto negative = lt(x, T{});
    hi = flip(T{} + 1, negative);
    lo = flip(-w, negative);
    err = w * 0x1p-50;
}

// tanh for 2^-27 <= |x| < 19.1: n = e^2|x| - 1 = 2^e t (1 + p) - 1 with
// p = e^r - 1 good to 2^-78, then n / (n + 2). Relative error below 2^-70
// (p's error against n >= 2^(1/128) e^(-ln2/256) - 1 where e or j is not 0,
// 2^-52 r^2/6 of p where both are).
template <class T>
VT_MATH_INLINE void tanh_fast(T x, T& hi, T& lo, T& err) {
    const ExpReduced<T> r = exp_reduce(2 * fabs_(x));
    const DD<T> s2 = two_prod(r.rh, r.rh);
    const T c3 = r.rh * s2.hi *
                 (0x1.5555555555555p-3 +
                  r.rh * (0x1.5555555555555p-5 + r.rh * (0x1.1111111111111p-7 + r.rh * (0x1.6c16c16c16c17p-10 + r.rh * 0x1.a01a01a01a01ap-13))));
    const DD<T> p = two_sum(r.rh, 0.5 * s2.hi);
    const T pl = p.lo + r.rl + 0.5 * s2.lo + r.rh * r.rl + c3;
    const T sc = pow2(r.e);
    const T a = gather(&table::exp2_128[0][0], r.j * 2) * sc, al = gather(&table::exp2_128[0][1], r.j * 2) * sc;
    const DD<T> n1 = two_sum(a, T{} - 1);
    const DD<T> ap = two_prod(a, p.hi);
    const DD<T> n2 = two_sum(n1.hi, ap.hi);
    const DD<T> n = fast_two_sum(n2.hi, n1.lo + n2.lo + ap.lo + al + a * pl + al * p.hi);
    const DD<T> d = two_sum(T{} + 2, n.hi);
    const T dl = d.lo + n.lo;
    const T inv = 1 / d.hi;
    const T q1 = n.hi * inv;
    const DD<T> m = two_prod(q1, d.hi);
    const T q2 = (((n.hi - m.hi) - m.lo) + (n.lo - q1 * dl)) * inv;
    const DD<T> v = fast_two_sum(q1, q2);
    const auto negative = lt(x, T{});
    hi = flip(v.hi, negative);
    lo = flip(v.lo, negative);
    err = v.hi * 0x1p-69;
}

VT_MATH_COLD inline double tanh_slow(double x) {
    return ziv([x]<int N>(double& out) { return tanh_mp<N>(x, out); });
}

VT_MATH_APART inline double tanh_second(double x) {
    double hi, lo, err, out;
    tanh_fast(x, hi, lo, err);
    if (round_test(hi, lo, err, out)) return out;
    return tanh_slow(x);
}

// ---- log ----------------------------------------------------------------

// log x = e ln2 + (-log c) + log(1 + r), x = 2^e m, r = m c - 1 exactly,
// |r| <= 2^-8, for positive normal x.
template <class T>
struct LogReduced {
    T ed, rh, rl;  // e as a double, r
    decltype(ibits(T{})) row;
};

template <class T>
VT_MATH_INLINE LogReduced<T> log_reduce(T x) {
    using K = decltype(ibits(T{}));
    const K ix = ibits(x);
    const K i = (ix >> 44) & 255;
    const K row = i * 3;
    const T c = gather(&table::log_256[0][0], row);
    const K e = (ix >> 52) - 1023 - ((105 - i) >> 63);  // one more from i = 106 on
    const K mb = (ix & I64(0x000fffffffffffff)) | I64(0x3ff0000000000000);
    const T mh = fbits(mb & ~I64(0x7ffffff)), ml = fbits(mb) - mh;
    const DD<T> r = two_sum(mh * c - 1, ml * c);  // exact
    return {fbits(e + I64(0x4338000000000000)) - 0x1.8p52, r.hi, r.lo, row};
}

// The first stage, in doubles but for one exact sum: within 2^-59.
template <class T>
VT_MATH_INLINE void log_quick(T x, T& hi, T& lo, T& err) {
    const LogReduced<T> l = log_reduce(x);
    const T r = l.rh, r2 = r * r, r4 = r2 * r2;
    // log(1 + r) - r = r^2 (-1/2 + r/3 - r^2/4 + ... - r^6/8)
    const T p = r2 * (((-0.5 + r * 0x1.5555555555555p-2) + r2 * (-0.25 + r * 0.2)) +
                      r4 * ((-0x1.5555555555555p-3 + r * 0x1.2492492492492p-3) + r2 * -0.125));
    const T h = l.ed * table::ln2_hi + gather(&table::log_256[0][1], l.row);  // exact
    const DD<T> u = two_sum(h, r);
    hi = u.hi;
    lo = u.lo + ((l.ed * table::ln2_lo + gather(&table::log_256[0][2], l.row)) + (l.rl + p));
    err = fabs_(hi) * 0x1p-59;
}

// The second stage: relative error below 2^-69 (the cubic term's rounding,
// 2^-52 of r^3/3 against log x >= r (1 - r/2), |r| <= 2^-8, leads).
template <class T>
VT_MATH_INLINE void log_fast(T x, T& hi, T& lo, T& err) {
    const LogReduced<T> l = log_reduce(x);
    const DD<T> r{l.rh, l.rl};
    const DD<T> s2 = two_prod(r.hi, r.hi);
    const T rh = r.hi;
    const T c3 =
        rh * s2.hi *
        (0x1.5555555555555p-2 +
         rh * (-0.25 + rh * (0.2 + rh * (-0x1.5555555555555p-3 + rh * (0x1.2492492492492p-3 + rh * (-0.125 + rh * 0x1.c71c71c71c71cp-4))))));
    const DD<T> g = two_sum(rh, -0.5 * s2.hi);
    const DD<T> h = two_sum(l.ed * table::ln2_hi, gather(&table::log_256[0][1], l.row));
    const DD<T> u = two_sum(h.hi, g.hi);
    const T tail = u.lo + h.lo + (l.ed * table::ln2_lo + gather(&table::log_256[0][2], l.row)) +
                   ((g.lo + r.lo) - (0.5 * s2.lo + rh * r.lo) + c3);
    const DD<T> v = fast_two_sum(u.hi, tail);
    hi = v.hi;
    lo = v.lo;
    err = fabs_(v.hi) * 0x1p-68;
}

VT_MATH_COLD inline double log_slow(double x, double hi, double lo) {
    return ziv([x, hi, lo]<int N>(double& out) { return log_mp<N>(x, hi, lo, out); });
}

VT_MATH_APART inline double log_second(double x) {
    double hi, lo, err, out;
    log_fast(x, hi, lo, err);
    if (round_test(hi, lo, err, out)) return out;
    return log_slow(x, hi, lo);
}

// log of a subnormal x: log(x 2^52) - 52 ln2.
VT_MATH_COLD inline double log_subnormal(double x) {
    double hi, lo, err, out;
    log_fast(x * 0x1p52, hi, lo, err);
    const DD<double> c = two_prod(52.0, table::ln2_hi);
    const DD<double> s = two_sum(hi, -c.hi);
    const DD<double> v = fast_two_sum(s.hi, s.lo + lo - c.lo - 52 * table::ln2_lo);
    if (round_test(v.hi, v.lo, fabs_(v.hi) * 0x1p-65, out)) return out;
    return log_slow(x, v.hi, v.lo);
}

}  // namespace detail

// ---- the functions -------------------------------------------------------

namespace detail {
// sin (Which 0), cos (1) and tan (2): below 2^-26 (sin) or 2^-27, x or 1.
template <int Which>
VT_MATH_INLINE double trig(double x) {
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax < (Which == 0 ? 0x3e50000000000000u : 0x3e40000000000000u)) return Which == 1 ? 1 : x;
    if (ax >= kInf) return x - x;
    double hi, lo, err, out;
    if ((Which == 2 ? tan_fast(x, hi, lo, err) : sincos_fast(x, Which, hi, lo, err)) && round_test(hi, lo, err, out))
        return out;
    return trig_slow<Which>(x);
}
}  // namespace detail

inline double sin(double x) { return detail::trig<0>(x); }
inline double cos(double x) { return detail::trig<1>(x); }
inline double tan(double x) { return detail::trig<2>(x); }

inline double exp(double x) {
    using namespace detail;
    const std::uint64_t ax = bits(x) & kAbs;
    if (ax - 0x3c90000000000000u >= 0x4086200000000000u - 0x3c90000000000000u) {
        if (ax < 0x3c90000000000000u) return 1;  // |x| < 2^-54
        return exp_edge(x);                      // |x| >= 708
    }
    double err, out;
    I64 e;
    const DD<double> q = exp_quick(x, err, e);
    if (round_test(q.hi, q.lo, err, out)) return out * pow2(e);
    return exp_second(x);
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
    if (ax >= 0x4009999999999999u) {  // |x| >= 3.2
        tanh_quick(x, hi, lo, err);
        if (round_test(hi, lo, err, out)) return out;
    }
    return tanh_second(x);
}

inline double log(double x) {
    using namespace detail;
    const std::uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= kInf - 0x0010000000000000u) {
        // Not a positive normal number.
        if ((ix & kAbs) == 0) return -from_bits(kInf);
        if (ix >> 63) return (x - x) / 0.0;  // x < 0 (or a negative NaN)
        if (ix >= kInf) return x + x;        // +inf, NaN
        return log_subnormal(x);
    }
    double hi, lo, err, out;
    log_quick(x, hi, lo, err);
    if (round_test(hi, lo, err, out)) return out;
    return log_second(x);
}

// ---- four lanes ----------------------------------------------------------
// out[i] = f(in[i]), the same bits as the scalar f; in and out may be the
// same array. Lanes in the common range take the fast path together; any
// other lane, and any the rounding test leaves open, takes the scalar f.

namespace detail {

#if VT_MATH_LANES
// A lane the fast path leaves: the scalar function, called apart so that
// the four-lane body stays small.
template <double (*F)(double)>
VT_MATH_APART double lane(double x) {
    return F(x);
}

template <double (*F)(double), void (*Fast)(const V4&, V4&, V4i&)>
VT_MATH_INLINE void four_body(const double in[4], double out[4]) {
    V4 x;
    std::memcpy(&x, in, sizeof x);
    V4 y;
    V4i ok;
    Fast(x, y, ok);
    std::memcpy(out, &y, sizeof y);
    if ((ok[0] & ok[1] & ok[2] & ok[3]) != 0) return;
    for (int i = 0; i < 4; ++i) {
        if (!ok[i]) out[i] = lane<F>(x[i]);  // x: in may be out
    }
}

// On x86-64 without AVX2 in the build, a second body compiled for AVX2 runs
// where the processor has it: the same operations, four lanes wide. (The
// results are correctly rounded either way, so the bits are the same.)
#if defined(__x86_64__) && !defined(__AVX2__)
template <double (*F)(double), void (*Fast)(const V4&, V4&, V4i&)>
__attribute__((target("avx2"))) void four_avx2(const double in[4], double out[4]) {
    four_body<F, Fast>(in, out);
}

inline const bool kAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

template <double (*F)(double), void (*Fast)(const V4&, V4&, V4i&)>
VT_MATH_INLINE void four(const double in[4], double out[4]) {
#if defined(__x86_64__) && !defined(__AVX2__)
    if (kAvx2) return four_avx2<F, Fast>(in, out);
#endif
    four_body<F, Fast>(in, out);
}
#endif

#if VT_MATH_LANES
// Lanes with lo <= |x| < hi (as bits), others replaced by one. These inline
// into the AVX2 body at every optimisation level: a call between code for
// AVX2 and code without would pass the vectors differently.
VT_MATH_INLINE V4i in_range(V4& x, std::uint64_t lo, std::uint64_t hi) {
    const V4i ax = ibits(x) & I64(kAbs);
    const V4i ok = (ax >= I64(lo)) & (ax < I64(hi));
    x = select(ok, x, V4{} + 1);
    return ok;
}

template <int Which>
VT_MATH_INLINE void sincos4(const V4& in, V4& y, V4i& good) {
    V4 x = in;
    const V4i ok = in_range(x, Which == 0 ? 0x3e50000000000000u : 0x3e40000000000000u, 0x4120000000000000u);
    V4 hi, lo, err;
    const Reduced<V4> r = reduce_small(x);
    if (Which == 2) {
        tan_kernel(r, hi, lo, err);
    } else {
        sin_kernel(r, Which * 128, hi, lo, err);
    }
    good = ok & round_test(hi, lo, err, y);
}

VT_MATH_INLINE void exp4(const V4& in, V4& y, V4i& good) {
    V4 x = in;
    const V4i ok = in_range(x, 0x3c90000000000000u, 0x4086200000000000u);
    V4 err;
    V4i e;
    const DD<V4> v = exp_quick(x, err, e);
    good = ok & round_test(v.hi, v.lo, err, y);
    y *= pow2(e & good);
}

VT_MATH_INLINE void tanh4(const V4& in, V4& y, V4i& good) {
    V4 x = in;
    const V4i ok = in_range(x, 0x3e40000000000000u, 0x4033199999999999u);
    V4 hi, lo, err;
    tanh_quick(x, hi, lo, err);
    const V4i quick = ok & ((ibits(x) & I64(kAbs)) >= I64(0x4009999999999999)) & round_test(hi, lo, err, y);
    good = quick;
    if ((quick[0] & quick[1] & quick[2] & quick[3]) != 0) return;
    V4 y2;
    tanh_fast(x, hi, lo, err);
    good = quick | (ok & round_test(hi, lo, err, y2));
    y = select(quick, y, y2);
}

VT_MATH_INLINE void log4(const V4& in, V4& y, V4i& good) {
    V4 x = in;
    const V4i ix = ibits(x);
    const V4i ok = (ix >= I64(0x0010000000000000)) & (ix < I64(kInf));
    x = select(ok, x, V4{} + 1);
    V4 hi, lo, err;
    log_quick(x, hi, lo, err);
    good = ok & round_test(hi, lo, err, y);
}
#endif

}  // namespace detail

#if VT_MATH_LANES
#define VT_MATH_FOUR(name, fast) \
    inline void name##4(const double in[4], double out[4]) { detail::four<name, fast>(in, out); }
#else
#define VT_MATH_FOUR(name, fast) \
    inline void name##4(const double in[4], double out[4]) {  \
        for (int i = 0; i < 4; ++i) out[i] = name(in[i]);    \
    }
#endif
VT_MATH_FOUR(sin, detail::sincos4<0>)
VT_MATH_FOUR(cos, detail::sincos4<1>)
VT_MATH_FOUR(tan, detail::sincos4<2>)
VT_MATH_FOUR(exp, detail::exp4)
VT_MATH_FOUR(tanh, detail::tanh4)
VT_MATH_FOUR(log, detail::log4)
#undef VT_MATH_FOUR

// ---- ours or the C library's ------------------------------------------
// What the objects call: these functions, or the C library's where the
// build defines VT_SYSTEM_MATH (cmake -DVT_SYSTEM_MATH=ON), for comparison.

namespace sys_or_own {
#if VT_SYSTEM_MATH
#define VT_MATH_SYSTEM(name)                                    \
    inline double name(double x) { return std::name(x); }      \
    inline void name##4(const double in[4], double out[4]) {   \
        for (int i = 0; i < 4; ++i) out[i] = std::name(in[i]); \
    }
VT_MATH_SYSTEM(sin)
VT_MATH_SYSTEM(cos)
VT_MATH_SYSTEM(tan)
VT_MATH_SYSTEM(exp)
VT_MATH_SYSTEM(tanh)
VT_MATH_SYSTEM(log)
#undef VT_MATH_SYSTEM
#else
using vt::math::cos;
using vt::math::cos4;
using vt::math::exp;
using vt::math::exp4;
using vt::math::log;
using vt::math::log4;
using vt::math::sin;
using vt::math::sin4;
using vt::math::tan;
using vt::math::tan4;
using vt::math::tanh;
using vt::math::tanh4;
#endif
}  // namespace sys_or_own

}  // namespace vt::math

