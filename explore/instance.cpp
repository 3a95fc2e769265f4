/*
 * Creates a host object, drives it with messages and bangs, and keeps the last value each outlet
 * sent. The constructor registers the Instance as the object's sink, so what the object sends
 * lands in values_ and sent_, and both sends clear that record first. setup_of() merges a preset's
 * messages with the given ones into a Setup, which make() then replays in order: arguments,
 * messages, exact values.
 */
#include "instance.h"

#include "classdata/classdata.h"
#include "explore/orbit.h"

#include <cmath>
#include <limits>

namespace vt::explore {

// Each instance records what it sends into itself.
struct Sink {
    // The context is the Instance given to set_sink(). An outlet out of range is dropped, and a
    // second send on one outlet overwrites the first.
    static void on_float(void* context, Object*, int outlet, double v) {
        Instance* i = static_cast<Instance*>(context);
        if (outlet >= 0 && outlet < i->outlets()) {
            i->values_[static_cast<std::size_t>(outlet)] = v;
            // Kept apart from the value, since an outlet may itself send NaN, the mark of silence
            // in values_.
            i->sent_[static_cast<std::size_t>(outlet)] = 1;
        }
    }
    // A double holds any 32-bit integer exactly, so ints share the same store.
    static void on_int(void* c, Object* from, int outlet, std::int32_t v) { on_float(c, from, outlet, v); }
};

// Flattens the arguments into one list: "1 2" and "3" give three atoms. On failure atoms keeps
// those of the arguments before the bad one.
bool parse_args(const std::vector<std::string>& args, std::vector<Atom>& atoms, std::string& error) {
    atoms.clear();
    for (const std::string& arg : args) {
        std::vector<Atom> some;
        if (!host::parse_atoms(arg, some, error)) {
            error = "creation argument " + error;
            return false;
        }
        atoms.insert(atoms.end(), some.begin(), some.end());
    }
    return true;
}

Instance::Instance(host::ClassDef& cls, Object* o) : cls_(&cls), object_(o) {
    // Sized here once and never resized: outlets() relies on the size, and Estimator::run() holds
    // pointers into the values.
    values_.assign(static_cast<std::size_t>(host::outlet_count(o)), std::numeric_limits<double>::quiet_NaN());
    sent_.assign(values_.size(), 0);
    // The host keeps a raw pointer to this Instance, so it must not move; hence the heap
    // allocation in make() and the deleted copies.
    host::set_sink(o, {this, Sink::on_float, Sink::on_int});
}

Instance::~Instance() { host::destroy(object_); }


std::unique_ptr<Instance> Instance::make(host::ClassDef& cls, const std::vector<std::string>& args,
                                         const std::vector<std::string>& messages, std::string& error) {
    std::vector<Atom> atoms;
    if (!parse_args(args, atoms, error)) {
        error = cls.name + ": " + error;
        return nullptr;
    }
    // What it sends while its Instance is not yet made goes nowhere.
    Object* o = host::create(cls, atoms, {}, error);
    if (!o) return nullptr;
    // From here the Instance owns the object, so a message that fails below also destroys it.
    std::unique_ptr<Instance> i(new Instance(cls, o));
    for (const std::string& m : messages)
        if (!i->send(m, error)) return nullptr;
    return i;
}

std::unique_ptr<Instance> Instance::make(host::ClassDef& cls, const Setup& setup, std::string& error) {
    std::unique_ptr<Instance> i = make(cls, setup.args, setup.messages, error);
    for (const Drive& d : setup.exact)
        if (i && !i->send_value(host::intern(d.selector), d.value, error)) return nullptr;
    return i;
}

bool Instance::send(std::string_view line, std::string& error) {
    // Cleared before parsing, so a line that fails leaves no values of an earlier bang behind.
    clear();
    host::Message m;
    return host::parse_line(line, m, error) && host::deliver(object_, m, error);
}

bool Instance::send_value(Symbol* selector, double value, std::string& error) {
    clear();
    return host::send_value(object_, selector, value, error);
}


}  // namespace vt::explore

namespace vt::explore {

std::string outlet_name(const classdata::Facts& facts, int outlet) {
    if (outlet >= 0 && outlet < static_cast<int>(facts.outlets.size())) {
        const std::string& label = facts.outlets[static_cast<std::size_t>(outlet)].label;
        // A missing or empty label, or one starting with a parenthesis, falls back to the number:
        // outlet 2 becomes "out2".
        if (!label.empty() && label[0] != '(') return label;
    }
    return "out" + std::to_string(outlet);
}

host::ClassDef* prepare(const std::string& name, const std::vector<std::string>& args,
                        const std::string& preset, const std::vector<std::string>& messages,
                        const host::SearchPath& path, classdata::Facts& facts, Setup& setup,
                        std::string& error) {
    // Facts come first: without them the class is not loaded.
    if (!classdata::read_facts(name, path, facts, error)) return nullptr;
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) return nullptr;
    return setup_of(name, facts, args, preset, messages, setup, error) ? cls : nullptr;
}

bool setup_of(const std::string& name, const classdata::Facts& facts, const std::vector<std::string>& args,
              const std::string& preset, const std::vector<std::string>& messages, Setup& setup,
              std::string& error) {
    setup = {name, args, {}, {}};
    if (!preset.empty()) {
        const classdata::Preset* p = classdata::find_preset(facts, preset);
        if (!p) {
            error = name + " has no preset \"" + preset + "\"";
            std::string names;
            for (const classdata::Preset& q : facts.presets) names += (names.empty() ? "" : ", ") + q.name;
            error += names.empty() ? " (it has none)" : " (it has " + names + ")";
            return false;
        }
        setup.messages = p->messages;
    }
    // Given messages follow the preset's, so they can override what it set.
    setup.messages.insert(setup.messages.end(), messages.begin(), messages.end());
    return true;
}

}  // namespace vt::explore
