// vt::math without MPFR: the values the C standard fixes, the edges of the
// ranges (values from MPFR), the four-lane forms in place, and which
// functions sys_or_own picks. tests/math/proof.cpp compares with MPFR itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "frame/math.h"

namespace {

namespace m = vt::math;
using Fn = double (*)(double);
using Fn4 = void (*)(const double*, double*);

std::uint64_t bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The same double, or both NaN.
::testing::AssertionResult same(double got, double want) {
    if ((std::isnan(got) && std::isnan(want)) || bits(got) == bits(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << want;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* name;
    Fn f;
    double x, want;
};

const Case kCases[] = {
    // The sign of zero, infinities and NaN as the C standard has them.
    {"sin", m::sin, 0.0, 0.0}, {"sin", m::sin, -0.0, -0.0}, {"sin", m::sin, kInf, kNan}, {"sin", m::sin, -kInf, kNan},
    {"sin", m::sin, kNan, kNan}, {"cos", m::cos, -0.0, 1.0}, {"cos", m::cos, kInf, kNan}, {"cos", m::cos, kNan, kNan},
    {"tan", m::tan, -0.0, -0.0}, {"tan", m::tan, 0.0, 0.0}, {"tan", m::tan, -kInf, kNan},
    {"exp", m::exp, -0.0, 1.0}, {"exp", m::exp, kInf, kInf}, {"exp", m::exp, -kInf, 0.0}, {"exp", m::exp, kNan, kNan},
    {"exp", m::exp, 1000.0, kInf}, {"exp", m::exp, -1000.0, 0.0},
    {"tanh", m::tanh, -0.0, -0.0}, {"tanh", m::tanh, kInf, 1.0}, {"tanh", m::tanh, -kInf, -1.0}, {"tanh", m::tanh, kNan, kNan},
    {"log", m::log, 1.0, 0.0}, {"log", m::log, 0.0, -kInf}, {"log", m::log, -0.0, -kInf}, {"log", m::log, -1.0, kNan},
    {"log", m::log, -kInf, kNan}, {"log", m::log, kInf, kInf}, {"log", m::log, kNan, kNan},
    // Subnormals, overflow and underflow, the largest arguments (from MPFR).
    {"sin", m::sin, 0x1p-1074, 0x1p-1074}, {"tanh", m::tanh, -0x1p-1074, -0x1p-1074}, {"cos", m::cos, 0x1p-1074, 1.0},
    {"exp", m::exp, -0x1.74910d52d3051p+9, 0x1p-1074}, {"exp", m::exp, -0x1.74910d52d3052p+9, 0.0},
    {"exp", m::exp, -0x1.6232bdd7abcd2p+9, 0x1.000000000007cp-1022},
    {"exp", m::exp, 0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023}, {"exp", m::exp, 0x1.62e42fefa39fp+9, kInf},
    {"log", m::log, 0x1p-1074, -0x1.74385446d71c3p+9}, {"log", m::log, 0x1.fffffffffffffp+1023, 0x1.62e42fefa39efp+9},
    {"sin", m::sin, 0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8}, {"cos", m::cos, 0x1p+1023, -0x1.a719f26c232bfp-1},
    {"sin", m::sin, 0x1.5b2a11a28fa91p+999, 0x1.31f7b1fff8a57p-1}, {"tan", m::tan, 0x1.921fb54442d18p+0, 0x1.d02967c31cdb5p+53},
    {"tanh", m::tanh, 19.0, 0x1.fffffffffffffp-1},
};

TEST(Math, StandardValuesAndEdges) {
    for (const Case& c : kCases) EXPECT_TRUE(same(c.f(c.x), c.want)) << c.name << "(" << std::hexfloat << c.x << ")";
}

// sin4(a, a) and the rest: in place, lanes of every kind at once (specials,
// the exact path's, large arguments) give what one lane gives.
TEST(Math, FourLanesInPlaceAsOneLane) {
    const struct {
        Fn f;
        Fn4 f4;
    } fns[] = {{m::sin, m::sin4}, {m::cos, m::cos4}, {m::tan, m::tan4},
               {m::exp, m::exp4}, {m::tanh, m::tanh4}, {m::log, m::log4}};
    const double xs[] = {0.5, -0.0, kNan, 1e300, 0x1.0000000000014p+0, -745.0, 3.3, 2.0, 0x1p-1074, 710.0, -kInf, 1.0};
    for (const auto& fn : fns) {
        for (int start = 0; start + 4 <= int(std::size(xs)); ++start) {
            double a[4];
            std::memcpy(a, xs + start, sizeof a);
            fn.f4(a, a);
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(a[i], fn.f(xs[start + i]))) << std::hexfloat << xs[start + i];
        }
    }
}

// Ours by default; the C library's under VT_SYSTEM_MATH. The C library's sin
// rounds some of these inputs otherwise than ours, so that a wrong choice shows.
TEST(Math, SysOrOwnPicksByTheBuild) {
    int own = 0, libc = 0, apart = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = -10 + i * (20.0 / 20000) + 0x1p-30 * i;
        const double v = m::sys_or_own::sin(x);
        own += bits(v) == bits(m::sin(x));
        libc += bits(v) == bits(std::sin(x));
        apart += bits(m::sin(x)) != bits(std::sin(x));
    }
    ASSERT_GT(apart, 0) << "no input tells the two apart";
#if VT_SYSTEM_MATH
    EXPECT_EQ(libc, 20000);
#else
    EXPECT_EQ(own, 20000);
    EXPECT_LT(libc, 20000);
#endif
}

}  // namespace
