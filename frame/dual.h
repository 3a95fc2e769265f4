// The numbers a step computes with: doubles, and dual numbers that carry
// the derivatives of a value with respect to D inputs beside it, so that a
// step written once over `auto` gives its Jacobian too (table.h's tangent).
//
// Steps call vt::sin, vt::cos, ... rather than std::sin: for a double sin,
// cos, tan, exp, tanh and log are vt::math's, correctly rounded, so that an
// orbit is the same bits on every machine, C library and build, the page's
// too (the C library's where the build says VT_SYSTEM_MATH); sqrt, fabs,
// fmod and floor are exact everywhere. For a Dual each is the value of that
// call and its derivative. A Dual's value is formed by exactly the
// operation a double would be, in the same order, so that a step over Duals
// computes the same values as over doubles, to the bit.
//
// Kinks: where a step compares, takes fabs of, folds (fmod) or rounds
// (floor) a value that depends on its inputs, the derivative is that of the
// branch taken, at a kink a one-sided one; each such operation is counted
// in dual_kinks(), which the tangent reads.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "math.h"
#include "plugin.h"

// Each loop over the derivatives unrolls, so that a Dual's parts stay in registers.
#define VT_DUAL_EACH _Pragma("GCC unroll 64")

namespace vt {

// ---- the functions of doubles that steps call ---------------------------------

inline double sin(double v) { return math::sys_or_own::sin(v); }
inline double cos(double v) { return math::sys_or_own::cos(v); }
inline double tan(double v) { return math::sys_or_own::tan(v); }
inline double exp(double v) { return math::sys_or_own::exp(v); }
inline double tanh(double v) { return math::sys_or_own::tanh(v); }
inline double log(double v) { return math::sys_or_own::log(v); }
inline double sqrt(double v) { return std::sqrt(v); }
inline double fabs(double v) { return std::fabs(v); }
inline double fmod(double a, double b) { return std::fmod(a, b); }
inline double floor(double v) { return std::floor(v); }

// ---- dual numbers ---------------------------------------------------------------

// Default-initialised, a Dual is as undetermined as a double would be
// (value-initialised, 0 with no derivative).
template <std::size_t D>
struct Dual {
    double v;
    std::array<double, D> d;
    Dual() = default;
    constexpr Dual(double value) : v(value), d{} {}
    // The input k of D at its value: derivative 1 along k.
    static constexpr Dual input(double value, std::size_t k) {
        Dual x(value);
        x.d[k] = 1;
        return x;
    }
    constexpr bool varies() const {
        for (double e : d)
            if (e != 0) return true;
        return false;
    }
};

template <class T>
struct is_dual : std::false_type {};
template <std::size_t D>
struct is_dual<Dual<D>> : std::true_type {};

// A plain number that mixes with a Dual as a double would with a double.
template <class S>
concept Scalar = std::is_arithmetic_v<S>;

// The kinks met on this thread since the count was last reset: the host's
// count for the thread (plugin.h), or one of the plug-in's own where the
// host keeps none.
inline unsigned& dual_kinks() {
    static unsigned alone = 0;
    return &tangent_kinks ? *tangent_kinks() : alone;
}

namespace dual_detail {
template <std::size_t D>
inline void kink(const Dual<D>& a) {
    if (a.varies()) ++dual_kinks();
}
template <std::size_t D>
inline void kink(const Dual<D>& a, const Dual<D>& b) {
    if (a.varies() || b.varies()) ++dual_kinks();
}
}  // namespace dual_detail

template <std::size_t D>
constexpr Dual<D> operator+(const Dual<D>& a) {
    return a;
}
template <std::size_t D>
constexpr Dual<D> operator-(const Dual<D>& a) {
    Dual<D> r(-a.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = -a.d[k];
    return r;
}

template <std::size_t D>
constexpr Dual<D> operator+(const Dual<D>& a, const Dual<D>& b) {
    Dual<D> r(a.v + b.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] + b.d[k];
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator+(const Dual<D>& a, S s) {
    Dual<D> r(a.v + static_cast<double>(s));
    r.d = a.d;
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator+(S s, const Dual<D>& a) {
    Dual<D> r(static_cast<double>(s) + a.v);
    r.d = a.d;
    return r;
}

template <std::size_t D>
constexpr Dual<D> operator-(const Dual<D>& a, const Dual<D>& b) {
    Dual<D> r(a.v - b.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] - b.d[k];
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator-(const Dual<D>& a, S s) {
    Dual<D> r(a.v - static_cast<double>(s));
    r.d = a.d;
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator-(S s, const Dual<D>& a) {
    Dual<D> r(static_cast<double>(s) - a.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = -a.d[k];
    return r;
}

template <std::size_t D>
constexpr Dual<D> operator*(const Dual<D>& a, const Dual<D>& b) {
    Dual<D> r(a.v * b.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator*(const Dual<D>& a, S s) {
    const double c = static_cast<double>(s);
    Dual<D> r(a.v * c);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] * c;
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator*(S s, const Dual<D>& a) {
    const double c = static_cast<double>(s);
    Dual<D> r(c * a.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = c * a.d[k];
    return r;
}

template <std::size_t D>
constexpr Dual<D> operator/(const Dual<D>& a, const Dual<D>& b) {
    Dual<D> r(a.v / b.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = (a.d[k] - r.v * b.d[k]) / b.v;
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator/(const Dual<D>& a, S s) {
    const double c = static_cast<double>(s);
    Dual<D> r(a.v / c);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] / c;
    return r;
}
template <std::size_t D, Scalar S>
constexpr Dual<D> operator/(S s, const Dual<D>& a) {
    Dual<D> r(static_cast<double>(s) / a.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = -(r.v * a.d[k]) / a.v;
    return r;
}

template <std::size_t D, class B>
constexpr Dual<D>& operator+=(Dual<D>& a, const B& b) {
    return a = a + b;
}
template <std::size_t D, class B>
constexpr Dual<D>& operator-=(Dual<D>& a, const B& b) {
    return a = a - b;
}
template <std::size_t D, class B>
constexpr Dual<D>& operator*=(Dual<D>& a, const B& b) {
    return a = a * b;
}
template <std::size_t D, class B>
constexpr Dual<D>& operator/=(Dual<D>& a, const B& b) {
    return a = a / b;
}

// Comparisons: on the values; a kink where an operand varies.
#define VT_DUAL_COMPARE(op)                                        \
    template <std::size_t D>                                       \
    inline bool operator op(const Dual<D>& a, const Dual<D>& b) {  \
        dual_detail::kink(a, b);                                   \
        return a.v op b.v;                                         \
    }                                                              \
    template <std::size_t D, Scalar S>                             \
    inline bool operator op(const Dual<D>& a, S s) {               \
        dual_detail::kink(a);                                      \
        return a.v op static_cast<double>(s);                      \
    }                                                              \
    template <std::size_t D, Scalar S>                             \
    inline bool operator op(S s, const Dual<D>& a) {               \
        dual_detail::kink(a);                                      \
        return static_cast<double>(s) op a.v;                      \
    }
VT_DUAL_COMPARE(<)
VT_DUAL_COMPARE(<=)
VT_DUAL_COMPARE(>)
VT_DUAL_COMPARE(>=)
VT_DUAL_COMPARE(==)
VT_DUAL_COMPARE(!=)
#undef VT_DUAL_COMPARE

namespace dual_detail {
// f(a) with f(a.v) = value and f'(a.v) = slope.
template <std::size_t D>
inline Dual<D> chain(const Dual<D>& a, double value, double slope) {
    Dual<D> r(value);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = slope * a.d[k];
    return r;
}
}  // namespace dual_detail

// Each value is the double function's (vt::sin, ...), so that the tangent's
// values are the orbit's to the bit.
template <std::size_t D>
inline Dual<D> sin(const Dual<D>& a) {
    return dual_detail::chain(a, vt::sin(a.v), vt::cos(a.v));
}
template <std::size_t D>
inline Dual<D> cos(const Dual<D>& a) {
    return dual_detail::chain(a, vt::cos(a.v), -vt::sin(a.v));
}
template <std::size_t D>
inline Dual<D> tan(const Dual<D>& a) {
    const double t = vt::tan(a.v);
    return dual_detail::chain(a, t, 1 + t * t);
}
template <std::size_t D>
inline Dual<D> exp(const Dual<D>& a) {
    const double e = vt::exp(a.v);
    return dual_detail::chain(a, e, e);
}
template <std::size_t D>
inline Dual<D> tanh(const Dual<D>& a) {
    const double t = vt::tanh(a.v);
    return dual_detail::chain(a, t, 1 - t * t);
}
template <std::size_t D>
inline Dual<D> log(const Dual<D>& a) {
    return dual_detail::chain(a, vt::log(a.v), 1 / a.v);
}
template <std::size_t D>
inline Dual<D> sqrt(const Dual<D>& a) {
    const double s = std::sqrt(a.v);
    return dual_detail::chain(a, s, 1 / (2 * s));
}
// At 0 the slope of the side of +0, 1.
template <std::size_t D>
inline Dual<D> fabs(const Dual<D>& a) {
    dual_detail::kink(a);
    return dual_detail::chain(a, std::fabs(a.v), a.v < 0 ? -1.0 : 1.0);
}
// a - q b with q = trunc(a / b), which is constant between the folds.
template <std::size_t D>
inline Dual<D> fmod(const Dual<D>& a, const Dual<D>& b) {
    dual_detail::kink(a, b);
    Dual<D> r(std::fmod(a.v, b.v));
    const double q = std::trunc(a.v / b.v);
    VT_DUAL_EACH
    for (std::size_t k = 0; k < D; ++k) r.d[k] = a.d[k] - q * b.d[k];
    return r;
}
template <std::size_t D, Scalar S>
inline Dual<D> fmod(const Dual<D>& a, S b) {
    dual_detail::kink(a);
    Dual<D> r(std::fmod(a.v, static_cast<double>(b)));
    r.d = a.d;
    return r;
}
template <std::size_t D, Scalar S>
inline Dual<D> fmod(S a, const Dual<D>& b) {
    return fmod(Dual<D>(static_cast<double>(a)), b);
}
template <std::size_t D>
inline Dual<D> floor(const Dual<D>& a) {
    dual_detail::kink(a);
    return Dual<D>(std::floor(a.v));
}

}  // namespace vt

#undef VT_DUAL_EACH
