// The host operations the plug-ins call, the class registry and instances.
#include "host.h"
#include "internal.h"
#include "call.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vt {

namespace host {
namespace {

// An outlet holds its instance's sink (plugin.h), so that a value goes from
// the object straight to it.
struct HostOutlet {
    Outlet outlet;
    bool is_int;
};

struct InstanceData {
    ClassRecord* cls;
    std::vector<std::unique_ptr<HostOutlet>> outlets;  // in the order made: the last is outlet 0
    bool notified = false;
};

InstanceData* data(const Object* o) { return static_cast<InstanceData*>(o->host); }

// Heterogeneous lookup: a string_view finds a key without making a string.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameMap = std::unordered_map<std::string_view, Symbol*, NameHash, std::equal_to<>>;

// The permanent symbols: what classes bind and what the host names. Readers
// on any thread see an immutable table through one atomic pointer; intern()
// publishes a new table under a lock. The old tables stay, as the symbols do:
// they are few, since input makes no permanent symbols.
struct Table {
    NameMap by_name;
    std::vector<Symbol*> by_id;
};
struct Symbols {
    std::mutex writing;
    std::deque<Symbol> storage;
    std::deque<Table> tables{1};
    std::atomic<const Table*> current{&tables.front()};
};
Symbols& symbols() {
    static Symbols s;
    return s;
}
const Table& table() { return *symbols().current.load(std::memory_order_acquire); }

// The transient symbols of the last parse on this thread: texts no one interned. Their ids
// have the top bit set and count on from parse to parse, so that a stale id
// resolves to nothing; the pool is emptied at the start of each parse and
// keeps its storage, so memory stays at the largest line's.
constexpr std::uint32_t transient_bit = 0x80000000u;
struct Transients {
    std::deque<Symbol> pool;
    std::size_t used = 0;
    std::uint32_t first = 0;  // the counter of pool[0], without the top bit
    std::unordered_map<std::string_view, Symbol*> by_name;
};
Transients& transients() {
    thread_local Transients t;
    return t;
}

void stderr_console(void*, const char* line) { std::fprintf(stderr, "%s\n", line); }

ConsoleSink console_sink = stderr_console;
void* console_context = nullptr;

std::atomic<std::size_t> live{0};

// The class whose main is running, and the one that add*() binds to.
ClassRecord* loading = nullptr;

// Scopes of QuietConsole alive, on any thread.
std::atomic<int> quiet{0};

void console_line(const char* line) {
    if (loading) loading->load_posts.emplace_back(line);
    if (quiet.load(std::memory_order_relaxed) == 0) console_sink(console_context, line);
}

void bind(Binding kind, Method fn, Symbol* selector, Code code) {
    if (!loading || loading->setup_calls == 0) {
        console_line("vt: a handler was bound before setup; it is ignored");
        return;
    }
    loading->handlers.push_back({kind, selector, code, fn});
    switch (kind) {
    case Binding::bang: loading->bang = fn; break;
    case Binding::int_: loading->int_ = fn; break;
    case Binding::float_: loading->float_ = fn; break;
    case Binding::message: break;
    }
}

}  // namespace

std::map<std::string, std::unique_ptr<ClassRecord>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<ClassRecord>, std::less<>> r;
    return r;
}

ClassRecord* begin_loading(std::string_view name, const std::string& file) {
    auto def = std::make_unique<ClassRecord>();
    def->name = std::string(name);
    def->file = file;
    loading = def.get();
    return def.release();
}

// Fills the class's message table from its handlers, first binding first.
void index_messages(ClassRecord& cls) {
    std::size_t size = 1;
    for (const Handler& h : cls.handlers) size += h.kind == Binding::message ? 2 : 0;
    std::size_t pow2 = 1;
    while (pow2 < size) pow2 *= 2;
    cls.message_table.assign(pow2, nullptr);
    for (const Handler& h : cls.handlers) {
        if (h.kind != Binding::message) continue;
        std::size_t k = h.selector->id & (pow2 - 1);
        while (cls.message_table[k] && cls.message_table[k]->selector != h.selector) k = (k + 1) & (pow2 - 1);
        if (!cls.message_table[k]) cls.message_table[k] = &h;
    }
}

ClassRecord* finish_loading(ClassRecord* def, std::string& error) {
    loading = nullptr;
    std::unique_ptr<ClassRecord> owned(def);
    if (def->setup_calls == 0) {
        error = def->name + ": its main registered no class";
        return nullptr;
    }
    index_messages(*def);
    ClassRecord* raw = owned.get();
    registry()[def->name] = std::move(owned);
    return raw;
}

ClassDef* register_class(std::string_view name, void (*main_fn)(), std::string& error) {
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    ClassRecord* def = begin_loading(name, "");
    main_fn();
    return finish_loading(def, error);
}

const Handler* find_message(const ClassDef& cls, const Symbol* selector) {
    return lookup(record(cls), selector);
}

bool takes_float(const ClassDef& cls, std::string_view selector, std::string& error) {
    const Handler* h = find_message(cls, intern(selector));
    if (h && call::is_float_code(h->code)) return true;
    error = cls.name + ": \"" + std::string(selector) + "\" is not a message that takes one float";
    return false;
}

Symbol* intern(std::string_view name) {
    if (Symbol* found = find_symbol(name)) return found;
    Symbols& s = symbols();
    std::lock_guard<std::mutex> lock(s.writing);
    const Table& now = *s.current.load(std::memory_order_relaxed);
    if (auto it = now.by_name.find(name); it != now.by_name.end()) return it->second;
    Symbol& sym =
        s.storage.emplace_back(Symbol{std::string(name), static_cast<std::uint32_t>(now.by_id.size())});
    Table& next = s.tables.emplace_back(now);
    next.by_id.push_back(&sym);
    next.by_name.emplace(sym.name, &sym);
    s.current.store(&next, std::memory_order_release);
    return &sym;
}

Symbol* find_symbol(std::string_view name) {
    const Table& t = table();
    auto it = t.by_name.find(name);
    return it == t.by_name.end() ? nullptr : it->second;
}

std::size_t symbol_count() { return table().by_id.size(); }

void begin_transients() {
    Transients& t = transients();
    t.first = (t.first + static_cast<std::uint32_t>(t.used)) & ~transient_bit;
    t.used = 0;
    // clear() costs the bucket count: a map grown by one long line is
    // dropped rather than cleared on every later line.
    if (t.by_name.bucket_count() > 1024)
        t.by_name = {};
    else if (!t.by_name.empty())
        t.by_name.clear();
}

Symbol* transient(std::string_view name) {
    if (Symbol* s = find_symbol(name)) return s;
    Transients& t = transients();
    if (auto it = t.by_name.find(name); it != t.by_name.end()) return it->second;
    if (t.used == t.pool.size()) t.pool.emplace_back();
    Symbol& sym = t.pool[t.used];
    sym.name.assign(name);
    sym.id = transient_bit | ((t.first + static_cast<std::uint32_t>(t.used)) & ~transient_bit);
    ++t.used;
    t.by_name.emplace(sym.name, &sym);
    return &sym;
}

Symbol* symbol_by_id(std::uint32_t id) {
    if (id & transient_bit) {
        Transients& t = transients();
        const std::uint32_t k = ((id & ~transient_bit) - t.first) & ~transient_bit;
        return k < t.used ? &t.pool[k] : nullptr;
    }
    const Table& t = table();
    return id < t.by_id.size() ? t.by_id[id] : nullptr;
}

ClassDef* class_of(const Object* o) { return data(o)->cls; }
bool free_notified(const Object* o) { return data(o)->notified; }
std::size_t live_instances() { return live; }

void set_console_sink(ConsoleSink sink, void* context) {
    console_sink = sink ? sink : stderr_console;
    console_context = sink ? context : nullptr;
}

ConsoleSink current_console(void** context) {
    if (context) *context = console_context;
    return console_sink == stderr_console ? nullptr : console_sink;
}

QuietConsole::QuietConsole() { ++quiet; }
QuietConsole::~QuietConsole() { --quiet; }

bool assist(Object* o, long message, long index, std::string& text, bool* overflow) {
    const Handler* h = nullptr;
    for (const Handler& each : data(o)->cls->handlers)
        if (each.kind == Binding::message && each.code == ASSIST) h = &each;
    if (overflow) *overflow = false;
    if (!h) return false;
    // The bytes past the stated size are a guard that must stay untouched.
    constexpr std::size_t guard = 64;
    char buffer[ASSIST_SIZE + guard];
    std::memset(buffer, 0x5A, sizeof buffer);
    buffer[0] = 0;
    reinterpret_cast<void (*)(Object*, void*, long, long, char*)>(h->fn)(o, nullptr, message, index, buffer);
    std::size_t len = strnlen(buffer, ASSIST_SIZE);
    bool bad = len == ASSIST_SIZE;
    for (std::size_t k = ASSIST_SIZE; k < sizeof buffer; ++k) bad = bad || buffer[k] != 0x5A;
    if (overflow) *overflow = bad;
    text.assign(buffer, len);
    return len > 0;
}

}  // namespace host

// ---- instances, as embed.h gives them ------------------------------------------

namespace embed {

using host::data;

int outlet_count(const Object* o) { return static_cast<int>(data(o)->outlets.size()); }
bool outlet_is_int(const Object* o, int index) {
    const auto& outs = data(o)->outlets;
    if (index < 0 || static_cast<std::size_t>(index) >= outs.size()) return false;
    return outs[outs.size() - 1 - static_cast<std::size_t>(index)]->is_int;
}

void set_sink(Object* o, const Sink& sink) {
    for (auto& each : data(o)->outlets) {
        Outlet& out = each->outlet;
        out.send_float = sink.on_float;
        out.send_int = sink.on_int;
        out.context = sink.context;
    }
}

void destroy(Object* o) {
    if (!o) return;
    host::ClassRecord* cls = data(o)->cls;
    if (cls->free) {
        reinterpret_cast<void (*)(Object*)>(cls->free)(o);
        if (!data(o)->notified) ++cls->unnotified_frees;
    }
    delete data(o);
    std::free(o);
    --host::live;
}

}  // namespace embed

// ---- the host interface ------------------------------------------------------

using host::data;

void setup(Class** slot, Method create, Method free, std::size_t size, std::initializer_list<Code> codes) {
    host::ClassRecord* def = host::loading;
    if (!def) {
        host::console_line("vt: setup was called outside a plug-in's main; it is ignored");
        return;
    }
    ++def->setup_calls;
    def->create = create;
    def->free = free;
    def->size = size < sizeof(Object) ? sizeof(Object) : size;
    def->creation_codes.clear();
    for (Code c : codes) {
        if (c == END) break;
        def->creation_codes.push_back(c);
    }
    def->handlers.clear();
    def->bang = def->int_ = def->float_ = nullptr;
    def->block = nullptr;
    def->blocks = nullptr;
    def->tangent = nullptr;
    def->dimension = 0;
    def->parameters.clear();
    def->has_parameters = false;
    if (slot) *slot = host::handle(*def);
}

void addbang(Method fn) { host::bind(host::Binding::bang, fn, nullptr, END); }
void addint(Method fn) { host::bind(host::Binding::int_, fn, nullptr, END); }
void addfloat(Method fn) { host::bind(host::Binding::float_, fn, nullptr, END); }
void addblock(Block fn) {
    if (!host::loading || host::loading->setup_calls == 0) {
        host::console_line("vt: a block path was bound before setup; it is ignored");
        return;
    }
    host::loading->block = fn;
}
void addblocks(Blocks fn) {
    if (!host::loading || host::loading->setup_calls == 0) {
        host::console_line("vt: a block path was bound before setup; it is ignored");
        return;
    }
    host::loading->blocks = fn;
}
unsigned* tangent_kinks() {
    static thread_local unsigned kinks = 0;
    return &kinks;
}

void addtangent(Tangent fn, int dimension) {
    if (!host::loading || host::loading->setup_calls == 0) {
        host::console_line("vt: a tangent map was given before setup; it is ignored");
        return;
    }
    if (dimension < 1 || dimension > 4096) {
        host::console_line("vt: a tangent map of fewer than 1 or more than 4096 dimensions is ignored");
        return;
    }
    host::loading->tangent = fn;
    host::loading->dimension = dimension;
}
void addmess(Method fn, const char* selector, Code code) {
    host::bind(host::Binding::message, fn, host::intern(selector ? selector : ""), code);
}
void addparameters(const Parameter* table, int count) {
    host::ClassRecord* def = host::loading;
    if (!def || def->setup_calls == 0) {
        host::console_line("vt: parameters were given before setup; they are ignored");
        return;
    }
    def->parameters.clear();
    def->has_parameters = true;
    auto text = [](const char* t) { return t ? std::string(t) : std::string(); };
    for (int k = 0; table && k < count; ++k) {
        const Parameter& p = table[k];
        def->parameters.push_back({text(p.name), text(p.selector), text(p.about), p.value, p.lo, p.hi, p.step,
                                   p.position, p.outlet, p.flags});
    }
}

Object* newobject(Class* cls) {
    host::ClassRecord* def = &host::record(cls);
    auto* o = static_cast<Object*>(std::calloc(1, def->size));
    if (!o) return nullptr;
    o->cls = cls;
    o->host = new host::InstanceData{def, {}, false};
    ++host::live;
    return o;
}

// A new outlet goes to the left of those made before it. Until the instance
// has its sink, what it sends goes nowhere.
static Outlet* make_outlet(Object* owner, bool is_int) {
    auto& outs = data(owner)->outlets;
    for (auto& each : outs) ++each->outlet.index;
    outs.push_back(
        std::make_unique<host::HostOutlet>(host::HostOutlet{{nullptr, nullptr, nullptr, owner, 0}, is_int}));
    return &outs.back()->outlet;
}
Outlet* floatout(Object* owner) { return make_outlet(owner, false); }
Outlet* intout(Object* owner) { return make_outlet(owner, true); }

void post(const char* format, ...) {
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        host::console_line(small);
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    big.pop_back();
    host::console_line(big.c_str());
}

void notify_free(Object* o) {
    if (o) data(o)->notified = true;
}

}  // namespace vt
