// The entry points of the page's WebAssembly module. The page and its audio
// worklet make instances of the linked classes, send them messages as typed
// in `vt run`, bang them, and draw and sound their orbits through these.
// Strings cross as NUL-terminated UTF-8 in the module's memory; an entry
// point that fails returns 0 (or a negative count) and leaves one line in
// vt_error().
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/attach.h"
#include "audio/finish.h"
#include "audio/voice.h"
#include "classdata/classdata.h"
#include "explore/density.h"
#include "explore/instance.h"
#include "explore/section.h"
#include "explore/spectrum.h"
#include "host/embed.h"
#include "host/host.h"
#include "host/number.h"

namespace {

namespace embed = vt::embed;
namespace host = vt::host;
using vt::explore::Instance;

// An instance of the page: it records what it sends (explore's Instance),
// until it has a voice, which takes its values from then on.
struct Slot {
    std::unique_ptr<Instance> instance;
    std::unique_ptr<vt::audio::Voice> voice;
    std::vector<vt::audio::HighPass> filters;  // one per outlet, as vt render --dc-block
    double filter_hz = 0;
    std::string posted;  // the voice's line
};

// Instance ids are indices + 1 into slots; a freed slot is empty.
std::vector<std::unique_ptr<Slot>> slots;
std::string last_error;
std::string catalog_json;
std::vector<vt::classdata::Facts> facts;
std::vector<host::ClassDef*> classes;

void quiet(void*, const char*) {}

Slot* slot_of(int id) {
    if (id < 1 || static_cast<std::size_t>(id) > slots.size()) return nullptr;
    return slots[static_cast<std::size_t>(id) - 1].get();
}

// Whether the instance takes bang; else false with the refusal in last_error.
bool takes_bang(Instance& i) {
    return i.cls().bang || host::refuse_bang(i.object(), last_error);
}

// ---- the catalog: every class with its class data, as JSON -------------------

void quote(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c >= 0x80) {
            // Help texts hold single bytes above 0x7f: Latin-1, as UTF-8.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void number(std::string& out, double v) { out += std::isfinite(v) ? host::number_text(v) : "null"; }

struct Json {
    std::string& out;
    bool first = true;
    void key(const char* k) {
        if (!first) out += ',';
        first = false;
        quote(out, k);
        out += ':';
    }
    void text(const char* k, const std::string& v) {
        key(k);
        quote(out, v);
    }
    void num(const char* k, double v) {
        key(k);
        number(out, v);
    }
    void flag(const char* k, bool v) {
        key(k);
        out += v ? "true" : "false";
    }
    void texts(const char* k, const std::vector<std::string>& vs) {
        key(k);
        out += '[';
        for (std::size_t i = 0; i < vs.size(); ++i) {
            if (i) out += ',';
            quote(out, vs[i]);
        }
        out += ']';
    }
};

template <class F>
void object(Json& j, const char* k, F&& fill) {
    j.key(k);
    j.out += '{';
    Json inner{j.out};
    fill(inner);
    j.out += '}';
}

template <class T, class F>
void array(Json& j, const char* k, const std::vector<T>& items, F&& each) {
    j.key(k);
    j.out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) j.out += ',';
        j.out += '{';
        Json inner{j.out};
        each(inner, items[i]);
        j.out += '}';
    }
    j.out += ']';
}

void class_json(std::string& out, const vt::classdata::Facts& f) {
    using namespace vt::classdata;
    out += '{';
    Json j{out};
    j.text("name", f.name);
    j.text("title", f.title);
    j.text("about", f.about);
    j.texts("equations", f.equations);
    j.text("stateless", f.stateless);
    j.flag("still", f.still);
    j.num("count", f.count);
    j.text("gallery", f.gallery);
    j.texts("calls", f.calls);
    j.flag("tangent", f.tangent && f.stateless.empty());
    array(j, "outlets", f.outlets, [](Json& o, const OutletFact& x) {
        o.text("label", x.label);
        o.flag("int", x.is_int);
    });
    object(j, "picture", [&f](Json& p) {
        p.flag("given", f.picture.given);
        p.num("x", f.picture.x);
        p.num("y", f.picture.y);
        p.num("x0", f.picture.x0);
        p.num("x1", f.picture.x1);
        p.num("y0", f.picture.y0);
        p.num("y1", f.picture.y1);
    });
    array(j, "presets", f.presets, [](Json& o, const Preset& p) {
        o.text("name", p.name);
        o.text("about", p.about);
        o.texts("messages", p.messages);
    });
    array(j, "sliders", f.sliders, [](Json& o, const Slider& s) {
        o.text("name", s.name);
        o.flag("message", s.message);
        o.flag("int", s.is_int);
        o.text("text", s.text);
        o.num("value", s.value);
        o.num("lo", s.lo);
        o.num("hi", s.hi);
        o.num("step", s.step);
        o.num("position", s.position);
    });
    j.texts("see", f.see);
    out += '}';
}

// Registers every linked class and reads its facts, once.
bool load_all() {
    if (!classes.empty()) return true;
    embed::set_console(quiet, nullptr);  // no banners
    embed::add_linked(embed::linked_classes());
    std::string json = "[";
    for (const embed::LinkedClass& c : embed::linked_classes()) {
        std::string error;
        host::ClassDef* cls = host::linked_class(c.name, error);
        vt::classdata::Facts f;
        if (!cls || !vt::classdata::read_facts(c.name, vt::host::SearchPath{}, f, error)) {
            last_error = error;
            classes.clear();
            return false;
        }
        embed::set_console(quiet, nullptr);
        if (json.size() > 1) json += ',';
        class_json(json, f);
        classes.push_back(cls);
        facts.push_back(std::move(f));
    }
    catalog_json = json + "]";
    return true;
}

host::ClassDef* find_class(const char* name) {
    if (!load_all()) return nullptr;
    for (host::ClassDef* c : classes)
        if (c->name == name) return c;
    last_error = std::string("no class ") + name;
    return nullptr;
}

// The histogram toned as vt plot tones it, with the colour map of the
// style (0 dark, 1 white) over its background, into pixels as RGBA bytes;
// report gets the points drawn, outside and NaN or infinite, and the pixels lit.
void paint(const vt::explore::Histogram& hist, int style, std::uint32_t* pixels, double* report) {
    namespace ex = vt::explore;
    const ex::Style look = style ? ex::Style::white : ex::Style::dark;
    const ex::ColourMap map(look == ex::Style::dark ? ex::ColourMap::light_on_dark
                                                    : ex::ColourMap::dark_on_white);
    const std::uint32_t background = ex::background_of(look).argb();
    const std::vector<std::uint32_t> toned = hist.tone(map, ex::background_of(look));
    // ARGB words to RGBA bytes, as a canvas takes them.
    double lit = 0;
    for (std::size_t k = 0; k < toned.size(); ++k) {
        const std::uint32_t p = toned[k];
        pixels[k] = 0xff000000u | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
        lit += p != background;
    }
    report[0] = static_cast<double>(hist.drawn());
    report[1] = static_cast<double>(hist.outside());
    report[2] = static_cast<double>(hist.invalid());
    report[3] = lit;
}

}  // namespace

extern "C" {

void* vt_malloc(std::size_t n) { return std::malloc(n); }
void vt_free(void* p) { std::free(p); }

const char* vt_error() { return last_error.c_str(); }

// Every class and its class data, as a JSON array; nullptr when a class's facts do not read.
const char* vt_catalog() { return load_all() ? catalog_json.c_str() : nullptr; }

// A new instance of the class from creation arguments as typed in `vt run`: its id, or 0.
int vt_new(const char* name, const char* args) {
    host::ClassDef* cls = find_class(name);
    if (!cls) return 0;
    auto s = std::make_unique<Slot>();
    s->instance = Instance::make(*cls, {args ? args : ""}, {}, last_error);
    if (!s->instance) return 0;
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (!slots[k]) {
            slots[k] = std::move(s);
            return static_cast<int>(k) + 1;
        }
    slots.push_back(std::move(s));
    return static_cast<int>(slots.size());
}

void vt_delete(int id) {
    if (slot_of(id)) slots[static_cast<std::size_t>(id) - 1].reset();
}

int vt_outlets(int id) {
    Slot* s = slot_of(id);
    return s ? s->instance->outlets() : 0;
}

// One line as typed in `vt run`; with a voice, `freq` and `interp` set the
// voice by its rule. 1 when delivered, else 0 with the reason.
int vt_send(int id, const char* line) {
    Slot* s = slot_of(id);
    if (!s) {
        last_error = "no such instance";
        return 0;
    }
    if (s->voice) return vt::audio::send(*s->voice, s->instance->object(), line, last_error) ? 1 : 0;
    return s->instance->send(line, last_error) ? 1 : 0;
}

// Bangs n times; what bang k sent goes to out[k * outlets + j], NaN for an
// outlet that sent nothing. Returns n, or -1 for a class that takes no bang.
int vt_run(int id, int n, double* out) {
    Slot* s = slot_of(id);
    if (!s || !takes_bang(*s->instance)) return -1;
    Instance& inst = *s->instance;
    const std::vector<double>& values = inst.values();
    const std::size_t m = values.size();
    for (int k = 0; k < n; ++k) {
        inst.bang();
        if (out)
            for (std::size_t j = 0; j < m; ++j) out[static_cast<std::size_t>(k) * m + j] = values[j];
    }
    return n;
}

// The density picture of `vt plot` (one orbit): transient bangs, then points
// points of outlet ax across and ay up (ax == ay: x(n + 1) against x(n)),
// the walk of explore/density.h, counted in a w x h histogram and painted
// (paint above) into pixels. view holds x0 x1 y0 y1: with fit set the
// orbit's extent and a margin of 2 % go there first, as vt plot finds them
// without --range. Returns 1, or 0 with the reason.
int vt_density(int id, double transient, double points, int ax, int ay, int w, int h, double* view, int fit,
               int style, std::uint32_t* pixels, double* report) {
    namespace ex = vt::explore;
    Slot* s = slot_of(id);
    if (!s || w < 1 || h < 1 || ax < 0 || ay < 0 || ax >= s->instance->outlets() ||
        ay >= s->instance->outlets()) {
        last_error = "vt_density: no such instance, size or outlet";
        return 0;
    }
    Instance& inst = *s->instance;
    if (!takes_bang(inst)) return 0;
    const long long skip = static_cast<long long>(transient), count = static_cast<long long>(points);
    ex::NoCount bangs;
    std::vector<double> kept;
    if (fit) {
        ex::Extent extent;
        kept.reserve(static_cast<std::size_t>(count) * 2);
        ex::walk(inst, skip, count, ax, ay, bangs, [&](double px, double py) {
            extent.add(px, py);
            kept.push_back(px);
            kept.push_back(py);
        });
        if (!extent.finite) {
            last_error = "the orbit is all NaN or infinite: nothing to draw";
            return 0;
        }
        extent.pad(0.02);
        view[0] = extent.x0;
        view[1] = extent.x1;
        view[2] = extent.y0;
        view[3] = extent.y1;
    }
    ex::Histogram hist(w, h, view[0], view[1], view[2], view[3]);
    if (fit)
        for (std::size_t n = 0; n + 1 < kept.size(); n += 2) hist.add(kept[n], kept[n + 1]);
    else
        ex::walk(inst, skip, count, ax, ay, bangs, [&hist](double px, double py) { hist.add(px, py); });
    paint(hist, style, pixels, report);
    return 1;
}

// The bifurcation diagram of `vt plot --sweep`: for each of the columns, a
// new instance with the messages (one a line), then the value message
// selector at from + (to - from) c / (columns - 1) as a full double,
// transient bangs and points values of the outlet; each column's values
// counted in its column of a picture h high, over the extent of all of
// them and a margin of 2 %, which goes to view[2] and view[3]. Pixels and
// report as vt_density's. Returns 1, or 0 with the reason.
int vt_sweep(const char* name, const char* messages, const char* selector, double from, double to,
             int columns, double transient, double points, int outlet, int h, int style,
             std::uint32_t* pixels, double* view, double* report) {
    namespace ex = vt::explore;
    host::ClassDef* cls = find_class(name);
    if (!cls) return 0;
    if (columns < 1 || h < 1 || !(from < to)) {
        last_error = "vt_sweep: no columns, no height or an empty range";
        return 0;
    }
    vt::Symbol* swept = host::intern(selector);
    std::vector<std::string> lines;
    for (std::string_view rest = messages; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const long long skip = static_cast<long long>(transient), count = static_cast<long long>(points);
    std::vector<std::vector<double>> kept(static_cast<std::size_t>(columns));
    ex::Extent extent;
    ex::NoCount bangs;
    for (int c = 0; c < columns; ++c) {
        const double value = columns == 1 ? from : from + (to - from) * c / (columns - 1);
        std::unique_ptr<Instance> inst = Instance::make(*cls, {}, lines, last_error);
        if (!inst) return 0;
        if (outlet < 0 || outlet >= inst->outlets()) {
            last_error = std::string(name) + " has no outlet " + std::to_string(outlet);
            return 0;
        }
        if (!inst->send_value(swept, value, last_error) || !takes_bang(*inst)) return 0;
        std::vector<double>& ys = kept[static_cast<std::size_t>(c)];
        ys.reserve(static_cast<std::size_t>(count));
        ex::walk_values(*inst, skip, count, outlet, bangs, [&](double v) {
            extent.add(0, v);
            ys.push_back(v);
        });
    }
    if (!extent.finite) {
        last_error = std::string(name) + ": every orbit is all NaN or infinite: nothing to draw";
        return 0;
    }
    extent.pad(0.02);
    view[0] = from;
    view[1] = to;
    view[2] = extent.y0;
    view[3] = extent.y1;
    // A column's bin is the one its values fall in, column by column.
    ex::Histogram hist(columns, h, 0, columns, extent.y0, extent.y1);
    for (int c = 0; c < columns; ++c)
        for (double v : kept[static_cast<std::size_t>(c)]) hist.add(c + 0.5, v);
    paint(hist, style, pixels, report);
    return 1;
}

// ---- the spectrum and sections ---------------------------------------------

// The Lyapunov spectrum of `vt lyapunov --spectrum` for a new instance with
// the messages (one a line): out gets the n exponents per step, their n
// errors, the Kaplan-Yorke dimension, its error, the time step (0 for none)
// and whether the step met kinks. Returns n; 0 with the reason for a class
// without one; minus the step at which the orbit blew up or the frame left
// the doubles' range.
int vt_spectrum(const char* name, const char* messages, double steps, double transient, double* out) {
    if (!find_class(name)) return 0;
    vt::host::ClassDef* cls = vt::host::linked_class(name, last_error);
    const vt::classdata::Facts* f = nullptr;
    for (const vt::classdata::Facts& each : facts)
        if (each.name == name) f = &each;
    if (!cls || !f) return 0;
    vt::explore::Setup setup{name, {}, {}};
    for (std::string_view rest = messages; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) setup.messages.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    vt::explore::SpectrumOptions o;
    o.steps = static_cast<long>(steps);
    o.transient = static_cast<long>(transient);
    vt::explore::Spectrum r;
    if (!vt::explore::spectrum(*cls, *f, setup, o, r, last_error)) return 0;
    if (r.kind != vt::explore::Spectrum::ok) return -static_cast<int>(std::min<long>(r.step, 1L << 30));
    const std::size_t n = r.exponents.size();
    for (std::size_t k = 0; k < n; ++k) out[k] = r.exponents[k], out[n + k] = r.errors[k];
    out[2 * n] = r.dimension;
    out[2 * n + 1] = r.dimension_error;
    out[2 * n + 2] = r.timed ? r.dt : 0;
    out[2 * n + 3] = r.kinked ? 1 : 0;
    return static_cast<int>(n);
}

// The section of `vt plot --section` (one orbit): transient bangs, then
// the crossings of outlet = value (direction 0 up, 1 down, 2 both) within
// points x 1000 bangs, `points` of them at most, their outlets ax across
// and ay up, counted and painted as vt_density's (view and fit as there).
// report[0] gets the crossings drawn. Returns 1, or 0 with the reason.
int vt_section(int id, int outlet, double value, int direction, double transient, double points, int ax, int ay,
               int w, int h, double* view, int fit, int style, std::uint32_t* pixels, double* report) {
    namespace ex = vt::explore;
    Slot* s = slot_of(id);
    const int n = s ? s->instance->outlets() : 0;
    if (!s || w < 1 || h < 1 || ax < 0 || ay < 0 || ax >= n || ay >= n || outlet < 0 || outlet >= n ||
        direction < 0 || direction > 2) {
        last_error = "vt_section: no such instance, size, outlet or direction";
        return 0;
    }
    const ex::Plane plane{outlet, value, static_cast<ex::Plane::Direction>(direction)};
    ex::SectionFinder finder(plane, n);
    std::vector<ex::Crossing> found;
    std::vector<double> kept;
    ex::Extent extent;
    const long long count = static_cast<long long>(points), budget = count * 1000;
    Instance& inst = *s->instance;
    for (long long k = 0; k < static_cast<long long>(transient); ++k) inst.bang();
    for (long long k = 0; k < budget && static_cast<long long>(kept.size()) < 2 * count; ++k) {
        inst.bang();
        if (!finder.add(inst.values().data(), found)) break;
        for (const ex::Crossing& c : found) {
            kept.push_back(c.point[static_cast<std::size_t>(ax)]);
            kept.push_back(c.point[static_cast<std::size_t>(ay)]);
            extent.add(kept[kept.size() - 2], kept.back());
        }
        found.clear();
    }
    if (fit) {
        if (!extent.finite) extent = {view[0], view[1], view[2], view[3], 0};
        else extent.pad(0.02);
        view[0] = extent.x0, view[1] = extent.x1, view[2] = extent.y0, view[3] = extent.y1;
    }
    ex::Histogram hist(w, h, view[0], view[1], view[2], view[3]);
    for (std::size_t k = 0; k + 1 < kept.size() && k < 2 * static_cast<std::size_t>(count); k += 2)
        hist.add(kept[k], kept[k + 1]);
    paint(hist, style, pixels, report);
    return 1;
}

// ---- sound -----------------------------------------------------------------

namespace {
void voice_post(void* slot, const char* line) { static_cast<Slot*>(slot)->posted = line; }
}  // namespace

// Gives the instance a voice, as `vt render` and the Pd signal objects run
// it, with the frequency and interpolation of instance `from`'s voice (0 for
// none: the frequency 0, which holds the output, and no interpolation). 1,
// or 0 for no such instance.
int vt_voice(int id, int from) {
    Slot* s = slot_of(id);
    if (!s) return 0;
    const Slot* before = slot_of(from);
    Instance& inst = *s->instance;
    s->voice = std::make_unique<vt::audio::Voice>(inst.outlets(), inst.cls().name, vt::audio::Post{s, voice_post});
    vt::audio::attach(*s->voice, inst.object());
    if (before && before->voice) {
        s->voice->set_freq(before->voice->freq());
        s->voice->set_interp(before->voice->interp());
    }
    return 1;
}

// The iteration frequency, as `vt render --freq HZ` takes it. 1, or 0 without a voice.
int vt_freq(int id, double hz) {
    Slot* s = slot_of(id);
    if (!s || !s->voice) return 0;
    s->voice->set_freq(vt::audio::freq_of(hz));
    return 1;
}

// The interpolation, 0, 1 or 2, as `interp n`: 1, or 0 with the reason.
int vt_interp(int id, int interp) {
    Slot* s = slot_of(id);
    if (!s || !s->voice) {
        last_error = "no such instance with a voice";
        return 0;
    }
    const vt::Atom n = embed::int_atom(interp);
    return s->voice->message("interp", &n, 1, last_error) ? 1 : 0;
}

// n samples at the voice's frequency: outlet j's go to out + j * n. dc_hz >
// 0 removes DC from each outlet as `vt render --dc-block HZ` does, with a
// filter that starts afresh when it is switched on or its frequency
// changes. Returns the outlets, or 0 without a voice; minus the outlets when
// the voice posted a line meanwhile (the orbit blew up), left in vt_error().
int vt_process(int id, int n, double samplerate, double dc_hz, float* out) {
    Slot* s = slot_of(id);
    if (!s || !s->voice) return 0;
    const int m = s->voice->outlets();
    float* channels[64];
    if (m > 64) return 0;
    for (int j = 0; j < m; ++j) channels[j] = out + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
    s->posted.clear();
    s->voice->process(n, nullptr, samplerate, channels);
    if (dc_hz != s->filter_hz) {
        s->filters.assign(dc_hz > 0 ? static_cast<std::size_t>(m) : 0,
                          vt::audio::HighPass(dc_hz, samplerate));
        s->filter_hz = dc_hz;
    }
    // As vt render writes what the filter sends: a sample Pd treats as garbage is 0.
    for (std::size_t j = 0; j < s->filters.size(); ++j) {
        s->filters[j].run(channels[j], static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) channels[j][k] = vt::audio::sample_of(channels[j][k]);
    }
    if (s->posted.empty()) return m;
    last_error = s->posted;
    return -m;
}

}  // extern "C"
