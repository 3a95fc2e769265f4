/*
 * Looks up the messages that keep a class moving, brings instances into that motion and checks
 * afterwards that they still move. orbit_of turns class data into an Orbit, make_live creates an
 * object and delivers the setup lines in order, and check_alive takes over the sink for 64 more
 * bangs and judges what was sent. The two recorders share one file-level vector, which check_alive
 * clears first, so one check must finish before another starts.
 */
#include "live.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "classdata/classdata.h"

namespace vt::bench {
namespace {

struct Sent {
    int outlet;
    double value;
};
std::vector<Sent> recorded;
void record_float(void*, Object*, int outlet, double v) { recorded.push_back({outlet, v}); }
void record_int(void*, Object*, int outlet, std::int32_t v) {
    recorded.push_back({outlet, static_cast<double>(v)});
}

}  // namespace

const Orbit* orbit_of(std::string_view name) {
    // Misses are kept too, as null pointers, so a class without live messages is read just once.
    // Entries are never erased, so the returned pointers stay good for the rest of the run.
    static std::map<std::string, std::unique_ptr<Orbit>, std::less<>> read;
    if (auto it = read.find(name); it != read.end()) return it->second.get();
    classdata::Facts f;
    std::string error;
    std::unique_ptr<Orbit> orbit;
    if (classdata::read_facts(std::string(name), host::SearchPath{VT_PLUGIN_DIR}, f, error) &&
        !f.live.empty())
        orbit.reset(new Orbit{f.name, f.live, f.renew, f.renew_every, !f.still});
    return read.emplace(std::string(name), std::move(orbit)).first->second.get();
}

Loaded load(const std::string& name) {
    Loaded l;
    std::string error;
    if (classdata::read_facts(name, host::SearchPath{VT_PLUGIN_DIR}, l.facts, error))
        l.cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
    return l;
}

bool send(Object* o, const char* line, std::string& error) {
    host::Message m;
    return host::parse_line(line, m, error) && host::deliver(o, m, error);
}

Object* make_live(host::ClassDef* cls, const Orbit*& orbit, const host::OutputSink& sink,
                  std::string& error) {
    orbit = orbit_of(cls->name);
    if (!orbit) {
        error = "no live orbit for " + cls->name + " in its class data";
        return nullptr;
    }
    Object* o = host::create(*cls, {}, sink, error);
    if (!o) return nullptr;
    for (const std::string& line : orbit->setup)
        if (!send(o, line.c_str(), error)) {
            host::destroy(o);
            return nullptr;
        }
    return o;
}

std::string check_alive(Object* o, const Orbit& orbit, const host::OutputSink& after) {
    recorded.clear();
    host::set_sink(o, {nullptr, record_float, record_int});
    std::string error;
    for (int k = 1; k <= 64; ++k) {
        host::send_bang(o, error);
        // With every at 20 the renew message follows bangs 20, 40 and 60; an every of 0 stops here
        // before the division.
        if (orbit.every && k % orbit.every == 0) send(o, orbit.renew.c_str(), error);
    }
    host::set_sink(o, after);
    if (recorded.empty()) return "it sends nothing";
    std::vector<std::vector<double>> by_outlet(static_cast<std::size_t>(host::outlet_count(o)));
    for (const Sent& s : recorded) {
        if (!std::isfinite(s.value)) return "it sends " + std::to_string(s.value) + " at the end of the run";
        by_outlet.at(static_cast<std::size_t>(s.outlet)).push_back(s.value);
    }
    if (!orbit.steps) return "";
    for (std::size_t k = 0; k < by_outlet.size(); ++k) {
        const std::vector<double>& v = by_outlet[k];
        // A silent outlet counts as still, and one differing value is enough to pass: 1, 1, 2
        // moves, 1, 1, 1 does not.
        if (v.empty() || std::all_of(v.begin(), v.end(), [&](double x) { return x == v[0]; }))
            return "outlet " + std::to_string(k) + " stands still at the end of the run";
    }
    return "";
}

}  // namespace vt::bench
