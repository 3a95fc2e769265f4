// The LV2 plug-ins: every class of the table as a plug-in (the ports of
// layout.h), each instance stepped by audio::Voice as the Pd signal objects
// and `vt render` step theirs. The classes are linked in; nothing is loaded.
//
// The adapter converts ports into engine calls and nothing more: controls
// and CV inputs into the instance's value messages and `reset`, sent before
// the sample where they change; the frequency and interpolation into the
// voice; the voice's samples into the output buffers, scaled.
//
// Real time: run() allocates nothing, takes no lock and makes no system
// call. What it reports (a blown-up orbit, an input that is not a number)
// goes to the host's worker, whose thread writes it to the host's log; a
// host without a worker gets it as a trace line of its log, which the log
// extension allows from any thread.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/attach.h"
#include "host/embed.h"
#include "lv2/state.h"
#include "lv2/table.h"

namespace {

using namespace vt;
using lv2::Kind;

inline constexpr const char* state_key = "urn:vt:state";

// A class as the bundle keeps it from the first lv2_descriptor() on.
struct Entry {
    const lv2::TablePlugin* def = nullptr;
    Class* cls = nullptr;
    std::vector<Symbol*> params;
    std::vector<Symbol*> orbit;  // empty: the orbit is not saved
    Symbol* reset = nullptr;
};

struct Bundle {
    std::vector<Entry> kinds;
    std::vector<LV2_Descriptor> descriptors;
};
const Bundle& bundle();

// What run() reports, handed to the worker or the log.
struct Report {
    enum : int { blew_up, control, cv, freq_cv, reset_cv } what;
    int index;    // the control's port, or the parameter of a CV input
    float value;  // the value kept
};

// The values save() reads while run() may be writing them: run() publishes
// a copy at the end of each call, a sequence number odd while it writes.
struct Snapshot {
    std::atomic<unsigned> sequence{0};
    std::unique_ptr<std::atomic<float>[]> last;
    std::unique_ptr<std::atomic<bool>[]> sent;
    std::unique_ptr<std::atomic<double>[]> orbit;
    std::atomic<bool> orbit_known{false};
};

struct Param {
    Symbol* selector = nullptr;
    int control = -1, cv = -1;  // their ports
    float lo = 0, hi = 0, initial = 0;
    bool integer = false;
    float knob = 0;     // the control as read this block, clamped
    float last = 0;     // the value the instance has: the default until sent
    bool sent = false;  // sent since the instance was made
    bool told = false;  // its CV input was said not to be a finite number
    float cv_seen = 0;  // the CV input at the latest sample read
};

struct Plugin {
    Plugin(const Entry& k, double samplerate)
        : kind(&k),
          def(k.def),
          rate(samplerate),
          voice(k.def->outlets, k.def->cls, {this, on_post}),
          ports(static_cast<std::size_t>(k.def->port_count), nullptr),
          params(static_cast<std::size_t>(k.def->param_count)),
          out_port(static_cast<std::size_t>(k.def->outlets), -1),
          scale_port(static_cast<std::size_t>(k.def->outlets), -1),
          offset_port(static_cast<std::size_t>(k.def->outlets), -1),
          cursor(static_cast<std::size_t>(k.def->outlets), nullptr),
          good(static_cast<std::size_t>(k.def->port_count), 0.0f),
          seen(static_cast<std::size_t>(k.def->port_count), NAN),
          blew_up(audio::blew_up_line(k.def->cls)) {}

    const Entry* kind;
    const lv2::TablePlugin* def;
    double rate;
    Object* instance = nullptr;
    audio::Voice voice;
    std::vector<void*> ports;  // as the host connected them
    std::vector<Param> params;
    int freq_port = -1, rate_port = -1, range_port = -1, interp_port = -1, reset_port = -1;
    int freq_cv_port = -1, reset_cv_port = -1;
    std::vector<int> out_port, scale_port, offset_port;
    std::vector<float*> cursor;  // where the voice writes the next samples
    std::vector<float> good;     // each control's last value that was a number
    std::vector<float> seen;     // each control as the host last set it
    std::vector<int> controls;   // the control ports
    // What the controls made of the last block: the frequency, the outputs' scales and offsets.
    float base = 0;
    std::vector<float> scale, offset;
    std::vector<bool> told;      // each port reported once
    std::vector<int> moving;     // the parameters whose CV input moves within this block
    float reset_control = 0, reset_cv = 0, freq_good = 0;
    bool freq_told = false, reset_told = false;
    float freq_scratch[256];
    std::string error;  // refusals' text; the instance refuses none of what run() sends
    std::string blew_up;
    std::vector<std::string> messages;  // the last restored state's, sent to each new instance

    // The orbit: known once a step follows creation, a reset or a restore
    // (latest holds the coordinates then).
    std::uint64_t orbit_mark = 0;
    bool orbit_known = false;
    Snapshot snapshot;

    LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_URID trace = 0, warning = 0, error_type = 0, string_type = 0, state = 0;

    static void on_post(void* self, const char*) { static_cast<Plugin*>(self)->report({Report::blew_up, 0, 0}); }
    void report(const Report& r);
    void line(const Report& r, char* out, std::size_t room) const;
    void say(LV2_URID type, const char* text) const;
};

// ---- the lines --------------------------------------------------------------------

void number(float v, char* out, std::size_t room) {
    const auto r = std::to_chars(out, out + room - 1, v);
    *(r.ec == std::errc() ? r.ptr : out) = 0;
}

void Plugin::line(const Report& r, char* out, std::size_t room) const {
    char value[32];
    number(r.value, value, sizeof value);
    const char* cls = def->cls;
    const char* p = r.index >= 0 && r.index < def->param_count ? def->params[r.index].selector : "";
    switch (r.what) {
    case Report::blew_up: std::snprintf(out, room, "%s", blew_up.c_str()); break;
    case Report::control:
        std::snprintf(out, room, "%s: the control %s is not a number: it stays at %s (said once)", cls,
                      r.index >= 0 && r.index < def->port_count ? def->ports[r.index].symbol : "", value);
        break;
    case Report::cv:
        std::snprintf(out, room, "%s: the CV input of %s is not a finite number: %s stays at %s (said once)", cls,
                      p, p, value);
        break;
    case Report::freq_cv:
        std::snprintf(out, room,
                      "%s: the frequency CV input is not a finite number: the frequency stays at %s Hz (said once)",
                      cls, value);
        break;
    case Report::reset_cv:
        std::snprintf(out, room, "%s: the reset trigger input is not a finite number: it stays at %s (said once)",
                      cls, value);
        break;
    }
}

// A line outside real time: the host's log, else standard error.
void Plugin::say(LV2_URID type, const char* text) const {
    if (log)
        log->printf(log->handle, type, "%s\n", text);
    else
        std::fprintf(stderr, "%s\n", text);
}

void Plugin::report(const Report& r) {
    if (schedule) {
        schedule->schedule_work(schedule->handle, sizeof r, &r);
    } else if (log) {
        char text[512];
        line(r, text, sizeof text);
        log->printf(log->handle, trace, "%s\n", text);
    }
}

// ---- ports ------------------------------------------------------------------------

const float* buffer(const Plugin& p, int port) {
    return port >= 0 ? static_cast<const float*>(p.ports[static_cast<std::size_t>(port)]) : nullptr;
}

// A control clamped to its port's range; NaN keeps the last number, said once.
float control(Plugin& p, int port) {
    const lv2::TablePort& d = p.def->ports[port];
    float& good = p.good[static_cast<std::size_t>(port)];
    const float* b = buffer(p, port);
    if (!b) return good;
    const float v = *b;
    float& seen = p.seen[static_cast<std::size_t>(port)];
    if (v == seen) return good;  // as in the last block (never for NaN)
    seen = v;
    if (std::isnan(v)) {
        if (!p.told[static_cast<std::size_t>(port)]) {
            p.told[static_cast<std::size_t>(port)] = true;
            p.report({Report::control, port, good});
        }
        return good;
    }
    good = std::clamp(v, d.lo, d.hi);
    if (d.integer) good = std::round(good);
    return good;
}

// Whether a control differs from what the last block read (NaN always does).
bool controls_moved(const Plugin& p) {
    unsigned moved = 0;
    for (int i : p.controls) {
        const float* b = static_cast<const float*>(p.ports[static_cast<std::size_t>(i)]);
        moved |= b && !(*b == p.seen[static_cast<std::size_t>(i)]) ? 1u : 0u;
    }
    return moved != 0;
}

// A parameter's value at a CV input's sample: the control plus the CV,
// within the range; a CV that is not a finite number keeps the last value.
float value_of(Plugin& pl, Param& p, int k, float cv) {
    if (!std::isfinite(cv)) {
        if (!p.told) {
            p.told = true;
            pl.report({Report::cv, k, p.last});
        }
        return p.last;
    }
    float v = std::clamp(p.knob + cv, p.lo, p.hi);
    if (p.integer) v = std::round(v);
    return v;
}

void send(Plugin& pl, Param& p, float v) {
    if (v == p.last) return;  // unsent, last is the default, which the instance has to the bit
    embed::send_value(pl.instance, p.selector, static_cast<double>(v), pl.error);
    p.last = v;
    p.sent = true;
}

// `reset`, then the parameters sent since the instance was made, which reset
// may have taken back: the controls keep their values.
void reset(Plugin& pl) {
    if (pl.kind->reset) embed::send(pl.instance, pl.kind->reset, {}, pl.error);
    for (Param& p : pl.params)
        if (p.sent) embed::send_value(pl.instance, p.selector, static_cast<double>(p.last), pl.error);
    pl.orbit_mark = pl.voice.steps();
    pl.orbit_known = false;
}

// Whether the n values all have the bits of the first, 64 at a time so that
// the compiler vectorizes the inner loop at -O2. A buffer of one NaN holds
// still; -0 after +0 moves (and then compares equal, sample by sample).
bool all_equal(const float* v, int n) {
    std::uint32_t first, other = 0;
    std::memcpy(&first, v, sizeof first);
    int i = 0;
    for (; i + 64 <= n && other == 0; i += 64)
        for (int k = 0; k < 64; ++k) {
            std::uint32_t w;
            std::memcpy(&w, v + i + k, sizeof w);
            other |= w ^ first;
        }
    for (; i < n; ++i) {
        std::uint32_t w;
        std::memcpy(&w, v + i, sizeof w);
        other |= w ^ first;
    }
    return other == 0;
}

// o[k] := o[k] × scale + offset in single precision, sixteen at a time.
// With no offset the product is the one vt render --gain makes in double
// precision: the product of two floats is exact there, and rounds once.
template <bool Offset>
void scale_samples(float* o, int n, float scale, float offset) {
    int k = 0;
    for (; k + 16 <= n; k += 16)
        for (int i = 0; i < 16; ++i) o[k + i] = Offset ? o[k + i] * scale + offset : o[k + i] * scale;
    for (; k < n; ++k) o[k] = Offset ? o[k] * scale + offset : o[k] * scale;
}

// The frequency at a sample: the control plus the CV in Hz; a CV that is not
// a finite number keeps the last frequency.
float freq_at(Plugin& pl, float base, float cv) {
    const float f = base + cv;
    if (!std::isfinite(cv) || !std::isfinite(f)) {
        if (!pl.freq_told) {
            pl.freq_told = true;
            pl.report({Report::freq_cv, 0, pl.freq_good});
        }
        return pl.freq_good;
    }
    return pl.freq_good = f;
}

// Samples from..to into the outputs, at the frequency of the controls or,
// where it moves, of the frequency CV.
void advance(Plugin& pl, int from, int to, float base, const float* freq_cv, bool moving_freq) {
    if (to <= from) return;
    for (std::size_t j = 0; j < pl.cursor.size(); ++j)
        pl.cursor[j] = static_cast<float*>(pl.ports[static_cast<std::size_t>(pl.out_port[j])]) + from;
    if (!moving_freq) {
        pl.voice.process(to - from, nullptr, pl.rate, pl.cursor.data());
        return;
    }
    constexpr int room = static_cast<int>(sizeof pl.freq_scratch / sizeof pl.freq_scratch[0]);
    for (int at = from; at < to;) {
        const int n = std::min(room, to - at);
        for (int k = 0; k < n; ++k) pl.freq_scratch[k] = freq_at(pl, base, freq_cv[at + k]);
        pl.voice.process(n, pl.freq_scratch, pl.rate, pl.cursor.data());
        for (float*& c : pl.cursor) c += n;
        at += n;
    }
}

void publish(Plugin& pl) {
    Snapshot& s = pl.snapshot;
    if (pl.voice.steps() > pl.orbit_mark) pl.orbit_known = true;
    const unsigned seq = s.sequence.load(std::memory_order_relaxed);
    s.sequence.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k < pl.params.size(); ++k) {
        s.last[k].store(pl.params[k].last, std::memory_order_relaxed);
        s.sent[k].store(pl.params[k].sent, std::memory_order_relaxed);
    }
    // Only a step moves the orbit: without one the coordinates published
    // stay (those a restore gave).
    s.orbit_known.store(pl.orbit_known, std::memory_order_relaxed);
    if (pl.voice.steps() > pl.orbit_mark)
        for (int j = 0; j < pl.def->outlets; ++j)
            s.orbit[static_cast<std::size_t>(j)].store(pl.voice.latest(j), std::memory_order_relaxed);
    s.sequence.store(seq + 2, std::memory_order_release);
}

void run(LV2_Handle handle, uint32_t count) {
    Plugin& pl = *static_cast<Plugin*>(handle);
    const int n = static_cast<int>(count);
    for (int j : pl.out_port)
        if (!pl.ports[static_cast<std::size_t>(j)]) return;  // a host must connect every output

    // The controls, read again only when one has moved.
    bool reset_first = false;
    if (controls_moved(pl)) {
        const float freq = control(pl, pl.freq_port), rate = control(pl, pl.rate_port);
        pl.base = control(pl, pl.range_port) > 0 ? rate : freq;
        pl.voice.set_interp(audio::interp_input(control(pl, pl.interp_port)));
        const float reset_now = control(pl, pl.reset_port);
        reset_first = reset_now > 0 && pl.reset_control <= 0;
        pl.reset_control = reset_now;
        for (std::size_t k = 0; k < pl.params.size(); ++k)
            pl.params[k].knob = control(pl, pl.params[k].control);
        for (std::size_t j = 0; j < pl.out_port.size(); ++j) {
            pl.scale[j] = control(pl, pl.scale_port[j]);
            pl.offset[j] = control(pl, pl.offset_port[j]);
        }
    }
    const float base = pl.base;

    // The frequency: constant through the block unless its CV moves.
    const float* freq_cv = buffer(pl, pl.freq_cv_port);
    bool moving_freq = false;
    if (freq_cv && n > 0) {
        moving_freq = !all_equal(freq_cv, n);
        if (!moving_freq) pl.voice.set_freq(freq_at(pl, base, freq_cv[0]));
    } else {
        pl.voice.set_freq(pl.freq_good = base);
    }

    // Before the first sample: the controls and the CV inputs' first values,
    // then a reset by the control or the trigger.
    const float* trigger = buffer(pl, pl.reset_cv_port);
    pl.moving.clear();
    for (std::size_t k = 0; k < pl.params.size(); ++k) {
        Param& p = pl.params[k];
        const float* cv = buffer(pl, p.cv);
        p.cv_seen = cv && n > 0 ? cv[0] : 0.0f;
        send(pl, p, value_of(pl, p, static_cast<int>(k), p.cv_seen));
        if (cv && n > 1 && !all_equal(cv, n)) pl.moving.push_back(static_cast<int>(k));  // within its reserve
    }
    auto trigger_at = [&](int k) {
        float t = trigger[k];
        if (!std::isfinite(t)) {
            if (!pl.reset_told) {
                pl.reset_told = true;
                pl.report({Report::reset_cv, 0, pl.reset_cv});
            }
            t = pl.reset_cv;
        }
        const bool edge = t > 0 && pl.reset_cv <= 0;
        pl.reset_cv = t;
        return edge;
    };
    if (trigger && n > 0) reset_first = trigger_at(0) || reset_first;
    if (reset_first) reset(pl);

    // Within the block: a sample where a CV input moves a parameter, or the
    // trigger rises, ends the samples made so far.
    const bool moving_trigger = trigger && n > 1 && !(all_equal(trigger, n) && trigger[0] == pl.reset_cv);
    int from = 0;
    if (!pl.moving.empty() || moving_trigger) {
        for (int k = 1; k < n; ++k) {
            bool due = false;
            for (int q : pl.moving) {
                Param& p = pl.params[static_cast<std::size_t>(q)];
                const float c = buffer(pl, p.cv)[k];
                // The previous sample from a copy: an output may share the
                // CV input's buffer and has been written up to k.
                if (c == p.cv_seen) continue;
                p.cv_seen = c;
                const float v = value_of(pl, p, q, c);
                if (v == p.last) continue;
                if (!due) advance(pl, from, k, base, freq_cv, moving_freq);
                due = true;
                from = k;
                send(pl, p, v);
            }
            if (moving_trigger && trigger_at(k)) {
                if (!due) advance(pl, from, k, base, freq_cv, moving_freq);
                from = k;
                reset(pl);
            }
        }
    }
    advance(pl, from, n, base, freq_cv, moving_freq);

    // Each output is sample × scale + offset; as it is at 1 and 0.
    for (std::size_t j = 0; j < pl.out_port.size(); ++j) {
        const float scale = pl.scale[j], offset = pl.offset[j];
        float* o = static_cast<float*>(pl.ports[static_cast<std::size_t>(pl.out_port[j])]);
        if (offset != 0)
            scale_samples<true>(o, n, scale, offset);
        else if (scale != 1)
            scale_samples<false>(o, n, scale, 0);
    }
    publish(pl);
}

// ---- the instance -----------------------------------------------------------------

const LV2_Feature* feature(const LV2_Feature* const* features, const char* uri) {
    for (int k = 0; features && features[k]; ++k)
        if (std::strcmp(features[k]->URI, uri) == 0) return features[k];
    return nullptr;
}

void set_defaults(Plugin& pl) {
    for (Param& p : pl.params) {
        p.last = p.initial;
        p.sent = false;
    }
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double samplerate, const char*,
                       const LV2_Feature* const* features) {
    const Bundle& b = bundle();
    const std::size_t index = static_cast<std::size_t>(descriptor - b.descriptors.data());
    if (index >= b.kinds.size()) return nullptr;
    const Entry& kind = b.kinds[index];
    const LV2_Feature* map = feature(features, LV2_URID__map);
    const LV2_Feature* log = feature(features, LV2_LOG__log);
    if (!kind.cls || !map) {
        if (log) {
            auto* l = static_cast<LV2_Log_Log*>(log->data);
            auto* m = map ? static_cast<LV2_URID_Map*>(map->data) : nullptr;
            if (m)
                l->printf(l->handle, m->map(m->handle, LV2_LOG__Error), "%s: %s\n", kind.def->cls,
                          kind.cls ? "the host maps no URIDs (urid:map)" : "the class could not be made");
        }
        return nullptr;
    }
    auto pl = std::make_unique<Plugin>(kind, samplerate);
    pl->map = static_cast<LV2_URID_Map*>(map->data);
    if (log) pl->log = static_cast<LV2_Log_Log*>(log->data);
    if (const LV2_Feature* s = feature(features, LV2_WORKER__schedule))
        pl->schedule = static_cast<LV2_Worker_Schedule*>(s->data);
    auto urid = [&](const char* uri) { return pl->map->map(pl->map->handle, uri); };
    pl->trace = urid(LV2_LOG__Trace);
    pl->warning = urid(LV2_LOG__Warning);
    pl->error_type = urid(LV2_LOG__Error);
    pl->string_type = urid(LV2_ATOM__String);
    pl->state = urid(state_key);

    const lv2::TablePlugin& d = *kind.def;
    pl->told.assign(static_cast<std::size_t>(d.port_count), false);
    for (int i = 0; i < d.port_count; ++i) {
        const lv2::TablePort& port = d.ports[i];
        pl->good[static_cast<std::size_t>(i)] = port.value;
        const std::size_t k = static_cast<std::size_t>(port.index);
        switch (port.kind) {
        case Kind::freq: pl->freq_port = i; break;
        case Kind::rate: pl->rate_port = i; break;
        case Kind::range: pl->range_port = i; break;
        case Kind::interp: pl->interp_port = i; break;
        case Kind::reset: pl->reset_port = i; break;
        case Kind::param: pl->params[k].control = i; break;
        case Kind::scale: pl->scale_port[k] = i; break;
        case Kind::offset: pl->offset_port[k] = i; break;
        case Kind::freq_cv: pl->freq_cv_port = i; break;
        case Kind::reset_cv: pl->reset_cv_port = i; break;
        case Kind::param_cv: pl->params[k].cv = i; break;
        case Kind::output: pl->out_port[k] = i; break;
        }
        if (lv2::is_control(port.kind)) pl->controls.push_back(i);
    }
    for (std::size_t k = 0; k < pl->params.size(); ++k) {
        Param& p = pl->params[k];
        const lv2::TablePort& c = d.ports[p.control];
        p.selector = kind.params[k];
        p.lo = c.lo, p.hi = c.hi, p.integer = c.integer;
        p.initial = d.params[k].value;
    }
    set_defaults(*pl);
    pl->freq_good = pl->base = d.ports[pl->freq_port].value;
    pl->scale.assign(static_cast<std::size_t>(d.outlets), 1.0f);
    pl->offset.assign(static_cast<std::size_t>(d.outlets), 0.0f);
    pl->moving.reserve(pl->params.size());
    pl->snapshot.last = std::make_unique<std::atomic<float>[]>(pl->params.size());
    pl->snapshot.sent = std::make_unique<std::atomic<bool>[]>(pl->params.size());
    pl->snapshot.orbit = std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(d.outlets));

    std::string error;
    pl->instance = embed::create(kind.cls, std::span<const Atom>{}, {}, error);
    if (!pl->instance) {
        pl->say(pl->error_type, (std::string(d.cls) + ": " + error).c_str());
        return nullptr;
    }
    audio::attach(pl->voice, pl->instance);
    publish(*pl);
    return pl.release();
}

void connect_port(LV2_Handle handle, uint32_t port, void* data) {
    Plugin& pl = *static_cast<Plugin*>(handle);
    if (port < pl.ports.size()) pl.ports[port] = data;
}

// The orbit goes on through activate() and deactivate(): a restored song
// plays from where it was saved. The reset controls start it again.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    Plugin* pl = static_cast<Plugin*>(handle);
    embed::destroy(pl->instance);
    delete pl;
}

// ---- worker and state -------------------------------------------------------------

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t size,
                       const void* data) {
    const Plugin& pl = *static_cast<Plugin*>(handle);
    if (size != sizeof(Report)) return LV2_WORKER_ERR_UNKNOWN;
    Report r;
    std::memcpy(&r, data, sizeof r);
    char text[512];
    pl.line(r, text, sizeof text);
    pl.say(pl.warning, text);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status work_response(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    Plugin& pl = *static_cast<Plugin*>(handle);
    lv2::Saved saved;
    saved.cls = pl.def->cls;
    saved.messages = pl.messages;
    const Snapshot& s = pl.snapshot;
    std::vector<float> last(pl.params.size());
    std::vector<char> sent(pl.params.size());
    std::vector<double> orbit(static_cast<std::size_t>(pl.def->outlets));
    bool known;
    for (;;) {
        const unsigned before = s.sequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        for (std::size_t k = 0; k < last.size(); ++k) {
            last[k] = s.last[k].load(std::memory_order_relaxed);
            sent[k] = s.sent[k].load(std::memory_order_relaxed);
        }
        known = s.orbit_known.load(std::memory_order_relaxed);
        for (std::size_t j = 0; j < orbit.size(); ++j) orbit[j] = s.orbit[j].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s.sequence.load(std::memory_order_relaxed) == before) break;
    }
    for (std::size_t k = 0; k < last.size(); ++k)
        if (sent[k]) saved.params.emplace_back(pl.def->params[k].selector, last[k]);
    const bool finite = std::all_of(orbit.begin(), orbit.end(), [](double v) { return std::isfinite(v); });
    if (known && finite && !pl.kind->orbit.empty()) saved.orbit = orbit;
    const std::string text = lv2::state_text(saved);
    return store(state, pl.state, text.c_str(), text.size() + 1, pl.string_type,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A new instance made from a saved state, or nullptr with the reason.
Object* instance_of(const Plugin& pl, const lv2::Saved& s, std::vector<int>& params, std::string& error) {
    if (s.cls != pl.def->cls) {
        error = "it is the state of " + s.cls;
        return nullptr;
    }
    if (!s.orbit.empty() && (pl.kind->orbit.empty() || s.orbit.size() != pl.kind->orbit.size())) {
        error = "its orbit has " + std::to_string(s.orbit.size()) + " coordinates, where " + pl.def->cls +
                (pl.kind->orbit.empty() ? " saves none" : " has " + std::to_string(pl.kind->orbit.size()));
        return nullptr;
    }
    for (const auto& [name, v] : s.params) {
        int k = 0;
        while (k < pl.def->param_count && name != pl.def->params[k].selector) ++k;
        if (k == pl.def->param_count) {
            error = "it sets " + name + ", which is no parameter of " + pl.def->cls;
            return nullptr;
        }
        const Param& p = pl.params[static_cast<std::size_t>(k)];
        if (!(v >= p.lo && v <= p.hi)) {
            error = "it sets " + name + " outside its range";
            return nullptr;
        }
        params.push_back(k);
    }
    Object* o = embed::create(pl.kind->cls, std::span<const Atom>{}, {}, error);
    if (!o) return nullptr;
    bool ok = true;
    for (const std::string& m : s.messages) ok = ok && embed::send(o, m, error);
    for (std::size_t i = 0; ok && i < params.size(); ++i)
        ok = embed::send_value(o, pl.kind->params[static_cast<std::size_t>(params[i])],
                               static_cast<double>(s.params[i].second), error);
    for (std::size_t j = 0; ok && j < s.orbit.size(); ++j)
        ok = embed::send_value(o, pl.kind->orbit[j], s.orbit[j], error);
    // The orbit holds the latest step's coordinates: the step made from
    // them is where the orbit was.
    if (ok && !s.orbit.empty()) ok = embed::bang(o, error);
    if (!ok) {
        embed::destroy(o);
        return nullptr;
    }
    return o;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const*) {
    Plugin& pl = *static_cast<Plugin*>(handle);
    std::size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(state, pl.state, &size, &type, &flags);
    if (!data) return LV2_STATE_SUCCESS;  // nothing saved: as it is
    auto refuse = [&](const std::string& why, LV2_State_Status status) {
        pl.say(pl.error_type,
               (std::string(pl.def->cls) + ": the saved state is refused: " + why + "; the settings stay as they were")
                   .c_str());
        return status;
    };
    if (type != pl.string_type) return refuse("it is not text", LV2_STATE_ERR_BAD_TYPE);
    std::string_view text(static_cast<const char*>(data), size);
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    lv2::Saved saved;
    std::string error;
    if (!lv2::read_state(text, saved, error)) return refuse(error, LV2_STATE_ERR_UNKNOWN);
    std::vector<int> params;
    Object* o = instance_of(pl, saved, params, error);
    if (!o) return refuse(error, LV2_STATE_ERR_UNKNOWN);

    Object* old = pl.instance;
    pl.instance = o;
    audio::attach(pl.voice, o);
    embed::destroy(old);
    pl.messages = saved.messages;
    set_defaults(pl);
    for (std::size_t i = 0; i < params.size(); ++i) {
        Param& p = pl.params[static_cast<std::size_t>(params[i])];
        p.last = saved.params[i].second;
        p.sent = true;
    }
    // The published orbit is the restored one until the next step.
    pl.orbit_mark = pl.voice.steps();
    pl.orbit_known = !saved.orbit.empty();
    Snapshot& s = pl.snapshot;
    for (std::size_t j = 0; j < saved.orbit.size(); ++j) s.orbit[j].store(saved.orbit[j]);
    publish(pl);
    return LV2_STATE_SUCCESS;
}

const void* extension_data(const char* uri) {
    static const LV2_State_Interface state{save, restore};
    static const LV2_Worker_Interface worker{work, work_response, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
    return nullptr;
}

// ---- the bundle -------------------------------------------------------------------

const Bundle& bundle() {
    static const Bundle b = [] {
        Bundle b;
        embed::set_console([](void*, const char*) {}, nullptr);  // the banners
        embed::add_linked(embed::linked_classes());
        for (int k = 0; k < lv2::table_size; ++k) {
            Entry kind;
            kind.def = &lv2::table[k];
            std::string error;
            kind.cls = embed::linked_class(kind.def->cls, error);
            for (int p = 0; kind.cls && p < kind.def->param_count; ++p) {
                Symbol* s = embed::symbol(kind.def->params[p].selector);
                if (!embed::takes_value(kind.cls, s)) kind.cls = nullptr;
                kind.params.push_back(s);
            }
            for (int j = 0; kind.def->orbit && j < kind.def->outlets; ++j)
                kind.orbit.push_back(embed::symbol(kind.def->orbit[j]));
            if (kind.def->reset) kind.reset = embed::symbol("reset");
            b.kinds.push_back(std::move(kind));
            b.descriptors.push_back({lv2::table[k].uri, instantiate, connect_port, activate, run, deactivate,
                                     cleanup, extension_data});
        }
        return b;
    }();
    return b;
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    const Bundle& b = bundle();
    return index < b.descriptors.size() ? &b.descriptors[index] : nullptr;
}
