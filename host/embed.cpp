// The embedding API (embed.h) over the rest of the host library, and the
// classes linked into the program.
#include "embed.h"

#include <map>

#include "call.h"
#include "internal.h"

namespace vt {
namespace {

// A function-local static is built on first use, so classes can be added during static
// initialisation in whatever order the files run. The transparent comparison lets find take a
// string_view without making a string.
std::map<std::string, embed::LinkedClass, std::less<>>& linked() {
    static std::map<std::string, embed::LinkedClass, std::less<>> table;
    return table;
}

host::ClassDef* def(Class* cls) { return &host::record(cls); }
// Passes null through, so a failed load in the host reaches the embedder as a null handle with the
// error text already set.
Class* handle(host::ClassDef* cls) { return cls ? host::handle(host::record(*cls)) : nullptr; }

}  // namespace

namespace host {

ClassDef* linked_class(std::string_view name, std::string& error) {
    // A class already in the registry is returned as it stands, and its main is not run again. The
    // table of linked classes is consulted only after that.
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    auto it = linked().find(name);
    if (it == linked().end()) {
        error = "no class " + std::string(name) + " is linked into this program";
        return nullptr;
    }
    // The order matters: the record is opened first, main runs while it is open, and
    // finish_loading then decides whether the class or an error comes back.
    ClassRecord* rec = begin_loading(name, "");
    rec->facts = it->second.facts;
    it->second.main();
    return finish_loading(rec, error);
}

const char* linked_facts(const ClassDef& cls) { return record(cls).facts; }

}  // namespace host

namespace embed {

void set_console(Console console, void* context) { host::set_console_sink(console, context); }

Class* load_class(std::string_view name, const std::vector<std::string>& dirs, std::string& error) {
    return handle(host::load_class(name, dirs, error));
}

Class* load_file(const std::string& file, std::string& error) {
    std::string_view name = file;
    // The class name is the file name without directories or a final ".so": "lib/gain.so" gives
    // "gain". The full path is still what gets loaded.
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The length test keeps a file called just ".so" from ending up with an empty name.
    if (name.size() > 3 && name.substr(name.size() - 3) == ".so") name.remove_suffix(3);
    return handle(host::load_file(file, name, error));
}

void add_linked(std::span<const LinkedClass> classes) {
    // try_emplace keeps the first entry under a name, so adding a name again changes nothing. The
    // entries are copied, and the span need not outlive the call.
    for (const LinkedClass& c : classes) linked().try_emplace(c.name, c);
}

Class* linked_class(std::string_view name, std::string& error) {
    return handle(host::linked_class(name, error));
}

// Points into the class's own string: it is valid only while the class exists and its name is
// unchanged.
const char* class_name(const Class* cls) { return def(const_cast<Class*>(cls))->name.c_str(); }
// Null unless facts were set on the record, as host::linked_class does.
const char* class_facts(const Class* cls) { return host::record(const_cast<Class*>(cls)).facts; }

bool takes_bang(const Class* cls) { return def(const_cast<Class*>(cls))->bang != nullptr; }

Block block_of(const Class* cls) { return def(const_cast<Class*>(cls))->block; }
Blocks blocks_of(const Class* cls) { return def(const_cast<Class*>(cls))->blocks; }

Tangent tangent_of(const Class* cls, int* dimension) {
    const host::ClassDef* d = def(const_cast<Class*>(cls));
    // The dimension is reported as 0 when there is no tangent, so a caller's variable is always
    // written. Callers with no use for it pass null.
    if (dimension) *dimension = d->tangent ? d->dimension : 0;
    return d->tangent;
}

// Asks for the same codes call::value accepts, so a LIST handler gives false even though it could
// be sent a number as a list.
bool takes_value(const Class* cls, const Symbol* selector) {
    const host::Handler* h = host::find_message(*def(const_cast<Class*>(cls)), selector);
    return h && call::is_number_code(h->code);
}

Symbol* symbol(std::string_view text) { return host::intern(text); }
const char* symbol_text(const Symbol* s) { return s->name.c_str(); }

Atom symbol_atom(std::string_view text) {
    Atom a;
    // The atom carries the symbol's id, not its text, so the text has to be interned first.
    atom_set_symbol(&a, host::intern(text)->id);
    return a;
}

bool parse_atoms(std::string_view text, std::vector<Atom>& out, std::string& error) {
    return host::parse_atoms(text, out, error);
}

Object* create(Class* cls, std::span<const Atom> atoms, const Sink& sink, std::string& error) {
    return host::create(*def(cls), std::vector<Atom>(atoms.begin(), atoms.end()), sink, error);
}

Object* create(Class* cls, std::string_view text, const Sink& sink, std::string& error) {
    std::vector<Atom> atoms;
    if (!host::parse_atoms(text, atoms, error)) {
        // The parser's own message is kept and prefixed with the class name. No instance is
        // attempted from text that does not parse.
        error = def(cls)->name + ": creation argument " + error;
        return nullptr;
    }
    return host::create(*def(cls), atoms, sink, error);
}

Class* class_of(const Object* instance) { return instance->cls; }

bool bang(Object* instance, std::string& error) { return host::send_bang(instance, error); }

bool send_value(Object* instance, const Symbol* selector, double value, std::string& error) {
    return host::send_value(instance, const_cast<Symbol*>(selector), value, error);
}

bool send(Object* instance, const Symbol* selector, std::span<const Atom> atoms, std::string& error) {
    // This path goes straight to send_message and not through deliver_any, so it needs the length
    // test itself, before the size is narrowed to short.
    if (atoms.size() > 32767) return host::too_long(instance, atoms.size(), error);
    return host::send_message(instance, const_cast<Symbol*>(selector), atoms.data(),
                              static_cast<short>(atoms.size()), error);
}

bool send_float(Object* instance, double value, std::string& error) {
    return host::send_float(instance, value, error);
}
bool send_int(Object* instance, std::int32_t value, std::string& error) {
    return host::send_int(instance, value, error);
}

bool send(Object* instance, std::string_view line, std::string& error) {
    host::Message m;
    // Delivery is tried only if the line parses, so error comes from whichever step failed.
    return host::parse_line(line, m, error) && host::deliver(instance, m, error);
}

}  // namespace embed
}  // namespace vt
