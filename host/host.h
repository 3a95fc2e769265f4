// The host library as vt's own programs and tests use it: class registry,
// instances, outlets, dispatch by argument code, text-to-atom parsing,
// console and plug-in loading. Other programs use embed.h, its installed
// part; plug-ins see only frame/plugin.h. What the host keeps about a class
// beyond what is here is in classdef.h, for the tools that check plug-ins.
//
// Threads: classes are loaded, and the console sink set, by one thread while
// no other uses the host. Once loaded, any thread may create, drive and
// destroy instances and parse text, each instance on one thread at a time; a
// message's transient symbols belong to the thread that parsed it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "embed.h"

namespace vt {

// Interned selector: one Symbol per distinct text, compared by address.
struct Symbol {
    std::string name;
    std::uint32_t id;
};

namespace host {

// The permanent symbol of a text, made on first use. Classes intern the
// selectors they bind; the table holds nothing else that input could add.
Symbol* intern(std::string_view name);
Symbol* find_symbol(std::string_view name);  // the permanent symbol, or nullptr
std::size_t symbol_count();                  // permanent symbols so far
// Texts that no one interned parse to transient symbols (ids with the top
// bit set), equal texts to one symbol. They stay valid until the next call to
// a parse function, which starts a new set: memory stays bounded by the
// longest line parsed, whatever the input.
void begin_transients();
Symbol* transient(std::string_view name);  // the permanent symbol if there is one
Symbol* symbol_by_id(std::uint32_t id);    // nullptr for an unknown or stale id

// ---- classes ---------------------------------------------------------------

enum class Binding { bang, int_, float_, message };

struct Handler {
    Binding kind;
    Symbol* selector;  // messages only
    Code code;         // messages only
    Method fn;
};

// What a class is and binds. The host makes it, and keeps more about the
// class (classdef.h).
struct ClassDef {
    std::string name;
    std::string file;  // the plug-in; empty for a class linked into the program
    std::vector<Code> creation_codes;
    std::vector<Handler> handlers;        // in the order they were bound
    std::vector<std::string> load_posts;  // console lines posted while main ran
    // The handlers of a bang and a number at the inlet, nullptr for none.
    Method bang = nullptr, int_ = nullptr, float_ = nullptr;
    Block block = nullptr;  // the bang's block path (plugin.h), nullptr for none
    Blocks blocks = nullptr;  // the same over many instances at once, nullptr for none
    // The tangent map of its step (plugin.h's addtangent), nullptr for none,
    // over a state of `dimension` values, the outlets'.
    Tangent tangent = nullptr;
    int dimension = 0;
    // The values its table says (plugin.h's addparameters), their texts copied;
    // empty for a class that gives none.
    struct Value {
        std::string name, selector, about;  // selector empty: no message
        double value, lo, hi, step;
        int position, outlet;
        unsigned flags;
    };
    std::vector<Value> parameters;
    bool has_parameters = false;  // addparameters was called

protected:
    ClassDef() = default;
    ~ClassDef() = default;
};

// The handler bound to a selector (the first, if bound twice), nullptr when there is none.
const Handler* find_message(const ClassDef& cls, const Symbol* selector);
// Whether the class binds the selector as a message of one float (FLOAT or
// OPT_FLOAT; call.h has the code checks themselves); else false with the
// reason: `vt-henon: "om" is not a message that takes one float`.
bool takes_float(const ClassDef& cls, std::string_view selector, std::string& error);

// ---- plug-ins --------------------------------------------------------------

// Directories searched for plug-ins, in order.
using SearchPath = std::vector<std::string>;

// Loads the plug-in of the class (once per process) and runs its main.
// Returns nullptr and sets error when the class cannot be had.
ClassDef* load_class(std::string_view name, const SearchPath& path, std::string& error);
// Loads a plug-in from a file, naming the class after the file.
ClassDef* load_file(const std::string& file, std::string_view name, std::string& error);
// The classes on the path: each `<class>.so` once, sorted.
std::vector<std::string> list_classes(const SearchPath& path);
// The classes on the path nearest to a name that is not there, best first
// (load_class names them when it cannot find a class).
std::vector<std::string> nearest_classes(std::string_view name, const SearchPath& path);
// Edits from a to b: inserts, deletes, replacements and swaps of two neighbours.
std::size_t edit_distance(std::string_view a, std::string_view b);
// Checks a class name: no slash, not empty, not . or ..
bool valid_class_name(std::string_view name);

// Registers a class directly from in-process functions (tests, tools):
// main is called as the loader would.
ClassDef* register_class(std::string_view name, void (*main_fn)(), std::string& error);
// A class linked into the program (embed::add_linked), registered the first time.
ClassDef* linked_class(std::string_view name, std::string& error);
// The text of a linked class's facts, nullptr when it has none or is no linked class.
const char* linked_facts(const ClassDef& cls);

// A banner read back: "Vantrel Lib :: <name>  <Mmm dd yyyy> <hh:mm:ss>",
// 35 spaces, then the credit notice. False when the line has another form.
struct Banner {
    std::string name;
    std::string credit;
};
bool read_banner(std::string_view line, Banner& out);

// ---- instances -------------------------------------------------------------

ClassDef* class_of(const Object* instance);
bool free_notified(const Object* instance);
// Instances made by newobject and not yet destroyed, over all classes.
std::size_t live_instances();

// Where an instance's values go (embed.h).
using OutputSink = embed::Sink;

// Creates an instance from creation atoms read by the class's creation codes;
// its values go to the sink. Nothing it sends while it is created arrives.
Object* create(ClassDef& cls, const std::vector<Atom>& atoms, const OutputSink& sink, std::string& error);
// As in embed.h: set_sink(), destroy(), outlet_count(), outlet_is_int().
using embed::destroy;
using embed::outlet_count;
using embed::outlet_is_int;
using embed::set_sink;

// ---- console -------------------------------------------------------------------

using ConsoleSink = embed::Console;
void set_console_sink(ConsoleSink sink, void* context);  // nullptr: standard error
// The console sink now (nullptr: standard error), and its context in *context.
ConsoleSink current_console(void** context);

// Keeps console lines off the console while it lives, whichever thread
// makes them; the console's sink stays as it is (an embedder's as much as
// standard error), so that scopes on several threads at once end with it.
class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;
};

// ---- messages ----------------------------------------------------------------

struct Message {
    enum class Kind { none, bang, int_, float_, message, list };
    Kind kind = Kind::none;
    Symbol* selector = nullptr;
    std::int32_t i = 0;
    float f = 0;
    std::vector<Atom> atoms;  // after the selector; a list's atoms, all of them
};

// Why a message's text is not one line, the one rule of every front end
// for the text of a message: "holds a line break: a message is one line,
// as in vt run" (or a NUL); nullptr when it is one line.
const char* not_one_line(std::string_view text);

// Parses one line as a message box does. Blank lines and comments give
// Message::none. Returns false and sets error for a bad token.
bool parse_line(std::string_view line, Message& out, std::string& error);
// Parses white-space separated tokens into atoms (creation arguments).
bool parse_atoms(std::string_view text, std::vector<Atom>& out, std::string& error);
bool parse_atom(std::string_view token, Atom& out, std::string& error);

// The text of an atom, a message as it would be typed.
std::string atom_text(const Atom& a);
std::string message_text(const Message& m);

// Delivers a message to the instance's inlet. Returns false and sets error
// (one line naming the object and the message) when nothing was delivered.
bool deliver_any(Object* instance, const Message& m, std::string& error);
bool refuse_bang(Object* instance, std::string& error);
// Refuses a message for a reason of the caller's, in the words of every
// refusal above: `vt-lorenz: "interp 5": <why>`, the message clipped. False.
bool refuse(Object* instance, const Message& m, const std::string& why, std::string& error);

// A bang is the common message: its dispatch is inline in the caller, one
// test and one call.
inline bool send_bang(Object* instance, std::string& error) {
    const ClassDef* cls = reinterpret_cast<const ClassDef*>(instance->cls);
    if (!cls->bang) [[unlikely]]
        return refuse_bang(instance, error);
    reinterpret_cast<void (*)(Object*)>(cls->bang)(instance);
    return true;
}
inline bool deliver(Object* instance, const Message& m, std::string& error) {
    if (m.kind == Message::Kind::bang && m.atoms.empty()) return send_bang(instance, error);
    return deliver_any(instance, m, error);
}
bool send_int(Object* instance, std::int32_t n, std::string& error);
bool send_float(Object* instance, double f, std::string& error);
bool send_message(Object* instance, Symbol* selector, const Atom* atoms, short count, std::string& error);
// A value message whose argument reaches a float handler as the full double
// (no single-precision atom in between); an int handler gets it truncated.
// Refused for a message that takes a list or no argument.
bool send_value(Object* instance, Symbol* selector, double value, std::string& error);

// Asks the instance for a help text; false when it writes none. Sets
// overflow when the text does not end inside the buffer.
bool assist(Object* instance, long message, long index, std::string& text, bool* overflow = nullptr);

}  // namespace host
}  // namespace vt
