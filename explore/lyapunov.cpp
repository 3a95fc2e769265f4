/*
 * Steps a reference and a shadow instance side by side and averages the logarithm of how fast they
 * part. Estimator::make() refuses classes whose state cannot be set, builds both instances from
 * one setup and works out how to write the state. run() discards a transient, places the shadow
 * close to the reference, and each time the separation leaves its bounds adds the growth to a sum
 * and has setup_shadow() put the shadow back. The tracker has to see every parameter value before
 * the set route is made from it.
 */
#include "lyapunov.h"
#include "explore/work.h"

#include <algorithm>
#include <cmath>

#include "spectrum.h"

namespace vt::explore {
namespace {

// The shadow starts at d0 = scale × kStart from the reference; through
// single-precision atoms at scale × kStartRounded, so that rounding stays
// small beside it. It is put back once the separation has grown by kGrow
// (staying small beside the scale), shrunk by kShrink (staying many units in
// the last place of the state), or after kLongest steps.
constexpr double kStart = 1e-8, kStartRounded = 1e-5;
// With a scale of 1 the shadow starts at 1e-8 and is put back above 1e-4 or below 1e-10; through
// rounded atoms it starts at 1e-5, with bounds 1e-3 and 1e-7.
constexpr double kGrow = 1e4, kGrowRounded = 100, kShrink = 100;
constexpr long kLongest = 100;

}  // namespace

// Gives the first reason found. The checks run from missing class data down to single positions,
// as the later ones read f.state.
std::string unsupported(const classdata::Facts& f) {
    const std::string& n = f.name;
    if (f.generic) return n + ": no class data beside the plug-in, so its state is unknown";
    if (!f.stateless.empty()) return n + ": no state to read and set through its messages: " + f.stateless;
    if (f.state.empty()) return n + ": the class data names no state";
    // The highest set position a coordinate uses. It stays -1 when none has one, and the loop over
    // positions below is then skipped.
    int last = -1;
    for (const classdata::Coordinate& c : f.state) {
        if (c.selector.empty() && c.position < 0)
            return n + ": no message sets the state sent on outlet " + std::to_string(c.outlet) + " (" +
                   f.outlets[static_cast<std::size_t>(c.outlet)].label + ")";
        last = std::max(last, c.position);
    }
    // A set list is written from position 0 on, so the positions before the last need values too.
    // With state at position 2 alone, 0 and 1 must be named, be the time step or be coordinates
    // themselves.
    for (int p = 0; p < last; ++p) {
        bool known =
            static_cast<std::size_t>(p) < f.positions.size() || (f.time.given && f.time.position == p);
        for (const classdata::Coordinate& c : f.state) known = known || c.position == p;
        if (!known)
            return n + ": setting the state through set " + std::to_string(last) +
                   " needs the value at position " + std::to_string(p) +
                   ", which the class data does not give";
    }
    return "";
}

std::unique_ptr<Estimator> Estimator::make(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup,
                                           const Options& options, std::string& error) {
    error = unsupported(f);
    if (!error.empty()) return nullptr;
    std::unique_ptr<Estimator> e(new Estimator());
    e->options_ = options;
    Tracker tracker(f);
    // Covers the arguments and messages; the exact and fixed values are added to the tracker below
    // as they are sent.
    if (!tracker.follow(setup, error)) return nullptr;
    e->ref_ = Instance::make(cls, setup.args, setup.messages, error);
    if (!e->ref_) return nullptr;
    e->shadow_ = Instance::make(cls, setup.args, setup.messages, error);
    if (!e->shadow_) return nullptr;
    // With the output mode on, the setters would send and step as well.
    if (host::find_message(cls, host::intern("om")))
        for (Instance* i : {e->ref_.get(), e->shadow_.get()})
            if (!i->send("om 0", error)) return nullptr;
    // The setup's exact values, then the fixed ones of the task, as full doubles.
    std::vector<Drive> drives = setup.exact;
    // Fixed values go last, so they win over an exact value for the same selector.
    drives.insert(drives.end(), options.fixed.begin(), options.fixed.end());
    for (const Drive& d : drives) {
        for (Instance* i : {e->ref_.get(), e->shadow_.get()})
            if (!i->send_value(host::intern(d.selector), d.value, error)) return nullptr;
        tracker.value(d.selector, d.value);
    }
    // Checked and interned here but not sent: run() sends one entry before each bang.
    for (const Drive& d : options.sequence) {
        if (!host::takes_float(cls, d.selector, error)) return nullptr;
        e->sequence_.push_back({host::intern(d.selector), d.value});
    }
    if (f.time.given) {
        e->result_.timed = true;
        tracker.at(f.time.position, e->result_.dt);
        if (f.time.clock) {
            e->clock_ = host::intern(f.time.selector);
            e->clock_value_ = e->result_.dt;
        }
    }

    // A null selector marks a coordinate that can be written through set alone.
    for (const classdata::Coordinate& c : f.state)
        e->coords_.push_back({c.outlet, c.selector.empty() ? nullptr : host::intern(c.selector), c.position});
    // Made after the drives, since it fills the other positions with the tracker's values. A
    // non-empty route means single-precision atoms, hence the larger starting distance in run().
    if (!e->route_.make(cls, f, tracker, error)) return nullptr;
    e->rounded_ = !e->route_.empty();
    return e;
}

// Puts the shadow's state at target and lets it catch up the step the
// reference has made since: it sends target (as rounded) and steps.
bool Estimator::setup_shadow(const std::vector<double>& target, std::vector<double>& placed, long bang) {
    std::string error;
    Instance& s = *shadow_;
    if (!route_.empty()) {
        for (std::size_t k = 0; k < coords_.size(); ++k)
            if (coords_[k].position >= 0) route_.put(coords_[k].position, target[k]);
        if (!route_.send(s.object(), error)) return false;
        // The sequence's latest values, which set has just overwritten.
        const long period = static_cast<long>(sequence_.size());
        // Replays the last period entries, oldest first: at bang 7 with a period of 3, k runs 4,
        // 5, 6 and sends entries 1, 2, 0. With no sequence the loop is empty, so the modulo never
        // sees zero.
        for (long k = std::max(0L, bang - period); k < bang; ++k) {
            const auto& d = sequence_[static_cast<std::size_t>(k % period)];
            s.send_value(d.first, d.second, error);
        }
    }
    // Sent after set, so a coordinate that has both routes ends with the full double rather than
    // the rounded atom.
    for (std::size_t k = 0; k < coords_.size(); ++k)
        if (coords_[k].selector) s.send_value(coords_[k].selector, target[k], error);
    if (clock_) s.send_value(clock_, 0, error);
    const bool ok = s.bang();
    // Read before the clock is restored, because send_value() clears the record.
    for (std::size_t k = 0; k < coords_.size(); ++k)
        placed[k] = s.values()[static_cast<std::size_t>(coords_[k].outlet)];
    // Without this the shadow would go on with a clock of 0 while the reference keeps
    // clock_value_.
    if (clock_) s.send_value(clock_, clock_value_, error);
    return ok;
}

// Advances both instances and fills result_ in place, so a second call would go on from where the
// first ended.
Result Estimator::run() {
    Result& r = result_;
    const std::size_t dims = coords_.size();
    std::vector<double> a(dims), b(dims), target(dims);
    long bang = 0;
    const std::size_t period = sequence_.size();
    Instance& ref = *ref_;
    Instance& sh = *shadow_;
    std::string error;
    std::vector<std::size_t> outlets;
    for (const Coord& c : coords_) outlets.push_back(static_cast<std::size_t>(c.outlet));
    // These pointers stay valid for the whole run, as clear() and the sink write in place.
    const double* sent_a = ref.values().data();
    const double* sent_b = sh.values().data();
    auto step = [&] {
        if (period) {
            // Straight to the handlers: with om off they send nothing to record.
            const auto& d = sequence_[static_cast<std::size_t>(bang) % period];
            host::send_value(ref.object(), d.first, d.second, error);
            host::send_value(sh.object(), d.first, d.second, error);
        }
        ref.bang();
        sh.bang();
        ++bang;
        for (std::size_t k = 0; k < dims; ++k) {
            a[k] = sent_a[outlets[k]];
            b[k] = sent_b[outlets[k]];
        }
    };
    auto finite = [&] {
        double probe = 0;  // NaN once some value is not finite
        // x - x is 0 for a finite x and NaN for an infinity or NaN, and one NaN spoils the whole
        // sum.
        for (std::size_t k = 0; k < dims; ++k) probe += (a[k] - a[k]) + (b[k] - b[k]);
        return probe == 0;
    };
    auto squared = [&](const std::vector<double>& to) {
        double sum = 0;
        for (std::size_t k = 0; k < dims; ++k) sum += (to[k] - a[k]) * (to[k] - a[k]);
        return sum;
    };
    auto distance = [&](const std::vector<double>& to) { return std::sqrt(squared(to)); };
    auto stop = [&](Result::Kind kind) {
        r.kind = kind;
        r.step = bang;
        return r;
    };

    // Runs transient + 1 bangs, so a holds a state to take the scale from even with a transient of
    // 0.
    for (long k = 0; k <= options_.transient; ++k) {
        if ((k & 0xffff) == 0xffff) poll_stop();
        step();
        if (!finite()) return stop(Result::blowup);
    }
    double scale = 0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    // A state of all zeros would otherwise give a starting distance of 0.
    if (scale == 0) scale = 1;
    const double d0 = scale * (rounded_ ? kStartRounded : kStart);
    const double grow = rounded_ ? kGrowRounded : kGrow;
    const double high = (d0 * grow) * (d0 * grow), low = (d0 / kShrink) * (d0 / kShrink);  // squared
    // An equal share in each coordinate makes the total distance d0: with 4 dimensions each gets
    // d0 / 2, and the squares add up to d0 squared.
    for (std::size_t k = 0; k < dims; ++k) target[k] = a[k] + d0 / std::sqrt(static_cast<double>(dims));
    setup_shadow(target, b, bang);
    // Measured from what the shadow sent, so rounding in the placement does not count as growth.
    // The negated test also catches NaN.
    double start = distance(b);
    if (!(start > 0)) return stop(Result::collapse);

    const long n = options_.steps;
    // No more blocks than steps, so 5 steps give 5 blocks at most.
    const int blocks = static_cast<int>(std::min<long>(options_.blocks, n));
    std::vector<double> block_sum(static_cast<std::size_t>(blocks), 0.0);
    std::vector<long> block_span(static_cast<std::size_t>(blocks), 0);
    double sum = 0;
    long since = 0;
    for (long k = 1; k <= n; ++k) {
        if ((k & 0xffff) == 0) poll_stop();
        step();
        // A separation within the bounds is finite, and so is every value.
        const double d2 = squared(b);
        ++since;
        // The bounds are squared to spare a square root on each step. NaN fails both comparisons
        // and reaches the check for finite values; the last step falls through too, so its
        // unfinished stretch is counted.
        if (k < n && d2 < high && d2 > low && since < kLongest) continue;
        if (!finite()) return stop(Result::blowup);
        // Orbits that coincide have no direction to rescale along, and the logarithm of 0 is not
        // finite.
        if (d2 == 0) return stop(Result::collapse);
        const double d = std::sqrt(d2);
        const double growth = std::log(d / start);
        sum += growth;
        // The whole stretch is credited to the block it ends in. With n = 1000 and 20 blocks,
        // steps 1 to 50 give block 0, step 51 gives 1 and step 1000 gives 19.
        const std::size_t block = static_cast<std::size_t>((k - 1) * blocks / n);
        block_sum[block] += growth;
        block_span[block] += since;
        since = 0;
        if (k == n) break;
        // Shrinks or stretches the separation to d0 and keeps its direction: a d of 1e-4 with d0
        // at 1e-8 gives f = 1e-4.
        const double f = d0 / d;
        for (std::size_t j = 0; j < dims; ++j) target[j] = a[j] + f * (b[j] - a[j]);
        if (!setup_shadow(target, b, bang)) return stop(Result::blowup);
        start = distance(b);  // as placed: the values of the catch-up bang
        if (!(start > 0)) return stop(Result::collapse);
    }
    r.steps = n;
    r.exponent = sum / static_cast<double>(n);
    std::vector<double> per_block;
    // A block in which no stretch ended has a span of 0 and is left out. This happens when blocks
    // are shorter than stretches, say 50 steps against 100.
    for (int k = 0; k < blocks; ++k)
        if (block_span[static_cast<std::size_t>(k)] > 0)
            per_block.push_back(block_sum[static_cast<std::size_t>(k)] /
                                static_cast<double>(block_span[static_cast<std::size_t>(k)]));
    // Fewer than two blocks leave the error at NaN.
    if (per_block.size() >= 2) r.error = standard_error(per_block);
    return r;
}

// False means the estimator could not be made, and out is untouched. A blowup or collapse still
// returns true and shows in out.kind.
bool lyapunov(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
              Result& out, std::string& error) {
    std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, options, error);
    if (!e) return false;
    out = e->run();
    return true;
}

}  // namespace vt::explore
