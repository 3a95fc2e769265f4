// vt info: what a class is, from its class data (description, equations,
// arguments, messages, outlets), then what it binds and its own help texts.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "classdata/classdata.h"
#include "commands.h"
#include "output.h"

namespace vt::cli {
namespace {

// A help text in double quotes, bytes outside printable ASCII as \xNN.
std::string quote(const std::string& s) { return '"' + out::escaped(s, true) + '"'; }

// A code outside the listed cases leaves the switch and becomes "unknown", so callers get a
// printable string for whatever value a class binds.
const char* code_name(Code c) {
    switch (c) {
    case END: return "no argument";
    case INT: return "int";
    case FLOAT: return "float";
    case OPT_INT: return "optional int";
    case OPT_FLOAT: return "optional float";
    case LIST: return "list";
    case ASSIST: return "help query, host only";
    }
    return "unknown";
}

// The paragraph in lines of at most `width` characters, each indented.
void print_wrapped(const std::string& text, std::size_t width, const char* indent) {
    // Reading word by word folds runs of spaces and newlines into single spaces, so line breaks in
    // the source text are not kept.
    std::istringstream words(text);
    std::string line;
    for (std::string w; words >> w;) {
        // The 1 counts the joining space. The width leaves out the indent: 76 with a two-space
        // indent fills up to 78 columns. A word longer than the width is not cut, because an empty
        // line accepts whatever comes first.
        if (!line.empty() && line.size() + 1 + w.size() > width) {
            out::print("%s%s\n", indent, line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    // The last line is still pending when the words run out. An empty text prints nothing.
    if (!line.empty()) out::print("%s%s\n", indent, line.c_str());
}

// Shared by the two callbacks below and sends(), which sets it to zero before each probe. Only the
// number of values matters, so the callbacks ignore outlet and value.
int counted = 0;
void count_float(void*, Object*, int, double) { ++counted; }
void count_int(void*, Object*, int, std::int32_t) { ++counted; }
void quiet(void*, const char*) {}

// Values sent when a fresh instance gets the lines, after `om 1` when om.
int sends(host::ClassDef& cls, const std::vector<std::string>& lines) {
    std::string error;
    // Set before the instance is created, so that posts made during creation stay out of the
    // printed page too. Every path through this function reaches the reset below.
    host::set_console_sink(quiet, nullptr);
    // Zeroed before creation, so a value sent while the instance is being made is counted as well.
    counted = 0;
    // If creation fails the count stays 0, which output_of() shows as "no output" rather than as
    // an error.
    if (Object* o = host::create(cls, {}, {nullptr, count_float, count_int}, error)) {
        // A line that does not parse is skipped and the next one is still sent. The error text is
        // not reported, since this is only a probe.
        host::Message m;
        for (const std::string& l : lines)
            if (host::parse_line(l, m, error)) host::deliver(o, m, error);
        host::destroy(o);
    }
    host::set_console_sink(nullptr, nullptr);
    return counted;
}

// Whether the message outputs, as a fresh instance shows with om off and on.
const char* output_of(host::ClassDef& cls, const classdata::Facts& f, const classdata::Entry& e) {
    // The second probe below makes sense only for a class whose data lists an om message.
    bool om = false;
    for (const classdata::Entry& x : f.entries) om = om || x.selector == "om";
    // Each probe gets its own new instance, so the first cannot leave state behind that changes
    // the second. The message om itself is not tried again after om 1.
    if (sends(cls, {e.example}) > 0) return "outputs";
    if (om && e.selector != "om" && sends(cls, {"om 1", e.example}) > 0) return "outputs with om on";
    return "no output";
}

// The outlet a help text names, by the labels of the class data: -1 when it
// names none or its own.
int named_instead(const std::string& text, const classdata::Facts& f, std::size_t k) {
    // Labels are compared with whole words split at whitespace: the label x is found in "x output"
    // but not in "x, output".
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    const auto names = [&](const std::string& label) {
        return std::find(words.begin(), words.end(), label) != words.end();
    };
    // A text that names its own outlet is accepted, even when it names others beside it.
    if (names(f.outlets[k].label)) return -1;
    // With several foreign labels in the text, the leftmost outlet wins.
    for (std::size_t j = 0; j < f.outlets.size(); ++j)
        if (j != k && names(f.outlets[j].label)) return static_cast<int>(j);
    return -1;
}

// Prints the sections in a fixed order and leaves out those without data. It is not a pure
// printer: the messages section creates instances of the class, through output_of(), to learn
// which messages output.
void print_class_data(host::ClassDef& cls, const classdata::Facts& f) {
    out::print("%s: %s\n", f.name.c_str(),
               f.generic ? "(no class data: what follows comes from the class alone)" : f.title.c_str());
    if (!f.about.empty()) print_wrapped(f.about, 76, "  ");
    if (!f.equations.empty()) {
        out::print("\nequations\n");
        for (const std::string& e : f.equations) out::print("  %s\n", e.c_str());
    }
    out::print("\ncreation arguments");
    // A single LIST code means the arguments are read as one list, hence the remark about
    // position.
    if (f.creation_codes.size() == 1 && f.creation_codes[0] == LIST)
        out::print(" (as set: by position, each optional)");
    out::print("\n");
    if (f.arguments.empty() && f.creation_codes.empty()) out::print("  none\n");
    for (const classdata::Argument& a : f.arguments)
        out::print("  %-12s %s\n", a.name.c_str(), a.about.c_str());
    // Without class data only the bound type codes are known, so these are listed. Otherwise the
    // example arguments make a command line that can be typed.
    if (f.generic)
        for (Code c : f.creation_codes) out::print("  %s\n", code_name(c));
    else if (!f.args.empty())
        out::print("  e.g. vt run %s %s\n", f.name.c_str(), f.args.c_str());
    out::print("\nmessages\n");
    // All forms are built first because the column width must be known before the first row is
    // printed.
    std::vector<std::string> forms;
    std::size_t width = 0;
    for (const classdata::Entry& e : f.entries) {
        forms.push_back(classdata::argument_form(f, e));
        width = std::max(width, forms.back().size());
    }
    std::string previous;
    for (std::size_t k = 0; k < f.entries.size(); ++k) {
        const classdata::Entry& e = f.entries[k];
        // Neighbouring entries with the same form are further examples of one message: the form
        // and the output column stay blank, and output_of() is not run again. Only the entry just
        // before is compared, so equal forms must stand together in the class data.
        const bool again = k > 0 && forms[k] == forms[k - 1];
        out::print("  %-*s  %-19s %s\n", static_cast<int>(width), again ? "" : forms[k].c_str(),
                   again ? "" : output_of(cls, f, e),
                   (e.about.empty() ? e.example : e.example + ": " + e.about).c_str());
    }
    out::print("\noutlets, left to right\n");
    for (std::size_t k = 0; k < f.outlets.size(); ++k)
        out::print("  %zu  %-8s %s\n", k, f.outlets[k].label.c_str(), f.outlets[k].is_int ? "int" : "float");
    // The tangent lines rest on class data, so a generic description has none to show.
    if (!f.generic) {
        out::print("\ntangent map\n");
        // Three cases: a tangent map over the state alone, which gets a command to try; one whose
        // outlets include some that are not state; and none, with the reason.
        if (f.tangent && f.stateless.empty())
            out::print("  derived from its step: vt lyapunov --spectrum %s\n", f.name.c_str());
        else if (f.tangent)
            out::print("  derived from its step, over outlets that are not its state\n");
        else
            out::print("  none: %s\n", f.no_tangent.c_str());
        if (f.tangent && !f.kinks.empty())
            out::print("  one-sided where the step is not smooth: %s\n", f.kinks.c_str());
    }
    if (!f.see.empty()) {
        // The single space ending this string and the one before each name together give the usual
        // indent of two.
        out::print("\nsee also\n ");
        for (const std::string& s : f.see) out::print(" %s", s.c_str());
        out::print("\n");
    }
}

}  // namespace

int info_command(Call& call) {
    Parser p(call, "[OPTION]... CLASS",
             "What a class is: its description, equations, creation arguments, messages (with their "
             "arguments and whether they output) and outlets, from its class data; then what it binds, "
             "its banner and its own help texts.");
    std::string name;
    p.group("Class");
    p.argument("CLASS", name, "the class, e.g. vt-henon");
    p.parse();
    // Must follow parse(), which collects the --path directories that path() includes.
    const host::SearchPath path = p.path();
    host::ClassDef* cls = &load(name, path);
    classdata::Facts f;
    std::string error;
    // fail() throws, so nothing below runs with facts that were only partly read.
    if (!classdata::read_facts(name, path, f, error)) fail(USAGE, error);
    print_class_data(*cls, f);
    out::print("\nthe class as loaded\n");
    out::print("class     %s\n", cls->name.c_str());
    out::print("file      %s\n", cls->file.c_str());
    for (const std::string& p : cls->load_posts) out::print("banner    %s\n", quote(p).c_str());
    std::string codes;
    for (Code c : cls->creation_codes) codes += (codes.empty() ? "" : ", ") + std::string(code_name(c));
    out::print("creation  %s\n", codes.empty() ? "no arguments" : codes.c_str());
    out::print("messages, in the order bound:\n");
    for (const host::Handler& h : cls->handlers) {
        switch (h.kind) {
        case host::Binding::bang: out::print("  bang\n"); break;
        case host::Binding::int_: out::print("  (int)\n"); break;
        case host::Binding::float_: out::print("  (float)\n"); break;
        case host::Binding::message:
            out::print("  %-9s %d  %s\n", h.selector->name.c_str(), h.code, code_name(h.code));
            break;
        }
    }
    // A bare instance without arguments or outlet callbacks, made only to ask for its outlets and
    // help texts. It is destroyed at the end, after the last query.
    Object* o = host::create(*cls, {}, {}, error);
    if (!o) fail(USAGE, error);
    const int n = host::outlet_count(o);
    out::print("outlets   %d:", n);
    for (int k = 0; k < n; ++k) out::print(" %s", host::outlet_is_int(o, k) ? "int" : "float");
    out::print("\nhelp texts (the class's own, as it gives them):\n");
    std::string text;
    if (host::assist(o, ASSIST_INLET, 0, text)) out::print("  inlet     %s\n", quote(text).c_str());
    std::string notes;
    for (int k = 0; k < n; ++k) {
        // An outlet for which the class gives no text gets no line.
        if (!host::assist(o, ASSIST_OUTLET, k, text)) continue;
        out::print("  outlet %d  %s\n", k, quote(text).c_str());
        // The instance may have more outlets than the class data describes. named_instead()
        // indexes the labels with k, so it is called only when k is within them.
        const int other = static_cast<std::size_t>(k) < f.outlets.size() ? named_instead(text, f, k) : -1;
        // The notes are collected and written after the loop, so that they do not break up the
        // list of help texts.
        if (other >= 0)
            notes += "  note: outlet " + std::to_string(k) + " sends " + f.outlets[k].label +
                     ", but its help text names " + f.outlets[other].label + ", which outlet " +
                     std::to_string(other) + " sends\n";
    }
    out::write(notes);
    host::destroy(o);
    return OK;
}

}  // namespace vt::cli
