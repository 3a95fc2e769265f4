// vt run: one instance driven by one message per line of standard input.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classdata/classdata.h"
#include "commands.h"
#include "editline.h"
#include "input.h"
#include "output.h"

namespace vt::cli {
namespace {

// "<outlet> <value>\n" straight into the output buffer.
char* put_outlet(int outlet) {
    // Reserves room for the whole line and returns the place after the outlet's digits. The caller
    // goes on writing there and must end with out::commit, keeping the space, value and newline
    // within the same 64 bytes.
    return std::to_chars(out::reserve(64), out::buffer.data + out::Buffer::size, outlet).ptr;
}

void print_float(void*, Object*, int outlet, double v) {
    char* p = put_outlet(outlet);
    *p++ = ' ';
    p = host::write_number(p, v);
    *p++ = '\n';
    out::commit(p);
}

void print_int(void*, Object*, int outlet, std::int32_t v) {
    char* p = put_outlet(outlet);
    *p++ = ' ';
    // An int32 needs at most 11 characters, as in -2147483648, so 16 are enough and the error code
    // need not be looked at.
    p = std::to_chars(p, p + 16, v).ptr;
    *p++ = '\n';
    out::commit(p);
}

// An object's posts go to standard error after what it sent before them.
void console(void*, const char* line) {
    out::flush();
    std::fprintf(stderr, "%s\n", line);
}

// The instance the options name, made and sent its messages, printing what they send.
Object* make(const InstanceOptions& o, const host::SearchPath& path, host::ClassDef& cls) {
    // Messages go in this order: the preset's, the options', then the exact values, so a later one
    // can override an earlier. fail does not return, which is why the code after each check can
    // count on its success.
    std::vector<std::string> messages;
    if (!o.preset.empty()) {
        classdata::Facts facts;
        std::string error;
        if (!classdata::read_facts(o.name, path, facts, error)) fail(USAGE, error);
        messages = preset_messages(facts, o.preset);
    }
    messages.insert(messages.end(), o.messages.begin(), o.messages.end());
    std::string joined, error;
    // The arguments become one text before parsing, so a quoted "1 2" and a separate 1 and 2 both
    // give "1 2 " and the same atoms.
    for (const std::string& arg : o.args) joined += arg + ' ';
    std::vector<Atom> atoms;
    if (!host::parse_atoms(joined, atoms, error)) fail(USAGE, o.name + ": creation argument " + error);
    // Set before create, so that what the object posts while it is made already reaches console.
    host::set_console_sink(console, nullptr);
    Object* instance = host::create(cls, atoms, {nullptr, print_float, print_int}, error);
    if (!instance) fail(USAGE, error);
    host::Message m;
    for (const std::string& text : messages)
        if (!host::parse_line(text, m, error) || !host::deliver(instance, m, error)) {
            host::destroy(instance);
            fail(USAGE, "-m " + text + ": " + error);
        }
    // These values go as doubles, not through message text. takes_float is asked first, and the
    // instance is destroyed before fail because fail leaves the function.
    for (const explore::Drive& d : o.exact)
        if (!host::takes_float(cls, d.selector, error) ||
            !host::send_value(instance, host::intern(d.selector), d.value, error)) {
            host::destroy(instance);
            fail(USAGE, "--exact '" + d.selector + " " + host::number_text(d.value) + "': " + error);
        }
    return instance;
}

}  // namespace

int run_command(Call& call) {
    Parser p(call, "[OPTION]... CLASS [ARG]...",
             "Create one instance of CLASS with ARG ... as creation arguments, send it the messages of the "
             "options, then one message per line of standard input, as typed in a message box (bang, "
             "set 0.5 0.2, om 1, a lone number). Each value an outlet sends prints as '<outlet> <value>', "
             "outlet 0 the leftmost. At a terminal the lines are edited, with a history and Tab completing "
             "the messages the class takes.");
    InstanceOptions o;
    add_instance_options(p, o, "vt-lorenz");
    p.parse();
    const host::SearchPath path = p.path();
    host::ClassDef& cls = load(o.name, path, false);
    Object* instance = make(o, path, cls);
    const bool interactive = isatty(STDIN_FILENO);
    const bool to_terminal = isatty(STDOUT_FILENO);
    if (interactive) edit_begin(cls);
    const std::string prompt = o.name + "> ";
    // A refused line does not end the run: REFUSED stays even if later lines succeed, and only a
    // read error replaces it, with IO.
    int status = OK;
    LineReader input(STDIN_FILENO);
    host::Message message;
    std::string edited, error;
    std::string_view line;
    // Each turn takes one input line, refused or not, so the number in an error is the line's
    // place in the input, from 1.
    for (long number = 1;; ++number) {
        LineReader::Result r;
        if (interactive) {
            // At a terminal the line editor reads, after the answers so far.
            if (!out::flush()) break;
            r = edit_line(prompt.c_str(), edited) ? LineReader::line : LineReader::end;
            line = edited;
        } else {
            // Whatever was answered goes out before vt waits for more input.
            if (!input.line_waiting() && !out::flush()) break;
            r = input.next(line);
        }
        if (r == LineReader::end) break;
        if (r == LineReader::error) {
            say(std::string("read error: ") + std::strerror(input.error_number()));
            status = IO;
            break;
        }
        if (r == LineReader::too_long) {
            say("line " + std::to_string(number) + ": longer than " + std::to_string(LineReader::max_line) +
                " bytes, not read: \"" + std::string(line) + "...\"");
            status = REFUSED;
        } else if (!host::parse_line(line, message, error) || !host::deliver(instance, message, error)) {
            say("line " + std::to_string(number) + ": " + error);
            status = REFUSED;
        }
        // A terminal sees each answer at once; otherwise answers can stay buffered until the loop
        // would have to wait for input.
        if (to_terminal) out::flush();
        // Output that cannot be written ends the loop, however much input is left.
        if (out::failed()) break;
    }
    if (interactive) {
        std::fputc('\n', stderr);
        edit_end();
    }
    host::destroy(instance);
    return status;
}

}  // namespace vt::cli
