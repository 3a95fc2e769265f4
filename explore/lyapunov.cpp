#include "lyapunov.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vt::explore {
namespace {

// The shadow starts at d0 = scale × kStart from the reference; through
// single-precision atoms at scale × kStartRounded, so that rounding stays
// small beside it. It is put back once the separation has grown by kGrow
// (staying small beside the scale), shrunk by kShrink (staying many units in
// the last place of the state), or after kLongest steps.
constexpr double kStart = 1e-8, kStartRounded = 1e-5;
constexpr double kGrow = 1e4, kGrowRounded = 100, kShrink = 100;
constexpr long kLongest = 100;

bool number_of(const Atom& a, double& v) {
    if (atom_type(&a) == ATOM_FLOAT) {
        v = atom_float(&a);
        return true;
    }
    if (atom_type(&a) == ATOM_INT) {
        v = atom_int(&a);
        return true;
    }
    return false;
}

bool float_message(const host::ClassDef& cls, const std::string& selector) {
    std::string ignored;
    return takes_float(cls, selector, ignored);
}

}  // namespace

bool takes_float(const host::ClassDef& cls, const std::string& selector, std::string& error) {
    const host::Handler* h = host::find_message(cls, host::intern(selector));
    if (h && (h->code == FLOAT || h->code == OPT_FLOAT)) return true;
    error = cls.name + ": \"" + selector + "\" is not a message that takes one float";
    return false;
}

std::string number_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = 0;
    return buf;
}

Tracker::Tracker(const classdata::Facts& f) {
    for (std::size_t k = 0; k < f.positions.size(); ++k)
        items_.push_back(
            {f.positions[k].name, static_cast<int>(k), f.positions[k].value, f.positions[k].value});
    if (f.time.given) {
        bool named = false;
        for (const Item& i : items_) named = named || i.position == f.time.position;
        if (!named) items_.push_back({f.time.selector, f.time.position, f.time.value, f.time.value});
        if (f.time.inlet) inlet_ = f.time.selector;
    }
}

void Tracker::set_list(const std::vector<Atom>& atoms) {
    for (Item& i : items_) {
        if (static_cast<std::size_t>(i.position) >= atoms.size()) continue;
        double v;
        if (number_of(atoms[static_cast<std::size_t>(i.position)], v)) i.init = v;
        i.value = i.init;
    }
}

void Tracker::creation(const std::vector<Atom>& atoms) { set_list(atoms); }

bool Tracker::follow(const Setup& setup, std::string& error) {
    std::vector<Atom> atoms;
    if (!parse_args(setup.args, atoms, error)) return false;
    creation(atoms);
    for (const std::string& line : setup.messages) {
        host::Message m;
        if (!host::parse_line(line, m, error)) return false;
        message(m);
    }
    return true;
}

void Tracker::value(const std::string& selector, double v) {
    for (Item& i : items_)
        if (i.name == selector) i.value = v;
}

void Tracker::message(const host::Message& m) {
    using Kind = host::Message::Kind;
    if (m.kind == Kind::int_ && !inlet_.empty()) return value(inlet_, m.i * 0.01);
    if (m.kind == Kind::float_ && !inlet_.empty()) return value(inlet_, m.f);
    if (m.kind != Kind::message) return;
    const std::string& s = m.selector->name;
    if (s == "set") return set_list(m.atoms);
    if (s == "reset") {
        for (Item& i : items_) i.value = i.init;
        return;
    }
    double v = 0;  // a left-out optional argument is 0
    if (!m.atoms.empty() && !number_of(m.atoms[0], v)) return;
    value(s, v);
}

bool Tracker::at(int position, double& v) const {
    for (const Item& i : items_)
        if (i.position == position) {
            v = i.value;
            return true;
        }
    return false;
}

std::string unsupported(const classdata::Facts& f) {
    const std::string& n = f.name;
    if (f.generic) return n + ": no class data beside the plug-in, so its state is unknown";
    if (!f.stateless.empty()) return n + ": no state to read and set through its messages: " + f.stateless;
    if (f.state.empty()) return n + ": the class data names no state";
    int last = -1;
    for (const classdata::Coordinate& c : f.state) {
        if (c.selector.empty() && c.position < 0)
            return n + ": no message sets the state sent on outlet " + std::to_string(c.outlet) + " (" +
                   f.outlets[static_cast<std::size_t>(c.outlet)].label + ")";
        last = std::max(last, c.position);
    }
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
    drives.insert(drives.end(), options.fixed.begin(), options.fixed.end());
    for (const Drive& d : drives) {
        for (Instance* i : {e->ref_.get(), e->shadow_.get()})
            if (!i->send_value(host::intern(d.selector), d.value, error)) return nullptr;
        tracker.value(d.selector, d.value);
    }
    for (const Drive& d : options.sequence) {
        if (!takes_float(cls, d.selector, error)) return nullptr;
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

    for (const classdata::Coordinate& c : f.state)
        e->coords_.push_back({c.outlet, c.selector.empty() ? nullptr : host::intern(c.selector), c.position});
    if (!e->route_.make(cls, f, tracker, error)) return nullptr;
    e->rounded_ = !e->route_.empty();
    return e;
}

bool SetRoute::make(const host::ClassDef& cls, const classdata::Facts& f, const Tracker& tracker,
                    std::string& error) {
    atoms.clear();
    resend.clear();
    int last = -1;
    for (const classdata::Coordinate& c : f.state) last = std::max(last, c.position);
    if (last < 0) return true;
    atoms.resize(static_cast<std::size_t>(last) + 1);
    auto is_state = [&](const std::string& selector) {
        for (const classdata::Coordinate& c : f.state)
            if (c.selector == selector) return true;
        return false;
    };
    for (int p = 0; p < last; ++p) {
        bool state = false;
        for (const classdata::Coordinate& c : f.state) state = state || c.position == p;
        double v = 0;
        if (state || !tracker.at(p, v)) continue;
        for (const Tracker::Item& i : tracker.items()) state = state || (i.position == p && is_state(i.name));
        if (state) continue;  // a coordinate with a value message, sent after set
        put(p, v);
        if (static_cast<double>(static_cast<float>(v)) == v) continue;
        // Not a single-precision number: set rounds it, its message puts it back.
        bool resent = false;
        for (const Tracker::Item& i : tracker.items())
            if (i.position == p && float_message(cls, i.name) && !is_state(i.name)) {
                resend.push_back({host::intern(i.name), v});
                resent = true;
            }
        if (!resent) {
            error = cls.name + ": position " + std::to_string(p) + " of set holds " + std::to_string(v) +
                    ", which set cannot write back exactly";
            return false;
        }
    }
    return true;
}

bool SetRoute::send(Object* o, std::string& error) const {
    static Symbol* const set = host::intern("set");
    if (!host::send_message(o, set, atoms.data(), static_cast<short>(atoms.size()), error)) return false;
    for (const auto& [selector, value] : resend)
        if (!host::send_value(o, selector, value, error)) return false;
    return true;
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
        for (long k = std::max(0L, bang - period); k < bang; ++k) {
            const auto& d = sequence_[static_cast<std::size_t>(k % period)];
            s.send_value(d.first, d.second, error);
        }
    }
    for (std::size_t k = 0; k < coords_.size(); ++k)
        if (coords_[k].selector) s.send_value(coords_[k].selector, target[k], error);
    if (clock_) s.send_value(clock_, 0, error);
    const bool ok = s.bang();
    for (std::size_t k = 0; k < coords_.size(); ++k)
        placed[k] = s.values()[static_cast<std::size_t>(coords_[k].outlet)];
    if (clock_) s.send_value(clock_, clock_value_, error);
    return ok;
}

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

    for (long k = 0; k <= options_.transient; ++k) {
        step();
        if (!finite()) return stop(Result::blowup);
    }
    double scale = 0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    if (scale == 0) scale = 1;
    const double d0 = scale * (rounded_ ? kStartRounded : kStart);
    const double grow = rounded_ ? kGrowRounded : kGrow;
    const double high = (d0 * grow) * (d0 * grow), low = (d0 / kShrink) * (d0 / kShrink);  // squared
    for (std::size_t k = 0; k < dims; ++k) target[k] = a[k] + d0 / std::sqrt(static_cast<double>(dims));
    setup_shadow(target, b, bang);
    double start = distance(b);
    if (!(start > 0)) return stop(Result::collapse);

    const long n = options_.steps;
    const int blocks = static_cast<int>(std::min<long>(options_.blocks, n));
    std::vector<double> block_sum(static_cast<std::size_t>(blocks), 0.0);
    std::vector<long> block_span(static_cast<std::size_t>(blocks), 0);
    double sum = 0;
    long since = 0;
    for (long k = 1; k <= n; ++k) {
        step();
        // A separation within the bounds is finite, and so is every value.
        const double d2 = squared(b);
        ++since;
        if (k < n && d2 < high && d2 > low && since < kLongest) continue;
        if (!finite()) return stop(Result::blowup);
        if (d2 == 0) return stop(Result::collapse);
        const double d = std::sqrt(d2);
        const double growth = std::log(d / start);
        sum += growth;
        const std::size_t block = static_cast<std::size_t>((k - 1) * blocks / n);
        block_sum[block] += growth;
        block_span[block] += since;
        since = 0;
        if (k == n) break;
        const double f = d0 / d;
        for (std::size_t j = 0; j < dims; ++j) target[j] = a[j] + f * (b[j] - a[j]);
        if (!setup_shadow(target, b, bang)) return stop(Result::blowup);
        start = distance(b);  // as placed: the values of the catch-up bang
        if (!(start > 0)) return stop(Result::collapse);
    }
    r.steps = n;
    r.exponent = sum / static_cast<double>(n);
    std::vector<double> per_block;
    for (int k = 0; k < blocks; ++k)
        if (block_span[static_cast<std::size_t>(k)] > 0)
            per_block.push_back(block_sum[static_cast<std::size_t>(k)] /
                                static_cast<double>(block_span[static_cast<std::size_t>(k)]));
    if (per_block.size() >= 2) {
        double mean = 0;
        for (double v : per_block) mean += v;
        mean /= static_cast<double>(per_block.size());
        double var = 0;
        for (double v : per_block) var += (v - mean) * (v - mean);
        const double m = static_cast<double>(per_block.size());
        r.error = std::sqrt(var / (m * (m - 1)));
    }
    return r;
}

bool lyapunov(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
              Result& out, std::string& error) {
    std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, options, error);
    if (!e) return false;
    out = e->run();
    return true;
}

}  // namespace vt::explore
