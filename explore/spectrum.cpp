#include "spectrum.h"

#include <algorithm>
#include <cmath>

#include "explore/lyapunov.h"

namespace vt::explore {

std::string no_spectrum(const classdata::Facts& f) {
    if (!f.tangent)
        return f.name + " has no tangent map" + (f.no_tangent.empty() ? "" : ": " + f.no_tangent);
    if (!f.stateless.empty()) return f.name + ": its outlets are not its state: " + f.stateless;
    return "";
}

bool time_step(const classdata::Facts& f, const Setup& setup, double& dt, std::string& error) {
    dt = 0;
    if (!f.time.given) return false;
    Tracker tracker(f);
    if (!tracker.follow(setup, error)) return false;
    for (const Drive& d : setup.exact) tracker.value(d.selector, d.value);
    return tracker.at(f.time.position, dt);
}

double standard_error(const std::vector<double>& values) {
    if (values.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    double mean = 0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double var = 0;
    for (double v : values) var += (v - mean) * (v - mean);
    const double m = static_cast<double>(values.size());
    return std::sqrt(var / (m * (m - 1)));
}

double kaplan_yorke(std::vector<double> exponents) {
    std::sort(exponents.begin(), exponents.end(), [](double a, double b) { return a > b; });
    double sum = 0;
    std::size_t k = 0;
    for (; k < exponents.size(); ++k) {
        if (!(sum + exponents[k] >= 0)) break;
        sum += exponents[k];
    }
    if (k == 0 || k == exponents.size()) return static_cast<double>(k);
    return static_cast<double>(k) + sum / std::fabs(exponents[k]);
}

namespace {

// The frame's arithmetic over n x n matrices held column by column; N is n
// where it is known when compiled (the loops then unroll), 0 where it is not.
template <int N>
struct Frame {
    int n;
    int size() const { return N ? N : n; }

    double dot(const double* a, const double* b) const {
        const int m = size();
        double s = 0;
#pragma GCC unroll 8
        for (int i = 0; i < m; ++i) s += a[i] * b[i];
        return s;
    }
    void less(double* a, double c, const double* b) const {  // a -= c b
        const int m = size();
#pragma GCC unroll 8
        for (int i = 0; i < m; ++i) a[i] -= c * b[i];
    }
    // to = J from, J held row by row.
    void multiply(const double* jacobian, const double* from, double* to) const {
        const int m = size();
#pragma GCC unroll 8
        for (int j = 0; j < m; ++j)
#pragma GCC unroll 8
            for (int i = 0; i < m; ++i)
                to[static_cast<std::size_t>(j) * m + i] =
                    dot(jacobian + static_cast<std::size_t>(i) * m, from + static_cast<std::size_t>(j) * m);
    }
    // A = QR: a becomes Q, and squares the squares of R's diagonal. The
    // columns are made orthogonal first, each projected out with the square
    // of its length, and unit after, so that no square root or division
    // waits on another. A column of 0 stays 0 (its square 0); one whose
    // square is not a normal double (past the range, or below it) leaves
    // its square inf or 0 and the frame unusable: the caller stops.
    void qr(double* a, double* squares) const {
        const int m = size();
        double before[N ? N : 1];
        std::vector<double> dynamic(N ? 0 : static_cast<std::size_t>(m));
        double* const was = N ? before : dynamic.data();
        for (int j = 0; j < m; ++j)  // the squares before any projection, for the test below
            was[j] = dot(a + static_cast<std::size_t>(j) * m, a + static_cast<std::size_t>(j) * m);
        for (int k = 0; k < m; ++k) {
            double* q = a + static_cast<std::size_t>(k) * m;
            double s = dot(q, q);
            // Twice is enough: a column that lost more than half its square
            // to the projections is projected again on the columns before it.
            if (k > 0 && s < was[k] * 0.5) {
                for (int j = 0; j < k; ++j)
                    if (squares[j] > 0) {
                        const double* p = a + static_cast<std::size_t>(j) * m;
                        less(q, dot(p, q) / squares[j], p);
                    }
                s = dot(q, q);
            }
            squares[k] = s;
            if (!(s > 0) || !std::isfinite(s)) continue;
            const double inverse = 1 / s;
            for (int j = k + 1; j < m; ++j) {
                double* c = a + static_cast<std::size_t>(j) * m;
                less(c, dot(q, c) * inverse, q);
            }
        }
        for (int k = 0; k < m; ++k) {
            if (!(squares[k] > 0) || !std::isfinite(squares[k])) continue;
            double* q = a + static_cast<std::size_t>(k) * m;
            const double inverse = 1 / std::sqrt(squares[k]);
#pragma GCC unroll 8
            for (int i = 0; i < m; ++i) q[i] *= inverse;
        }
    }
};

// What a run of the frame keeps between its steps.
struct Run {
    Instance* inst;
    Tangent tangent;
    int n;
    long transient, steps;
    int every, blocks;
    long bang = 0;
    unsigned flags = 0;
    std::vector<double> sums, block_sums;
    std::vector<long> block_spans;
};

bool finite(const double* v, int n) {
    double probe = 0;  // NaN once some value is not finite
    for (int k = 0; k < n; ++k) probe += v[k] - v[k];
    return probe == 0;
}

// The transient, then the steps with the frame; the kind of the outcome.
template <int N>
Spectrum::Kind carry(Run& run) {
    const Frame<N> frame{run.n};
    const int n = frame.size();
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    std::vector<double> jacobian(nn), q(nn, 0.0), moved(nn), squares(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) q[static_cast<std::size_t>(k) * n + k] = 1;
    Instance& inst = *run.inst;
    Object* object = inst.object();
    const double* sent = inst.values().data();
    for (long k = 0; k < run.transient; ++k) {
        inst.bang();
        ++run.bang;
        if (!finite(sent, n)) return Spectrum::blowup;
    }
    // The product of the squares of each direction's growths since its
    // last log, kept within 2^-300 .. 2^300: a log now and then, not at every QR.
    std::vector<double> growth(static_cast<std::size_t>(n), 1.0);
    std::size_t block = 0;
    auto flush = [&](std::size_t i) {
        const double l = std::log(growth[i]) / 2;
        run.sums[i] += l;
        run.block_sums[block * n + i] += l;
        growth[i] = 1;
    };
    long since = 0;
    for (long k = 1; k <= run.steps; ++k) {
        run.flags |= run.tangent(object, nullptr, jacobian.data(), nullptr);
        inst.bang();
        ++run.bang;
        if (!finite(sent, n)) return Spectrum::blowup;
        frame.multiply(jacobian.data(), q.data(), moved.data());
        q.swap(moved);
        if (++since < run.every && k < run.steps) continue;
        frame.qr(q.data(), squares.data());
        const std::size_t now = static_cast<std::size_t>((k - 1) * run.blocks / run.steps);
        if (now != block) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) flush(i);
            block = now;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            // A square past the doubles' range, or below their normal range
            // while the frame has not collapsed there: the frame grew or
            // shrank too far between two QRs.
            if (!std::isfinite(squares[i]) || (squares[i] < 0x1p-1022 && squares[i] != 0))
                return Spectrum::overflow;
            growth[i] *= squares[i];
            if (!(growth[i] > 0x1p-300 && growth[i] < 0x1p300)) flush(i);
        }
        run.block_spans[block] += since;
        since = 0;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) flush(i);
    return Spectrum::ok;
}

}  // namespace

void qr(int n, double* a, double* r) {
    Frame<0>{n}.qr(a, r);
    for (int k = 0; k < n; ++k) r[k] = std::sqrt(r[k]);
}

bool spectrum(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SpectrumOptions& o,
              Spectrum& out, std::string& error) {
    out = {};
    error = no_spectrum(f);
    if (!error.empty()) return false;
    if (!cls.tangent || cls.dimension < 1) {
        error = cls.name + " has no tangent map";
        return false;
    }
    if (o.steps < 1 || o.transient < 0 || o.every < 1 || o.blocks < 1) {
        error = "a spectrum takes 1 step or more after a transient of 0 or more, and a QR every 1 step or more";
        return false;
    }
    out.timed = time_step(f, setup, out.dt, error);
    if (!error.empty()) return false;
    std::unique_ptr<Instance> inst = Instance::make(cls, setup, error);
    if (!inst) return false;
    const int n = cls.dimension;
    if (inst->outlets() != n) {
        error = cls.name + ": a tangent map of " + std::to_string(n) + " dimensions for " +
                std::to_string(inst->outlets()) + " outlets";
        return false;
    }
    const int blocks = static_cast<int>(std::min<long>(o.blocks, o.steps));
    Run run{inst.get(), cls.tangent, n, o.transient, o.steps, o.every, blocks, 0, 0, {}, {}, {}};
    run.sums.assign(static_cast<std::size_t>(n), 0.0);
    run.block_sums.assign(static_cast<std::size_t>(blocks) * n, 0.0);
    run.block_spans.assign(static_cast<std::size_t>(blocks), 0);
    Spectrum::Kind (*const kernels[])(Run&) = {carry<0>, carry<1>, carry<2>, carry<3>,
                                               carry<4>, carry<5>, carry<6>};
    out.kind = kernels[n < 7 ? n : 0](run);
    if (out.kind != Spectrum::ok) {
        out.step = run.bang;
        return true;
    }
    const long steps = o.steps;
    const std::vector<double>& sums = run.sums;
    const std::vector<double>& block_sums = run.block_sums;
    const std::vector<long>& block_spans = run.block_spans;
    const unsigned flags = run.flags;
    out.steps = steps;
    out.kinked = (flags & TANGENT_KINK) != 0;
    for (int i = 0; i < n; ++i) out.exponents.push_back(sums[static_cast<std::size_t>(i)] / static_cast<double>(steps));
    out.dimension = kaplan_yorke(out.exponents);
    // Each exponent, and the dimension, over each block with steps in it.
    std::vector<std::vector<double>> per_block(static_cast<std::size_t>(n) + 1);
    for (int b = 0; b < blocks; ++b) {
        const long span = block_spans[static_cast<std::size_t>(b)];
        if (span == 0) continue;
        std::vector<double> those;
        for (int i = 0; i < n; ++i)
            those.push_back(block_sums[static_cast<std::size_t>(b) * n + static_cast<std::size_t>(i)] /
                            static_cast<double>(span));
        for (int i = 0; i < n; ++i) per_block[static_cast<std::size_t>(i)].push_back(those[static_cast<std::size_t>(i)]);
        per_block[static_cast<std::size_t>(n)].push_back(kaplan_yorke(those));
    }
    for (int i = 0; i < n; ++i) out.errors.push_back(standard_error(per_block[static_cast<std::size_t>(i)]));
    out.dimension_error = standard_error(per_block[static_cast<std::size_t>(n)]);
    return true;
}

}  // namespace vt::explore
