// The inputs of vt::math's tests: for each function, eight classes of the
// ranges that matter, input i drawn from the seed and i alone.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/math.h"

namespace vt::math::testing {

namespace m = vt::math;
namespace d = vt::math::detail;

// Adding the constant first keeps a zero input from staying zero. Each step can be inverted, so
// different inputs give different results.
inline std::uint64_t mix(std::uint64_t z) {  // splitmix64's finaliser
    z += 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Random numbers for input i of function f.
struct Draw {
    std::uint64_t state;
    std::uint64_t next() { return state = mix(state); }
    // The top 53 bits scaled by 2^-53 give an exact double from 0 up to 1 - 2^-53.
    double unit() { return double(next() >> 11) * 0x1p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double sign() { return next() & 1 ? -1.0 : 1.0; }
    // A random mantissa and a binary exponent uniform in [e0, e1).
    double exponent(int e0, int e1) {
        // Needs e0 < e1, since the difference is a divisor. exponent(-30, 30) picks one of the 60
        // exponents from -30 to 29.
        const int e = e0 + int(next() % std::uint64_t(e1 - e0));
        const double m = 1 + unit();
        // A subnormal result is scaled in two steps: for e = -1074 the first gives an exact normal
        // number near 2^-474, and only the second rounds.
        return e < -1022 ? std::ldexp(std::ldexp(m, e + 600), -600) : std::ldexp(m, e);
    }
    double any_finite() {
        for (;;) {
            // Uniform bit patterns make all binary exponents about equally likely. About one
            // pattern in 2048 is an infinity or a NaN and is drawn again.
            const double x = vt::math::detail::from_bits(next());
            if (std::isfinite(x)) return x;
        }
    }
    // within `ulps` steps of v
    double near(double v, int ulps) {
        // With ulps = 8 the remainder runs from 0 to 16, so k runs from -8 to 8.
        const std::int64_t k = std::int64_t(next() % std::uint64_t(2 * ulps + 1)) - ulps;
        // Neighbouring doubles of one sign have neighbouring bit patterns, and a negative k
        // subtracts by unsigned wraparound. The value v must lie more than ulps steps from zero
        // and infinity.
        return vt::math::detail::from_bits(vt::math::detail::bits(v) + std::uint64_t(k));
    }
};

enum Fn { kSin, kCos, kTan, kExp, kTanh, kLog, kFns };
const char* const kNames[kFns] = {"sin", "cos", "tan", "exp", "tanh", "log"};
constexpr int kClasses = 8;
// The names in a row follow the order of the cases in input(), so the two must change together.
const char* const kClassNames[kFns][kClasses] = {
    {"[-10, 10]", "any double", "near k pi/2, k < 2^20", "near k pi/4, k < 2^60", "|x| in 2^[-30, 30]",
     "subnormal and tiny", "|x| in 2^[1000, 1024]", "near 2^-27, 2^-26, 2^19"},
    {}, {}, 
    {"[-20, 20]", "[-745.2, 709.8]", "any double", "near overflow", "near underflow (normal, zero)",
     "subnormal results", "tiny |x|", "|x| in 2^[-60, 10]"},
    {"[-20, 20]", "[-3.2, 3.2]", "any double", "|x| in 2^[-40, 5]", "near 2^-27, 3.2, 19.06, 19.1",
     "subnormal and tiny", "|x| in 2^[100, 1024]", "[-1, 1]"},
    {"(0, 100]", "any positive double", "1 + 2^-k m, k < 60", "subnormal", "|x| in 2^[1000, 1024]",
     "[0.5, 2]", "within 2^20 ulps of 1", "negative and NaN"},
};

// The rows of cos and tan hold null pointers, because these functions share sin's input classes.
inline const char* class_name(int f, int c) { return kClassNames[f == kCos || f == kTan ? kSin : f][c]; }

inline double input(int f, std::uint64_t seed, std::uint64_t i, int& cls) {
    // Mixing f into the seed gives each function its own stream, and no state passes from one
    // input to the next, so a caller may start at any i.
    Draw g{mix(seed * 0x100000001b3u + std::uint64_t(f)) ^ mix(i)};
    cls = int(i % kClasses);
    switch (f) {
    case kSin:
    case kCos:
    case kTan:
        switch (cls) {
        case 0: return g.uniform(-10, 10);
        case 1: return g.any_finite();
        // The multiplier k runs from 1 to 2^20 - 1, never 0. The steps around the rounded product
        // put inputs on both sides of the multiple of pi/2.
        case 2: return g.sign() * g.near(double(1 + g.next() % ((1u << 20) - 1)) * 0x1.921fb54442d18p0, 8);
        case 3: return g.sign() * g.near(double(1 + (g.next() >> 4)) * 0x1.921fb54442d18p-1, 8);
        case 4: return g.sign() * g.exponent(-30, 30);
        case 5: return g.sign() * g.exponent(-1074, -20);
        case 6: return g.sign() * g.exponent(1000, 1024);
        default: {
            const double t[3] = {0x1p-27, 0x1p-26, 0x1p19};
            return g.sign() * g.near(t[g.next() % 3], 64);
        }
        }
    case kExp:
        switch (cls) {
        case 0: return g.uniform(-20, 20);
        case 1: return g.uniform(-745.2, 709.8);
        case 2: return g.any_finite();
        // Doubles here are 2^-43 apart, so 2^24 steps stay within 2^-19, about 0.000002, of the
        // limit.
        case 3: return g.near(0x1.62e42fefa39efp9, 1 << 24);  // ln DBL_MAX
        // Below about -708.396 the result is under the smallest normal number, 2^-1022; below
        // about -745.133 it is under half the smallest subnormal and rounds to zero.
        case 4: return g.near(g.next() & 1 ? -0x1.6232bdd7abcd2p9 : -0x1.74910d52d3051p9, 1 << 24);
        case 5: return g.uniform(-745.2, -708.3);
        case 6: return g.sign() * g.exponent(-1074, -10);
        default: return g.sign() * g.exponent(-60, 10);
        }
    case kTanh:
        switch (cls) {
        case 0: return g.uniform(-20, 20);
        case 1: return g.uniform(-3.2, 3.2);
        case 2: return g.any_finite();
        case 3: return g.sign() * g.exponent(-40, 5);
        case 4: {
            const double t[4] = {0x1p-27, 3.2, 19.06, 19.1};
            return g.sign() * g.near(t[g.next() % 4], 1 << 16);
        }
        case 5: return g.sign() * g.exponent(-1074, -20);
        case 6: return g.sign() * g.exponent(100, 1024);
        default: return g.uniform(-1, 1);
        }
    default:
        switch (cls) {
        case 0: return g.uniform(0, 100);
        case 1: return std::fabs(g.any_finite());
        // The smallest offsets vanish in the sum: 1 + 2^-60 rounds to exactly 1.
        case 2: return 1 + g.sign() * g.exponent(-60, -1);
        // The patterns 1 to 2^52 - 1 are exactly the positive subnormals, without zero and the
        // smallest normal number.
        case 3: return vt::math::detail::from_bits(1 + g.next() % ((std::uint64_t(1) << 52) - 1));
        case 4: return g.exponent(1000, 1024);
        case 5: return g.uniform(0.5, 2);
        // Doubles below 1 lie half as far apart as those above, so this reaches from 1 - 2^-33 to
        // 1 + 2^-32.
        case 6: return g.near(1.0, 1 << 20);
        default: return g.next() % 64 == 0 ? std::nan("") : -std::fabs(g.any_finite());
        }
    }
}

// Here, as in input(), ours4() and level(), log is the default case, so a function added to Fn
// without a case of its own would be treated as log.
inline double ours(int f, double x) {
    switch (f) {
    case kSin: return m::sin(x);
    case kCos: return m::cos(x);
    case kTan: return m::tan(x);
    case kExp: return m::exp(x);
    case kTanh: return m::tanh(x);
    default: return m::log(x);
    }
}

inline void ours4(int f, const double* in, double* out) {
    switch (f) {
    case kSin: return m::sin4(in, out);
    case kCos: return m::cos4(in, out);
    case kTan: return m::tan4(in, out);
    case kExp: return m::exp4(in, out);
    case kTanh: return m::tanh4(in, out);
    default: return m::log4(in, out);
    }
}

// Level N of the exact path (32 N bits) alone: false where it leaves the
// rounding open. log starts from y0 + y0_lo, as from the stage before.
template <int N>
bool level(int f, double x, double y0, double y0_lo, double& out) {
    // The trigonometric functions share one routine, told apart by its second argument; y0 and
    // y0_lo matter to log alone.
    switch (f) {
    case kSin: return d::trig_mp<N>(x, 0, out);
    case kCos: return d::trig_mp<N>(x, 1, out);
    case kTan: return d::trig_mp<N>(x, 2, out);
    case kExp: return d::exp_mp_round<N>(x, out);
    case kTanh: return d::tanh_mp<N>(x, out);
    default: return d::log_mp<N>(x, y0, y0_lo, out);
    }
}

}  // namespace vt::math::testing
