// vt/embed.h: the objects inside a program of your own. Load a plug-in or
// find a class linked into the program, make instances that send their
// values to a sink of yours, and drive them with messages and bangs.
//
// Build: the host library, libvthost (pkg-config vt, or vt::host from
// find_package(vt)); C++20. Everything below is in namespace vt::embed; the
// atoms, Object, Class and Symbol come from plugin.h, the object interface.
//
// A first program:
//
//     #include <vt/embed.h>
//     #include <cstdio>
//
//     void print(void*, vt::Object*, int outlet, double v) { std::printf("%d %.17g\n", outlet, v); }
//
//     int main() {
//         namespace e = vt::embed;
//         std::string error;
//         vt::Class* lorenz = e::load_class("vt-lorenz", {"/usr/local/lib/vt/plugins"}, error);
//         if (!lorenz) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
//         vt::Object* o = e::create(lorenz, "1 1 1", {nullptr, print, nullptr}, error);
//         if (!o) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
//         e::send(o, "dt 0.005", error);       // a message as typed in `vt run`
//         for (int k = 0; k < 3; ++k) e::bang(o, error);   // prints z, y, x each time
//         e::destroy(o);
//     }
//
// Classes. load_class() finds <name>.so in a list of directories and
// load_file() opens one file; either runs the plug-in's main once per
// process, and the class stays for the rest of it (asking again gives the
// same class). A plug-in built against another interface version is refused.
// Classes linked into the program (the CMake function vt_link_objects(), no
// dlopen) are handed over once with add_linked(linked_classes()) and then
// found by name with linked_class():
//
//     vt_link_objects(my_program CLASSES vt-lorenz vt-henon)   # CMakeLists.txt
//
//     embed::add_linked(embed::linked_classes());
//     vt::Class* henon = embed::linked_class("vt-henon", error);
//
// A process has one class of a name: asking for a linked class gives a
// plug-in of that name loaded before, and the other way round.
//
// Instances. create() takes the class, the creation arguments (atoms, or
// text as typed after the class name in `vt run`) and the sink the
// instance's values go to. An instance sends nothing while it is created.
// destroy() releases it. Outlet 0 is the leftmost; a bang sends the highest
// outlet first and outlet 0 last.
//
// Messages. send() takes a line of text as `vt run` reads it ("bang",
// "set 0.5 0.2", "dt 0.01", a lone number), or a selector with atoms.
// send_value() sends one number to a value message as a full double (text
// and atoms carry single-precision floats). bang() is a bang. Each returns
// false with the reason when the instance does not take the message, and
// nothing is delivered then.
//
// Errors are one line in `error`, such as
//     vt-lorenz: "frob 1": no method for "frob"
// `error` is written only when a call fails.
//
// Threads. Load classes on one thread, before instances are used on others.
// Then any thread may create, drive and destroy instances, each instance on
// one thread at a time; distinct instances may run on distinct threads at
// once. Each sink is called on the thread that drives its instance.
//
// Real time. Once an instance exists, bang(), send_value(), send() with
// atoms and a selector from symbol(), send_float() and send_int() allocate
// nothing, take no lock and make no system call when they succeed (a
// refusal allocates its error text, and so does a console line an object
// posts). Parsing text allocates: turn text into atoms and selectors ahead
// of time (symbol(), symbol_atom(), parse_atoms()), and check what a class
// takes with takes_bang() and takes_value() where a refusal must not
// happen. Values reach the sink synchronously, inside the call that makes
// the instance send them (a bang: each outlet's value, highest outlet first).
//
// Console. What the plug-ins print (the banner each class posts at load, the
// reports some objects make) goes to the console: standard error, or the
// function given to set_console(), called with one line at a time, on the
// thread that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if __has_include("plugin.h")
#include "plugin.h"  // installed: beside this header
#else
#include "../frame/plugin.h"
#endif

namespace vt::embed {

// ---- sinks and the console -------------------------------------------------------

// Where an instance's values go: on_float for float outlets, on_int for int
// outlets (outlet_is_int()), each called with the context, the instance, the
// outlet's index and the value. A null function drops those values.
struct Sink {
    void* context = nullptr;
    void (*on_float)(void* context, Object* from, int outlet, double value) = nullptr;
    void (*on_int)(void* context, Object* from, int outlet, std::int32_t value) = nullptr;
};

// One console line, without its newline.
using Console = void (*)(void* context, const char* line);
// Console lines go to `console` from now on; nullptr: to standard error.
// Set it while no instance runs on another thread.
void set_console(Console console, void* context);

// ---- classes -----------------------------------------------------------------------

// The plug-in <name>.so from the first of the directories that has it.
Class* load_class(std::string_view name, const std::vector<std::string>& dirs, std::string& error);
// A plug-in file; the class is named after the file, without directory and .so.
Class* load_file(const std::string& file, std::string& error);

// A class linked into the program: its name, its plug-in's main (renamed)
// and the text of its facts file (nullptr when it has none).
struct LinkedClass {
    const char* name;
    int (*main)();
    const char* facts;
};
// The classes vt_link_objects() linked into this program, defined by the
// source that it generates.
std::span<const LinkedClass> linked_classes();
// Makes the classes findable by linked_class(); call it once, before any
// linked_class() (a name handed over twice keeps its first).
void add_linked(std::span<const LinkedClass> classes);
// The linked class of that name; its main runs the first time it is asked for.
Class* linked_class(std::string_view name, std::string& error);

const char* class_name(const Class* cls);
// The text of a linked class's facts file; nullptr for a loaded class and
// for one without facts.
const char* class_facts(const Class* cls);
// Whether the class takes a bang, and a number for the selector through
// send_value(); answered without making an instance.
bool takes_bang(const Class* cls);
bool takes_value(const Class* cls, const Symbol* selector);
// The block path of the class's bang (plugin.h), nullptr when it has none:
// block(instance, n, values, samples) makes n bangs at once, outlet j's
// value of bang i into values[j][i] (and its sample into samples[j][i]
// unless samples is null; then only the values of the last block_history
// bangs, unless it returns false for a value that is not a finite float),
// and sends nothing to the sink. The objects'
// audio voice (audio/voice.h) steps through it; a program may call it
// directly, on the instance's thread, as it would bang it.
Block block_of(const Class* cls);
// The block path over many instances (plugin.h's Blocks), nullptr when the
// class has none: blocks(instances, count, n, values, stride) bangs each of
// count instances of the class n times, side by side, outlet j's value of
// instance k's bang i into values[k][j][i * stride], and sends nothing to
// their sinks. Call it on a thread that may drive all of them.
Blocks blocks_of(const Class* cls);

// The tangent map of the class's step (plugin.h), nullptr when it has
// none; *dimension gets the size of its state (the outlets), 0 for none.
// tangent(instance, state, jacobian, next) changes nothing in the instance; call it
// on the instance's thread.
Tangent tangent_of(const Class* cls, int* dimension);

// ---- selectors and atoms ---------------------------------------------------------

// The selector of a text, the same pointer every time for the same text. It
// is made on first use and lives as long as the process, as does every
// symbol atom's text: use it for selectors and symbols a program names, not
// for unbounded input (send() a line of such input instead).
Symbol* symbol(std::string_view text);
const char* symbol_text(const Symbol* s);

inline Atom int_atom(std::int32_t v) {
    Atom a;
    atom_set_int(&a, v);
    return a;
}
inline Atom float_atom(float v) {
    Atom a;
    atom_set_float(&a, v);
    return a;
}
// A symbol atom of a text, through symbol().
Atom symbol_atom(std::string_view text);
// Text to atoms, as `vt run` reads creation arguments: ints ("42"), floats
// ("0.5", "1.", "2e-3") and symbols (anything else), separated by white space.
bool parse_atoms(std::string_view text, std::vector<Atom>& out, std::string& error);

// ---- instances ---------------------------------------------------------------------

// A new instance; nullptr with the reason when the class cannot make one
// from these arguments. The class reads the atoms its creation codes ask
// for and ignores the rest.
Object* create(Class* cls, std::span<const Atom> atoms, const Sink& sink, std::string& error);
Object* create(Class* cls, std::string_view text, const Sink& sink, std::string& error);
// Its values go to `sink` from now on.
void set_sink(Object* instance, const Sink& sink);
// Calls the class's free function, if any, and releases the instance.
void destroy(Object* instance);

Class* class_of(const Object* instance);
int outlet_count(const Object* instance);
// Whether the outlet sends ints (to on_int); false for an index it does not have.
bool outlet_is_int(const Object* instance, int outlet);

// ---- messages ----------------------------------------------------------------------

bool bang(Object* instance, std::string& error);
// A value message, the number reaching a float handler as this double (an
// int handler gets it truncated toward zero). Refused for a selector that
// takes a list or nothing.
bool send_value(Object* instance, const Symbol* selector, double value, std::string& error);
// A selector and its atoms, as a message box sends them.
bool send(Object* instance, const Symbol* selector, std::span<const Atom> atoms, std::string& error);
// A number at the inlet, as a lone number on a line: to the float handler
// as this double, or to the int handler (a float truncated toward zero).
bool send_float(Object* instance, double value, std::string& error);
bool send_int(Object* instance, std::int32_t value, std::string& error);
// One line as typed in `vt run`. A blank line or a comment (#) does nothing.
bool send(Object* instance, std::string_view line, std::string& error);

}  // namespace vt::embed
