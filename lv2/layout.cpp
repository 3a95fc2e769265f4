/*
 * Turns a class's table entry and its class data into the layout of an LV2 plug-in. The outlets
 * and parameters are gathered first, and the ports are then built from them, pointing back by
 * position, so both lists must be complete and keep their order. Port symbols are checked once all
 * ports exist, and the presets are then played through against the parameters' ranges. A refusal
 * returns false with its reason in the error text.
 */
#include "layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "host/embed.h"
#include "host/number.h"

namespace vt::lv2 {
namespace {

// The frequency's two ranges, in Hz.
constexpr double audio_lo = 20, audio_hi = 192000, audio_default = 24000;
// The lower bounds stay above 0 because both frequency ports are logarithmic.
constexpr double mod_lo = 0.01, mod_hi = 200, mod_default = 10;

// v rounded down (toward zero) to two significant digits.
double two_digits(double v) {
    // Zero has no logarithm, and infinities and NaN have no digits to cut, so they pass through
    // unchanged.
    if (v == 0 || !std::isfinite(v)) return v;
    // The unit is the place of the second digit: for 0.0333 the logarithm is about -1.48, floored
    // to -2, less 1, so the unit is 0.001; 33.3 is then cut to 33, giving 0.033.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 1);
    return std::trunc(v / unit) * unit;
}

// The least power of ten at or above v (v > 0).
double power_of_ten_above(double v) { return std::pow(10.0, std::ceil(std::log10(v))); }

// A number as text reads it back, the way an atom carries it.
bool atom_value(const std::string& text, float& out) {
    std::vector<Atom> atoms;
    std::string error;
    // Exactly one atom must come out, and it must be an int or a float; otherwise the result is
    // false and out is left unset.
    if (!embed::parse_atoms(text, atoms, error) || atoms.size() != 1) return false;
    if (atom_type(&atoms[0]) == ATOM_INT)
        out = static_cast<float>(atom_int(&atoms[0]));
    else if (atom_type(&atoms[0]) == ATOM_FLOAT)
        out = atom_float(&atoms[0]);
    else
        return false;
    return true;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The parameters' controls after a preset's messages, as the page reads a
// preset: `set` by the positions, a value message by its name.
bool preset_values(const classdata::Facts& f, const Layout& l, Preset& p, std::string& error) {
    // Starts from the defaults, in the order of l.params, so a parameter no message mentions keeps
    // its default. p.values must be empty on entry, or the indices below would be off.
    for (const Param& q : l.params) p.values.push_back(static_cast<float>(q.value));
    for (const std::string& m : p.messages) {
        const std::vector<std::string> w = words(m);
        if (w.empty()) continue;
        for (std::size_t k = 0; k < l.params.size(); ++k) {
            std::string text;
            if (w[0] == "set") {
                // Word 0 is "set" itself, so position 2 reads word 3. A list too short for a
                // position leaves text empty, and that parameter keeps its value.
                for (const classdata::Slider& s : f.sliders)
                    if (s.name == l.params[k].selector && s.position >= 0 &&
                        static_cast<std::size_t>(s.position) + 1 < w.size())
                        text = w[static_cast<std::size_t>(s.position) + 1];
            } else if (w.size() == 2 && w[0] == l.params[k].selector) {
                text = w[1];
            }
            if (text.empty()) continue;
            float v;
            if (!atom_value(text, v)) {
                error = f.name + ": preset " + p.name + ": \"" + m + "\" gives " + l.params[k].selector +
                        " no number";
                return false;
            }
            // Written as a negated test so that NaN, which fails both comparisons, is refused too.
            if (!(v >= l.params[k].lo && v <= l.params[k].hi)) {
                error = f.name + ": preset " + p.name + " sets " + l.params[k].selector + " to " + text +
                        ", outside its range " + host::number_text(l.params[k].lo) + " to " +
                        host::number_text(l.params[k].hi);
                return false;
            }
            // Messages are applied in order, so a later one overrides an earlier one.
            p.values[k] = v;
        }
    }
    return true;
}

}  // namespace

// "x'" becomes "x_prime", "2x" becomes "_2x" and an empty text "_". Different texts can give the
// same symbol, as "a b" and "a-b" do, so callers must check for clashes.
std::string symbol_of(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "_prime";
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            out += c;
        else
            out += '_';
    }
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "_");
    return out;
}

bool layout_of(const host::ClassDef& cls, const classdata::Facts& f, Layout& out, std::string& error) {
    // Drops what an earlier call left, since the lists below are appended to. After a false
    // return, out is only partly filled.
    out = {};
    if (f.still) {
        error = f.name + ": its bang sends without stepping";
        return false;
    }
    out.cls = f.name;
    out.uri = uri_base + f.name;
    out.title = f.title;
    out.about = f.about;
    for (const classdata::OutletFact& o : f.outlets) out.outlets.push_back(symbol_of(o.label));
    for (const classdata::Entry& e : f.entries)
        out.reset = out.reset || (e.kind == classdata::Entry::message && e.selector == "reset");
    for (const classdata::Slider& s : f.sliders) {
        if (!s.message) continue;  // a position of set alone: no control moves it without moving the orbit
        std::string about;
        // The text stays empty when the class's table has no parameter of this name.
        for (const host::ClassDef::Value& v : cls.parameters)
            if (v.name == s.name) about = v.about;
        out.params.push_back({s.name, symbol_of(s.name), about, s.lo, s.hi, s.value, s.step, s.is_int});
    }

    auto add = [&](Port p) { out.ports.push_back(std::move(p)); };
    add({Kind::freq, 0, "freq", "Frequency (audio)",
         "The iteration frequency in Hz, steps a second, when the range is audio", audio_lo, audio_hi,
         audio_default, false, true});
    add({Kind::rate, 0, "rate", "Frequency (modulation)",
         "The iteration frequency in Hz, steps a second, when the range is modulation", mod_lo, mod_hi,
         mod_default, false, true});
    add({Kind::range, 0, "range", "Range", "Which frequency plays: audio or modulation", 0, 1, 0, true, false});
    add({Kind::interp, 0, "interp", "Interpolation",
         "Between steps: none (the latest value), linear (one step late), cubic (two steps late)", 0, 2, 0,
         true, false});
    // Added even when out.reset is false, so the first five ports have the same numbers for every
    // class.
    add({Kind::reset, 0, "reset", "Reset",
         "Back to the starting point when it goes from 0 to 1; the controls keep their values", 0, 1, 0, true,
         false});
    // k is the place in out.params, not in f.sliders, which may also hold sliders skipped above.
    for (std::size_t k = 0; k < out.params.size(); ++k) {
        const Param& p = out.params[k];
        add({Kind::param, static_cast<int>(k), p.symbol, p.selector, p.about, p.lo, p.hi, p.value, p.is_int,
             false});
    }
    for (std::size_t j = 0; j < f.outlets.size(); ++j) {
        const classdata::OutletFact& o = f.outlets[j];
        double scale = 1, offset = 0;
        // An empty range would divide by zero; such outlets, and those without a range, keep scale
        // 1 and offset 0, at which run() leaves the samples as they are.
        if (o.ranged && o.hi > o.lo) {
            // Where the class data says the outlet moves, about -1 to 1.
            scale = two_digits(2 / (o.hi - o.lo));
            // The offset uses the rounded scale, so the two fit each other. For 10 to 70 the scale
            // is 0.033 and the offset -1.32 cut to -1.3, which maps the ends to -0.97 and 1.01.
            offset = two_digits(-(o.hi + o.lo) / 2 * scale) + 0.0;  // never -0
        }
        // Leaves at least ten times the default as room, and never less than 1: scale 0.033 gives
        // a limit of 1, offset -1.3 gives 13 and so 100.
        const double s = power_of_ten_above(std::max(1.0, 10 * std::fabs(scale)));
        const double d = power_of_ten_above(std::max(1.0, 10 * std::fabs(offset)));
        const std::string& label = o.label;
        add({Kind::scale, static_cast<int>(j), "scale_" + out.outlets[j], label + " scale",
             "Each sample of " + label + " is multiplied by this, then the offset is added", -s, s, scale, false,
             false});
        add({Kind::offset, static_cast<int>(j), "offset_" + out.outlets[j], label + " offset",
             "Added to each sample of " + label + " after the scale", -d, d, offset, false, false});
    }
    add({Kind::freq_cv, 0, "freq_cv", "Frequency CV", "Added to the frequency, in Hz, at each sample",
         -audio_hi, audio_hi, 0, false, false});
    add({Kind::reset_cv, 0, "reset_cv", "Reset trigger",
         "Back to the starting point at the sample where it goes from 0 or less to above 0", 0, 1, 0, false,
         false});
    for (std::size_t k = 0; k < out.params.size(); ++k) {
        const Param& p = out.params[k];
        // A full span lets the CV carry the control from either end of its range to the other.
        const double span = p.hi - p.lo;
        add({Kind::param_cv, static_cast<int>(k), p.symbol + "_cv", p.selector + " CV",
             "Added to the control " + p.selector + " at each sample; the sum is kept within its range", -span,
             span, 0, false, false});
    }
    for (std::size_t j = 0; j < f.outlets.size(); ++j)
        add({Kind::output, static_cast<int>(j), "out_" + out.outlets[j], f.outlets[j].label, "", 0, 0, 0, false,
             false});

    // Compares each pair once, over all ports, because derived names can clash as well: a
    // parameter "r_cv" meets the CV port of a parameter "r".
    for (std::size_t a = 0; a < out.ports.size(); ++a)
        for (std::size_t b = 0; b < a; ++b)
            if (out.ports[a].symbol == out.ports[b].symbol) {
                error = f.name + ": two ports would be named " + out.ports[a].symbol;
                return false;
            }

    for (const classdata::Preset& p : f.presets) {
        Preset q{p.name, p.about, p.messages, {}};
        // Needs out.params complete, since the values are indexed by it.
        if (!preset_values(f, out, q, error)) return false;
        out.presets.push_back(std::move(q));
    }

    // The orbit is saved when the outlets are the whole state and a value
    // message sets each of them exactly.
    bool whole = f.stateless.empty() && !f.time.clock && f.state.size() == f.outlets.size();
    // Coordinate j must be the one outlet j shows, because the plug-in saves the outlets' latest
    // values by index and sends value j back through orbit selector j.
    for (std::size_t j = 0; whole && j < f.state.size(); ++j)
        whole = f.state[j].outlet == static_cast<int>(j) && !f.state[j].selector.empty();
    if (whole)
        for (const classdata::Coordinate& c : f.state) out.orbit.push_back(c.selector);
    return true;
}

// The pointer leads into l.ports, so it lasts only while that list is neither changed nor
// destroyed.
const Port* find_port(const Layout& l, Kind kind, int index) {
    for (const Port& p : l.ports)
        if (p.kind == kind && p.index == index) return &p;
    return nullptr;
}

}  // namespace vt::lv2
