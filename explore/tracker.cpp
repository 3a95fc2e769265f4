/*
 * Works out, from the class data and a setup's text alone, which number stands at each known
 * position of an object's set list, and builds the messages that put those numbers back.
 * Tracker::follow replays the creation arguments and then the message lines in order, updating the
 * tracked items. SetRoute::make turns the result into one list plus some single value messages,
 * and send delivers them, so make has to succeed before send is called.
 */
#include "lyapunov.h"

#include <algorithm>

namespace vt::explore {
namespace {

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
    return host::takes_float(cls, selector, ignored);
}

}  // namespace


Tracker::Tracker(const classdata::Facts& f) {
    for (std::size_t k = 0; k < f.positions.size(); ++k)
        items_.push_back(
            {f.positions[k].name, static_cast<int>(k), f.positions[k].value, f.positions[k].value});
    if (f.time.given) {
        // The time step may already be among the positions. A second item for the same position
        // would not be seen by at, which stops at the first match.
        bool named = false;
        for (const Item& i : items_) named = named || i.position == f.time.position;
        if (!named) items_.push_back({f.time.selector, f.time.position, f.time.value, f.time.value});
        if (f.time.inlet) inlet_ = f.time.selector;
    }
}

// A number becomes both the initial and the present value; an atom of another type puts the
// present value back to the initial one. With init 0.2 and value 0.5, a symbol leaves both at 0.2.
// Items past the end of the list keep what they had.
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

// init is left alone, so a later reset undoes this change.
void Tracker::value(const std::string& selector, double v) {
    for (Item& i : items_)
        if (i.name == selector) i.value = v;
}

void Tracker::message(const host::Message& m) {
    using Kind = host::Message::Kind;
    // An int at the inlet counts hundredths, so 5 sets 0.05; a float is taken as it is.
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
        // State positions and untracked ones keep the atom that resize gave them.
        if (state || !tracker.at(p, v)) continue;
        for (const Tracker::Item& i : tracker.items()) state = state || (i.position == p && is_state(i.name));
        if (state) continue;  // a coordinate with a value message, sent after set
        put(p, v);
        // 0.5 survives the trip through float, but 0.1 comes back as about 0.1000000015 and needs
        // its own message.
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

// The list goes first: sent after the exact values, it would overwrite them with rounded ones. A
// failure stops the sequence, with the earlier messages already delivered.
bool SetRoute::send(Object* o, std::string& error) const {
    static Symbol* const set = host::intern("set");
    if (!host::send_message(o, set, atoms.data(), static_cast<short>(atoms.size()), error)) return false;
    for (const auto& [selector, value] : resend)
        if (!host::send_value(o, selector, value, error)) return false;
    return true;
}

}  // namespace vt::explore
