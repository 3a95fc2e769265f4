// Writes frame/math_tables.h, the constants and tables of vt::math, from
// MPFR at 4096 bits: tests/math/vt_math_tables > frame/math_tables.h. A test
// runs it and compares its output with the header.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr mpfr_prec_t kPrec = 4096;

struct Big {
    mpfr_t v;
    Big() { mpfr_init2(v, kPrec); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

// The double nearest v, and v less it.
double take(mpfr_t v, int bits = 53) {
    mpfr_t t;
    mpfr_init2(t, bits);
    mpfr_set(t, v, MPFR_RNDN);
    const double d = mpfr_get_d(t, MPFR_RNDN);
    mpfr_sub_d(v, v, d, MPFR_RNDN);
    mpfr_clear(t);
    return d;
}

void print_double(const char* name, double d) { std::printf("inline constexpr double %s = %a;\n", name, d); }

// v in three parts NAME_1, NAME_2 (of `bits` bits each) and NAME_3.
void print_parts(const char* name, mpfr_t v, int bits) {
    char n[32];
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(n, sizeof n, "%s_%d", name, i);
        print_double(n, take(v, i < 3 ? bits : 53));
    }
}

// Words of 32 bits of the fraction of v (0 <= v < 1), most significant first.
void print_words(const char* name, const char* what, mpfr_t v, int count) {
    Big f;
    mpfr_set(f.v, v, MPFR_RNDN);
    std::printf("// %s\ninline constexpr std::uint32_t %s[%d] = {", what, name, count);
    for (int i = 0; i < count; ++i) {
        mpfr_mul_2ui(f.v, f.v, 32, MPFR_RNDN);
        const unsigned long w = mpfr_get_ui(f.v, MPFR_RNDZ);
        mpfr_sub_ui(f.v, f.v, w, MPFR_RNDN);
        std::printf("%s0x%08lx,", i % 6 == 0 ? "\n    " : " ", w);
    }
    std::printf("\n};\n");
}

}  // namespace

int main() {
    std::printf(
        "// The constants and tables of vt::math (frame/math.h), written by\n"
        "// tests/math/tables.cpp from MPFR: do not edit.\n"
        "#pragma once\n\n#include <cstdint>\n\nnamespace vt::math::table {\n\n");
    Big pi, x, y;
    mpfr_const_pi(pi.v, MPFR_RNDN);

    // 2/pi, pi/4 and ln 2 as words for the reduction and the multi-word path.
    mpfr_ui_div(x.v, 2, pi.v, MPFR_RNDN);
    print_words("two_over_pi", "2/pi = sum two_over_pi[i] 2^(-32 (i + 1))", x.v, 96);
    mpfr_div_2ui(x.v, pi.v, 2, MPFR_RNDN);
    print_words("pi_over_4", "pi/4, likewise", x.v, 64);
    mpfr_const_log2(y.v, MPFR_RNDN);
    print_words("ln2", "ln 2, likewise", y.v, 64);
    std::printf("\n");

    // pi/256 in three parts, the first two of 27 bits (k pio256_1 exact for
    // k < 2^26); 256/pi; pi/256 as a double-double.
    mpfr_div_2ui(x.v, pi.v, 8, MPFR_RNDN);
    print_parts("pio256", x.v, 27);
    mpfr_ui_div(x.v, 256, pi.v, MPFR_RNDN);
    print_double("inv_pio256", take(x.v));
    mpfr_div_2ui(x.v, pi.v, 8, MPFR_RNDN);
    print_double("pio256_hi", take(x.v));
    print_double("pio256_lo", take(x.v));

    // ln2/128 in three parts, the first two of 35 bits (k ln2_128_1 exact for k < 2^18);
    // 128/ln2; ln 2 in two parts, the first of 42 bits (e ln2_hi exact for e < 2^11).
    mpfr_div_2ui(x.v, y.v, 7, MPFR_RNDN);
    print_parts("ln2_128", x.v, 35);
    mpfr_ui_div(x.v, 128, y.v, MPFR_RNDN);
    print_double("inv_ln2_128", take(x.v));
    mpfr_set(x.v, y.v, MPFR_RNDN);
    print_double("ln2_hi", take(x.v, 42));
    print_double("ln2_lo", take(x.v));
    std::printf("\n");

    // 2^(i/128), hi and lo.
    std::printf("// 2^(i/128): {hi, lo}\ninline constexpr double exp2_128[128][2] = {\n");
    for (int i = 0; i < 128; ++i) {
        mpfr_set_si(x.v, i, MPFR_RNDN);
        mpfr_div_2ui(x.v, x.v, 7, MPFR_RNDN);
        mpfr_ui_pow(x.v, 2, x.v, MPFR_RNDN);
        const double hi = take(x.v);
        std::printf("    {%a, %a},\n", hi, take(x.v));
    }
    std::printf("};\n\n");

    // sin and cos of n pi/256, n = 0 .. 511, and cos hi split in two halves
    // of 26 and 27 bits, for exact products.
    std::printf("// sin(n pi/256) and cos(n pi/256): {sin hi, sin lo, cos hi, cos lo, cos hi's halves}\n");
    std::printf("inline constexpr double sincos_256[512][6] = {\n");
    for (int n = 0; n < 512; ++n) {
        mpfr_mul_si(y.v, pi.v, n, MPFR_RNDN);
        mpfr_div_2ui(y.v, y.v, 8, MPFR_RNDN);
        mpfr_sin(x.v, y.v, MPFR_RNDN);
        const double sh = take(x.v), sl = take(x.v);
        mpfr_cos(x.v, y.v, MPFR_RNDN);
        const double ch = take(x.v), cl = take(x.v);
        const volatile double c = 134217729.0 * ch;
        const double c1 = c - (c - ch);
        std::printf("    {%a, %a, %a, %a, %a, %a},\n", sh, sl, ch, cl, c1, ch - c1);
    }
    std::printf("};\n\n");

    // log: for m in [1 + i/256, 1 + (i+1)/256), c near 1/m with 20 bits (1 and
    // 1/2 at the ends, so that log x near 1 has no table term), and -log c, or
    // -log 2c from i = 106 on (m >= sqrt 2), where the exponent takes one more;
    // -log c's hi is a multiple of 2^-42.
    std::printf("// log: {c, -log(c) hi, lo} for i < 106, {c, -log(2c) hi, lo} from 106 on\n");
    std::printf("inline constexpr double log_256[256][3] = {\n");
    for (int i = 0; i < 256; ++i) {
        double c;
        if (i == 0) {
            c = 1;
        } else if (i == 255) {
            c = 0.5;
        } else {
            mpfr_set_d(x.v, 1 + (i + 0.5) / 256, MPFR_RNDN);
            mpfr_ui_div(x.v, 1, x.v, MPFR_RNDN);
            c = take(x.v, 20);
        }
        mpfr_set_d(x.v, i >= 106 ? 2 * c : c, MPFR_RNDN);
        mpfr_log(x.v, x.v, MPFR_RNDN);
        mpfr_neg(x.v, x.v, MPFR_RNDN);
        // hi a multiple of 2^-42, as e ln2_hi is: their sum is exact.
        mpfr_mul_2ui(x.v, x.v, 42, MPFR_RNDN);
        mpfr_t h;
        mpfr_init2(h, 64);
        mpfr_rint(h, x.v, MPFR_RNDN);
        mpfr_sub(x.v, x.v, h, MPFR_RNDN);
        const double hi = mpfr_get_d(h, MPFR_RNDN) * 0x1p-42 + 0.0;  // no -0
        mpfr_div_2ui(x.v, x.v, 42, MPFR_RNDN);
        mpfr_clear(h);
        std::printf("    {%a, %a, %a},\n", c, hi, take(x.v));
    }
    std::printf("};\n\n}  // namespace vt::math::table\n");
    mpfr_free_cache();
    return 0;
}
