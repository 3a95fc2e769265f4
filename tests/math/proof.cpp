// vt::math against MPFR: every function on COUNT inputs drawn from the ranges
// that matter, each result compared bit for bit with MPFR's nearest double;
// the four-lane forms against the scalar ones; every fast stage's error
// against the bound its rounding test assumes. The inputs come from the seed
// and their index alone, so the report is the same for any thread count.
//
//   vt_math_proof [--count N] [--seed S] [--threads T] [--exact | --libc] [FUNCTION ...]
//
// --exact sends every input to the exact path instead (the one the rounding
// tests fall back on), each of its levels alone; --libc compares the C
// library's functions, for what they round otherwise. The exit status is 1
// on any difference.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/math.h"
#include "inputs.h"

namespace {

using namespace vt::math::testing;
namespace d = vt::math::detail;

// The exact path alone, where it applies: each level of Ziv's loop (128,
// 256, 512 and 1024 bits) by itself. Returns the levels run (0 where the
// path does not apply); decided[l] tells whether level l rounded, into out[l].
constexpr int kLevels = 4;

int exact_path(int f, double x, bool* decided, double* out) {
    const double ax = std::fabs(x);
    if (!std::isfinite(x)) return 0;
    double y0 = 0, y0_lo = 0;
    // Only log hands level() a starting value; for the other functions y0 and y0_lo stay 0.
    switch (f) {
    case kSin:
    case kCos:
    case kTan:
        if (ax < 0x1p-27) return 0;
        break;
    case kExp:
        // Above 709.8 e^x passes the largest double, whose logarithm is about 709.78, and below
        // -745.2 it is under half the smallest subnormal, whose logarithm is about -745.13.
        // Between these limits and the 708 where stages() stops, the exact path is still exercised
        // here.
        if (ax < 0x1p-54 || x > 709.8 || x < -745.2) return 0;
        break;
    case kTanh:
        if (ax < 0x1p-27 || ax >= 19.1) return 0;
        break;
    default: {
        // From the double-double stage, as the function starts it.
        if (!(x > 0) || x == 1) return 0;
        double err;
        if (x < 0x1p-1022) {
            // A subnormal x is scaled to a normal number first: 2^-1074 becomes 2^-1022, without
            // rounding. Since log x = log(x 2^52) - 52 ln 2, the next line takes the shift back
            // out.
            d::log_fast(x * 0x1p52, y0, y0_lo, err);
            y0 -= 52 * 0x1.62e42fefa39efp-1;
            // The subtraction above rounds y0 to a double, so the old low part no longer belongs
            // to it.
            y0_lo = 0;
        } else {
            d::log_fast(x, y0, y0_lo, err);
        }
    }
    }
    // The levels run without stopping at the first that decides, so the wider ones get tested on
    // easy inputs too. The template argument counts 32-bit words: 4 make 128 bits, 32 make 1024.
    decided[0] = level<4>(f, x, y0, y0_lo, out[0]);
    decided[1] = level<8>(f, x, y0, y0_lo, out[1]);
    decided[2] = level<16>(f, x, y0, y0_lo, out[2]);
    decided[3] = level<32>(f, x, y0, y0_lo, out[3]);
    return kLevels;
}

using MpfrFn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
// Indexed by the same f as the switches and kNames, so the order here has to follow the function
// numbers.
const MpfrFn kMpfr[kFns] = {mpfr_sin, mpfr_cos, mpfr_tan, mpfr_exp, mpfr_tanh, mpfr_log};

// A fast stage as the function runs it: hi + lo (times 2^e) within err.
struct Stage {
    // A negative err marks a stage that does not run for the input; check_block then leaves hi and
    // lo alone.
    double hi, lo, err;
    // Stays 0 except for exp, whose stages return a power of two apart from hi + lo.
    int e;
};
constexpr int kMaxStages = 2;
// A null name ends a function's list, and main's report stops there.
const char* const kStageNames[kFns][kMaxStages] = {
    {"kernel", nullptr}, {"kernel", nullptr}, {"kernel", nullptr}, {"doubles", "double-double"},
    {"doubles", "double-double"}, {"doubles", "double-double"}};

// The stages that run for x, in order; returns how many.
int stages(int f, double x, Stage* s) {
    const double ax = std::fabs(x);
    if (!std::isfinite(x)) return 0;
    // The caller passes the array uninitialised, and check_block scales by e for each stage it
    // measures, so the functions that set no exponent need 0 here.
    s[0].e = s[1].e = 0;
    switch (f) {
    case kSin:
    case kCos:
        if (ax < (f == kSin ? 0x1p-26 : 0x1p-27)) return 0;
        // When the fast stage declines x the answer is 0 stages, and the input is counted under no
        // stage at all.
        return d::sincos_fast(x, f == kCos, s[0].hi, s[0].lo, s[0].err) ? 1 : 0;
    case kTan:
        if (ax < 0x1p-27) return 0;
        return d::tan_fast(x, s[0].hi, s[0].lo, s[0].err) ? 1 : 0;
    case kExp: {
        if (ax < 0x1p-54 || ax >= 708) return 0;
        d::I64 e;
        const auto q = d::exp_quick(x, s[0].err, e);
        // The error was already written through the reference argument, so it is read back into
        // the same slot. e has to be stored before exp_fast overwrites it below.
        s[0] = {q.hi, q.lo, s[0].err, int(e)};
        const auto v = d::exp_fast(x, s[1].err, e);
        s[1] = {v.hi, v.lo, s[1].err, int(e)};
        return 2;
    }
    case kTanh:
        if (ax < 0x1p-27 || ax >= 19.1) return 0;
        if (ax >= 3.2) {
            d::tanh_quick(x, s[0].hi, s[0].lo, s[0].err);
            d::tanh_fast(x, s[1].hi, s[1].lo, s[1].err);
            return 2;
        }
        // Below 3.2 only the second stage runs. It keeps slot 1, so its worst ratio and open count
        // add up under the same name as for larger x, and slot 0 gets the negative err that marks
        // it as skipped.
        d::tanh_fast(x, s[1].hi, s[1].lo, s[1].err);
        s[0] = {0, 0, -1, 0};  // not run
        return 2;
    default:
        if (!(x >= 0x1p-1022)) return 0;
        d::log_quick(x, s[0].hi, s[0].lo, s[0].err);
        d::log_fast(x, s[1].hi, s[1].lo, s[1].err);
        return 2;
    }
}

const char* const kLevelNames[4] = {"128 bits", "256 bits", "512 bits", "1024 bits"};

struct Diff {
    std::uint64_t index;
    double x, got, want;
    // Holds only pointers to string literals, so a Diff can be copied between tallies and outlive
    // the worker that made it.
    const char* what;
};

// Each chunk of inputs fills its own tally, and add() merges it into the function's total. Sums
// and maxima do not depend on the order of merging, so neither do the counts.
struct Tally {
    std::uint64_t inputs = 0, diffs = 0, four_diffs = 0, bound_misses = 0, exact_inputs = 0;
    std::uint64_t per_class[kClasses] = {}, diffs_per_class[kClasses] = {}, exact_per_class[kClasses] = {};
    std::uint64_t undecided[4] = {};           // left open by stage s (and all before it), or level l
    double worst[kMaxStages] = {};             // the largest error / bound
    std::vector<Diff> first;                   // by index, at most kKeep
    void add(const Tally& t) {
        inputs += t.inputs;
        diffs += t.diffs;
        four_diffs += t.four_diffs;
        bound_misses += t.bound_misses;
        exact_inputs += t.exact_inputs;
        for (int c = 0; c < kClasses; ++c) {
            per_class[c] += t.per_class[c];
            diffs_per_class[c] += t.diffs_per_class[c];
            exact_per_class[c] += t.exact_per_class[c];
        }
        for (int s = 0; s < 4; ++s) undecided[s] += t.undecided[s];
        for (int s = 0; s < kMaxStages; ++s) worst[s] = std::max(worst[s], t.worst[s]);
        first.insert(first.end(), t.first.begin(), t.first.end());
        // Chunks finish in any order, so the joined list is sorted before it is cut: what remains
        // are the lowest indices among those recorded.
        std::sort(first.begin(), first.end(), [](const Diff& a, const Diff& b) { return a.index < b.index; });
        if (first.size() > kKeep) first.resize(kKeep);
    }
    static constexpr std::size_t kKeep = 8;
};

// Any NaN matches any other, whatever its sign or payload. Everything else is compared by bits, so
// 0 and -0 count as different.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || vt::math::detail::bits(a) == vt::math::detail::bits(b);
}

// Checks one block of four inputs.
enum Mode { kOurs, kExactPath, kLibc };

double libc(int f, double x) {
    switch (f) {
    case kSin: return std::sin(x);
    case kCos: return std::cos(x);
    case kTan: return std::tan(x);
    case kExp: return std::exp(x);
    case kTanh: return std::tanh(x);
    default: return std::log(x);
    }
}

// The MPFR variables belong to the calling thread and are reused from block to block. mx and my
// have 53 bits like a double; big and diff have 300 for measuring errors. The expected values come
// first, then the chosen mode decides what is compared with them.
void check_block(int f, std::uint64_t seed, std::uint64_t i0, Mode mode, Tally& t, mpfr_t mx, mpfr_t my, mpfr_t big,
                 mpfr_t diff) {
    double in[4], want[4], got[4];
    int cls[4];
    for (int k = 0; k < 4; ++k) {
        in[k] = input(f, seed, i0 + k, cls[k]);
        mpfr_set_d(mx, in[k], MPFR_RNDN);
        const int inexact = kMpfr[f](my, mx, MPFR_RNDN);
        // Rounding to 53 bits and then again to the fewer bits of a subnormal could go wrong at a
        // tie. The ternary value from the first rounding lets MPFR correct for that, so want is
        // f(x) rounded once.
        mpfr_subnormalize(my, inexact, MPFR_RNDN);
        want[k] = mpfr_get_d(my, MPFR_RNDN);
    }
    auto record = [&](int k, double g, const char* what) {
        // Only the details are capped at kKeep; the counters go on.
        if (t.first.size() < Tally::kKeep) t.first.push_back({i0 + std::uint64_t(k), in[k], g, want[k], what});
    };
    for (int k = 0; k < 4; ++k) {
        ++t.inputs;
        ++t.per_class[cls[k]];
        if (mode == kLibc) {
            const double g = libc(f, in[k]);
            if (!same(g, want[k])) {
                ++t.diffs;
                ++t.diffs_per_class[cls[k]];
                record(k, g, "C library");
            }
            continue;
        }
        if (mode == kExactPath) {
            bool decided[kLevels];
            double g[kLevels];
            if (!exact_path(f, in[k], decided, g)) continue;
            ++t.exact_inputs;
            for (int l = 0; l < kLevels; ++l) {
                if (!decided[l]) ++t.undecided[l];
                // An undecided level may hold a wrong value without fault, since the next one
                // would take over. The last has no successor, so its result is compared in any
                // case. One input can therefore add up to four differences.
                if ((decided[l] || l == kLevels - 1) && !same(g[l], want[k])) {
                    ++t.diffs;
                    ++t.diffs_per_class[cls[k]];
                    record(k, g[l], kLevelNames[l]);
                }
            }
            continue;
        }
        got[k] = ours(f, in[k]);
        if (!same(got[k], want[k])) {
            ++t.diffs;
            ++t.diffs_per_class[cls[k]];
            record(k, got[k], "");
        }
        // Each stage's error against its bound (on one input in 16), and
        // how many inputs it leaves open.
        Stage s[kMaxStages];
        const int n = stages(f, in[k], s);
        // Blocks start at multiples of 4, so this picks the first input of every fourth block and
        // spares the others the 300-bit evaluation.
        const bool bound = (i0 + std::uint64_t(k)) % 16 == 0 && n > 0;
        if (bound) {
            // The first loop left mx holding the block's last input, so it is loaded again.
            mpfr_set_d(mx, in[k], MPFR_RNDN);
            kMpfr[f](big, mx, MPFR_RNDN);  // f(x) to 300 bits
        }
        // True until some stage passes its rounding test. Later stages are still measured against
        // their bounds, but no longer counted, so undecided[j] is the number of inputs that stages
        // 0 to j all left open.
        bool open = true;
        for (int j = 0; j < n; ++j) {
            if (s[j].err < 0) {  // this stage does not run for x
                if (open) ++t.undecided[j];
                continue;
            }
            double out;
            if (open && d::round_test(s[j].hi, s[j].lo, s[j].err, out)) open = false;
            if (open) ++t.undecided[j];
            // Open after the last stage means that the function would fall back on the exact path.
            if (open && j == n - 1) ++t.exact_per_class[cls[k]];
            if (!bound) continue;
            // |hi + lo - f(x) 2^-e| <= err
            mpfr_mul_2si(diff, big, -s[j].e, MPFR_RNDN);
            // Subtracting hi and then lo cancels the leading digits of f(x); the 300 bits leave
            // enough behind to measure the small remainder.
            mpfr_sub_d(diff, diff, s[j].hi, MPFR_RNDN);
            mpfr_sub_d(diff, diff, s[j].lo, MPFR_RNDN);
            const double e = std::fabs(mpfr_get_d(diff, MPFR_RNDU));
            // An error of 2^-71 under a bound of 2^-70 gives 0.5, and anything above 1 is a miss.
            // With a bound of 0 an exact stage gives 0 and any error infinity, which avoids
            // dividing 0 by 0.
            const double ratio = s[j].err > 0 ? e / s[j].err : (e > 0 ? INFINITY : 0);
            t.worst[j] = std::max(t.worst[j], ratio);
            if (ratio > 1) {
                ++t.bound_misses;
                record(k, s[j].hi + s[j].lo, kStageNames[f][j]);
            }
        }
    }
    // Only this mode fills got, which the lane comparison below reads.
    if (mode != kOurs) return;
    double four[4];
    ours4(f, in, four);
    for (int k = 0; k < 4; ++k) {
        if (!same(four[k], got[k])) {
            ++t.four_diffs;
            record(k, four[k], "four lanes");
        }
    }
}

// Doubles' exponent range, subnormals included (with mpfr_subnormalize).
// MPFR keeps it for each thread.
void set_range() {
    // MPFR's significands lie in [1/2, 1), so the smallest positive number is 2^(-1073 - 1) =
    // 2^-1074, the smallest subnormal double. With emax 1024 values stay below 2^1024 and overflow
    // where doubles do.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
}

// The values the standard fixes, and the edges of the ranges.
int check_specials(int f) {
    const double v[] = {0.0, INFINITY, NAN, 0x1p-1022, 0x1p-1074, 0x1.fffffffffffffp1023, 1.0, 0x1p-26, 0x1p-27,
                        0x1p-54, 0x1p19, 708.0, 709.8, 745.2, 19.1, 3.2, 0.5, 2.0, 0x1.62e42fefa39efp9};
    int bad = 0;
    mpfr_t mx, my;
    mpfr_init2(mx, 53);
    mpfr_init2(my, 53);
    for (double a : v) {
        // Both signs are tried, which brings in -0 and, for log, negative arguments, where MPFR's
        // answer is NaN.
        for (double x : {a, -a}) {
            mpfr_set_d(mx, x, MPFR_RNDN);
            const int inexact = kMpfr[f](my, mx, MPFR_RNDN);
            mpfr_subnormalize(my, inexact, MPFR_RNDN);
            const double want = mpfr_get_d(my, MPFR_RNDN), got = ours(f, x);
            if (!same(got, want)) {
                std::printf("  %s(%a) = %a, MPFR %a\n", kNames[f], x, got, want);
                ++bad;
            }
        }
    }
    mpfr_clear(mx);
    mpfr_clear(my);
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = 1000000, seed = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    Mode mode = kOurs;
    std::vector<int> fns;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        // An option given last, without its value, falls through to the search for a function name
        // and ends in the usage message.
        if ((arg == "--count" || arg == "--seed" || arg == "--threads") && a + 1 < argc) {
            const unsigned long long v = std::strtoull(argv[++a], nullptr, 10);
            if (arg == "--count") count = v;
            if (arg == "--seed") seed = v;
            if (arg == "--threads") threads = unsigned(std::max(1ull, v));
        } else if (arg == "--exact") {
            mode = kExactPath;
        } else if (arg == "--libc") {
            mode = kLibc;
        } else {
            const auto* p = std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return arg == n; });
            if (p == std::end(kNames)) {
                std::fprintf(stderr, "usage: vt_math_proof [--count N] [--seed S] [--threads T] [--exact | --libc] [FUNCTION ...]\n");
                return 2;
            }
            fns.push_back(int(p - std::begin(kNames)));
        }
    }
    if (fns.empty()) {
        for (int f = 0; f < kFns; ++f) fns.push_back(f);
    }
    // check_block takes four inputs at a time, so the count is rounded up: 10 becomes 13 / 4 * 4 =
    // 12.
    count = (count + 3) / 4 * 4;
    // For this thread, where check_specials runs; each worker sets its own.
    set_range();
    std::printf("vt_math_proof: %s, seed %" PRIu64 ", %" PRIu64 " inputs a function, %u threads\n",
                mode == kExactPath ? "the exact path" : mode == kLibc ? "the C library's functions against MPFR" : "every function against MPFR",
                seed, count, threads);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (int f : fns) {
        const auto t0 = std::chrono::steady_clock::now();
        // A multiple of 4, so no block straddles two chunks.
        constexpr std::uint64_t kChunk = 4096;
        std::atomic<std::uint64_t> next{0};
        Tally total;
        std::mutex lock;
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < threads; ++w) {
            pool.emplace_back([&] {
                set_range();
                mpfr_t mx, my, big, diff;
                mpfr_init2(mx, 53);
                mpfr_init2(my, 53);
                mpfr_init2(big, 300);
                mpfr_init2(diff, 300);
                for (;;) {
                    // Workers take chunks until none is left. With 10000 inputs they start at 0,
                    // 4096 and 8192, the last one cut short at 10000, and whoever draws 12288
                    // stops.
                    const std::uint64_t c0 = next.fetch_add(kChunk);
                    if (c0 >= count) break;
                    // A tally of its own for each chunk means the lock is taken once in up to 4096
                    // inputs.
                    Tally t;
                    for (std::uint64_t i = c0; i < std::min(count, c0 + kChunk); i += 4) check_block(f, seed, i, mode, t, mx, my, big, diff);
                    std::lock_guard<std::mutex> g(lock);
                    total.add(t);
                }
                mpfr_clear(mx);
                mpfr_clear(my);
                mpfr_clear(big);
                mpfr_clear(diff);
                // MPFR caches constants such as pi for each thread, so the worker has to release
                // them before it ends.
                mpfr_free_cache();
            });
        }
        // The workers hold references to next, total and lock, which go out of scope with this
        // iteration. After the join total can be read without the lock.
        for (auto& t : pool) t.join();
        const int special = mode == kOurs ? check_specials(f) : 0;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-5s %" PRIu64 " inputs, %" PRIu64 " differ from MPFR", kNames[f], total.inputs, total.diffs);
        if (mode == kExactPath) {
            std::printf(", %" PRIu64 " through the exact path, left open by", total.exact_inputs);
            for (int l = 0; l < kLevels; ++l) std::printf("%s %s %" PRIu64, l ? "," : "", kLevelNames[l], total.undecided[l]);
        } else if (mode == kOurs) {
            std::printf(", %d special values differ, four lanes: %" PRIu64 " differ from one lane", special, total.four_diffs);
        }
        std::printf(" (%.1f s)\n", secs);
        if (mode == kOurs) {
            for (int j = 0; j < kMaxStages && kStageNames[f][j]; ++j) {
                std::printf("      stage %s: largest error %.3f of its bound, leaves %" PRIu64 " open\n", kStageNames[f][j],
                            total.worst[j], total.undecided[j]);
            }
        }
        std::printf("      inputs by class:");
        for (int c = 0; c < kClasses; ++c) std::printf("%s %s %" PRIu64, c ? "," : "", class_name(f, c), total.per_class[c]);
        std::printf("\n");
        if (mode == kOurs) {
            std::printf("      left to the exact path by class:");
            for (int c = 0; c < kClasses; ++c) std::printf("%s %s %" PRIu64, c ? "," : "", class_name(f, c), total.exact_per_class[c]);
            std::printf("\n");
        }
        if (total.diffs) {
            std::printf("      differences by class:");
            for (int c = 0; c < kClasses; ++c) std::printf("%s %s %" PRIu64, c ? "," : "", class_name(f, c), total.diffs_per_class[c]);
            std::printf("\n");
        }
        // The list also holds bound misses and lane differences, so it can have entries when no
        // result differs from MPFR.
        for (const Diff& e : total.first) {
            std::printf("      input %" PRIu64 ": %s(%a) = %a, MPFR %a %s\n", e.index, kNames[f], e.x, e.got, e.want, e.what);
        }
        std::fflush(stdout);
        // Once set, the status stays 1 for the remaining functions. Inputs left open by a stage or
        // level are reported but are no failure.
        if (total.diffs || total.four_diffs || total.bound_misses || special) status = 1;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s in %.1f s\n", status ? "FAILED" : "all equal", secs);
    return status;
}
