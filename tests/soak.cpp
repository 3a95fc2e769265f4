// The soak: a deterministic stream of random message lines spread over every
// class on the plug-in path, with instances created and freed on the way.
// Faults show as sanitizer reports or as values sent from the wrong instance.
// Usage: vt_soak [LINES [SEED]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/lines.h"
#include "host/host.h"

namespace {

using namespace vt;

// Loads each plug-in class found, keeps three instances of it and sends random lines to randomly
// picked instances, now and then replacing one. The sink callbacks compare the sending object with
// target, the instance being driven, and count mismatches in strays. The run fails on a stray or
// on an instance left alive after cleanup, while refused lines are only counted.
Object* target;
long strays;

void on_float(void*, Object* from, int, double) { strays += from != target; }
void on_int(void*, Object* from, int, std::int32_t) { strays += from != target; }
void quiet(void*, const char*) {}

Object* fresh(host::ClassDef& cls, lines::Random& r) {
    std::vector<Atom> atoms;
    std::string error;
    // Clearing drops atoms that a failed parse may have left behind.
    if (!host::parse_atoms(lines::atoms(r), atoms, error)) atoms.clear();
    const host::OutputSink sink{nullptr, on_float, on_int};
    Object* o = host::create(cls, atoms, sink, error);
    // Random arguments can be refused, so the second try passes none. If that fails too, the slot
    // holds null and main tries again when it next picks it.
    if (!o) o = host::create(cls, {}, sink, error);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    lines::Random r{argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 1};
    host::set_console_sink(quiet, nullptr);

    struct Slot {
        host::ClassDef* cls;
        Object* instances[3];
    };
    std::vector<Slot> slots;
    std::string error;
    for (const std::string& name : host::list_classes({VT_PLUGIN_DIR})) {
        host::ClassDef* cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
        if (!cls) {
            std::fprintf(stderr, "vt_soak: %s\n", error.c_str());
            return 1;
        }
        Slot s{cls, {}};
        for (Object*& o : s.instances) o = fresh(*cls, r);
        slots.push_back(s);
    }
    if (slots.empty()) {
        std::fprintf(stderr, "vt_soak: no plug-ins in %s\n", VT_PLUGIN_DIR);
        return 1;
    }

    long refused = 0, recreated = 0;
    host::Message m;
    for (long n = 0; n < total; ++n) {
        Slot& s = slots[r.below(slots.size())];
        Object*& o = s.instances[r.below(3)];
        // A turn spent refilling a slot still counts towards total, so fewer than total lines are
        // sent.
        if (!o || r.chance(1)) {
            host::destroy(o);
            o = fresh(*s.cls, r);
            ++recreated;
            continue;
        }
        // Must be set before deliver, because the callbacks compare against it.
        target = o;
        // A failed parse short-circuits, so a stale m is not delivered.
        if (!host::parse_line(lines::line(*s.cls, r), m, error) || !host::deliver(o, m, error)) ++refused;
    }
    for (Slot& s : slots)
        for (Object* o : s.instances) host::destroy(o);
    std::printf(
        "vt_soak: %ld lines over %zu classes: %ld refused, %ld instances made afresh, %ld values sent "
        "from the wrong instance, %zu instances left\n",
        total, slots.size(), refused, recreated, strays, host::live_instances());
    return strays == 0 && host::live_instances() == 0 ? 0 : 1;
}
