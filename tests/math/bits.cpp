// The bits of vt::math on a table of inputs, as one hash a line: each
// function, its four-lane form, its exact path from the start of Ziv's loop
// and each level of it alone. tests/math/bits.sh compares the lines of
// builds for other compilers, optimisation levels and WebAssembly with the
// native ones. --dump prints every value instead.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "inputs.h"

namespace {

using namespace vt::math::testing;
namespace d = vt::math::detail;

struct Hash {
    std::uint64_t h = 0xcbf29ce484222325u, n = 0;
    bool dump;
    const char* what;
    void add(double x, double y) {
        // A NaN's sign and payload are left open by IEEE 754 and WebAssembly.
        const std::uint64_t b = y != y ? 0x7ff8000000000000u : vt::math::detail::bits(y);
        for (int i = 0; i < 8; ++i) h = (h ^ ((b >> (8 * i)) & 0xff)) * 0x100000001b3u;
        ++n;
        if (dump) std::printf("%s %a %a\n", what, x, y);
    }
    void print() const {
        if (!dump) std::printf("%s %" PRIu64 " %016" PRIx64 "\n", what, n, h);
    }
};

// Where the exact path applies.
bool exact_domain(int f, double x) {
    const double ax = std::fabs(x);
    if (!std::isfinite(x)) return false;
    switch (f) {
    case kExp: return ax >= 0x1p-54 && x <= 709.8 && x >= -745.2;
    case kTanh: return ax >= 0x1p-27 && ax < 19.1;
    case kLog: return x > 0 && x != 1;
    default: return ax >= 0x1p-27;
    }
}

double slow(int f, double x) {
    switch (f) {
    case kSin: return d::trig_slow<0>(x);
    case kCos: return d::trig_slow<1>(x);
    case kTan: return d::trig_slow<2>(x);
    case kExp: return d::exp_slow(x);
    case kTanh: return d::tanh_slow(x);
    default: return d::log_slow(x, vt::math::log(x), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool dump = argc > 1 && std::strcmp(argv[1], "--dump") == 0;
    constexpr std::uint64_t kCount = 40000, kExact = 400, kLevel = 100, kSeed = 7;
    for (int f = 0; f < kFns; ++f) {
        char names[7][32];
        const char* kinds[7] = {"", "four", "exact", "128-bit", "256-bit", "512-bit", "1024-bit"};
        Hash h[7];
        for (int k = 0; k < 7; ++k) {
            std::snprintf(names[k], sizeof names[k], "%s%s%s", kNames[f], k ? " " : "", kinds[k]);
            h[k].dump = dump;
            h[k].what = names[k];
        }
        int cls;
        for (std::uint64_t i = 0; i < kCount; i += 4) {
            double in[4], out[4];
            for (int k = 0; k < 4; ++k) {
                in[k] = input(f, kSeed, i + k, cls);
                h[0].add(in[k], ours(f, in[k]));
            }
            ours4(f, in, out);
            for (int k = 0; k < 4; ++k) h[1].add(in[k], out[k]);
        }
        std::uint64_t done = 0;
        for (std::uint64_t i = 0; done < kExact; ++i) {
            const double x = input(f, kSeed + 1, i, cls);
            if (!exact_domain(f, x)) continue;
            h[2].add(x, slow(f, x));
            if (done < kLevel) {
                double out = 0;  // -1 where a level leaves the rounding open
                h[3].add(x, level<4>(f, x, m::log(x), 0, out) ? out : -1.0);
                h[4].add(x, level<8>(f, x, m::log(x), 0, out) ? out : -1.0);
                h[5].add(x, level<16>(f, x, m::log(x), 0, out) ? out : -1.0);
                h[6].add(x, level<32>(f, x, m::log(x), 0, out) ? out : -1.0);
            }
            ++done;
        }
        for (auto& k : h) k.print();
    }
    return 0;
}
