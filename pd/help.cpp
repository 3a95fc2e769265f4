// vt-pd-help CLASS PLUGIN_DIR FACTS|- OUT: writes the Pd help patch of a
// class from the class itself and its help facts.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"

namespace {

using vt::classdata::Entry;
using vt::classdata::Facts;

// Text as Pd's patch files hold it: commas, semicolons and dollars escaped,
// braces (which Pd drops) turned into parentheses, only printable ASCII.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ',' || c == ';')
            out += std::string(" \\") + c;
        else if (c == '$')
            out += "\\$";
        else if (c == '{' || c == '}')
            out += c == '{' ? '(' : ')';
        else if (u < 0x20 || u > 0x7E)
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Lines a comment `width` characters wide takes, wrapped at spaces as Pd does.
int wrapped_lines(const std::string& text, int width) {
    int lines = 1, column = 0;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        const int n = static_cast<int>(w.size());
        if (column > 0 && column + 1 + n > width) {
            ++lines;
            column = 0;
        }
        column += (column ? 1 : 0) + n;
        while (column > width) {  // a word longer than a line is cut
            ++lines;
            column -= width;
        }
    }
    return lines;
}

// A patch under construction: boxes are numbered in the order written.
struct Patch {
    std::ostringstream text, connections;
    int boxes = 0;
    int add(const std::string& line) {
        text << line << ";\n";
        return boxes++;
    }
    int obj(int x, int y, const std::string& what) { return add("#X obj " + at(x, y) + what); }
    int msg(int x, int y, const std::string& what) { return add("#X msg " + at(x, y) + escaped(what)); }
    // A comment `width` characters wide; returns the height it takes.
    int comment(int x, int y, const std::string& what, int width = 0) {
        add("#X text " + at(x, y) + escaped(what) + (width ? ", f " + std::to_string(width) : ""));
        return 17 * (width ? wrapped_lines(what, width) : 1) + 5;
    }
    int number(int x, int y) { return add("#X floatatom " + at(x, y) + "11 0 0 0 - - - 0"); }
    // A horizontal rule, `thick` pixels, with an optional label on it.
    int rule(int x, int y, int width, int thick, const std::string& label = "empty") {
        const bool heading = label != "empty";
        return obj(x, y, "cnv " + std::to_string(thick) + " " + std::to_string(width) + " " + std::to_string(thick) +
                             " empty empty " + label + " 8 " + (thick > 2 ? "18" : "12") + " 0 13 " +
                             (heading ? "#202020" : "#000000") + " #000000 0");
    }
    // A subpatch [pd name] holding `inner`, its window w x h.
    int subpatch(int x, int y, const std::string& name, const Patch& inner, int w, int h) {
        text << "#N canvas 60 60 " << w << ' ' << h << ' ' << name << " 0;\n"
             << inner.text.str() << inner.connections.str();
        return add("#X restore " + at(x, y) + "pd " + name);
    }
    void connect(int from, int outlet, int to, int inlet) {
        connections << "#X connect " << from << ' ' << outlet << ' ' << to << ' ' << inlet << ";\n";
    }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; }
};

std::string code_text(vt::Code c) {
    switch (c) {
    case vt::INT: return "an int";
    case vt::OPT_INT: return "an optional int (0 when left out)";
    case vt::FLOAT: return "a float";
    case vt::OPT_FLOAT: return "an optional float (0 when left out)";
    default: return "a number";
    }
}

const Entry* find(const Facts& f, Entry::Kind kind) {
    for (const Entry& e : f.entries)
        if (e.kind == kind) return &e;
    return nullptr;
}

// What each kind of number becomes in this object, since Pd has only floats.
std::string number_note(const Facts& f) {
    const Entry* ints = find(f, Entry::int_);
    const bool floats = find(f, Entry::float_);
    bool set = false;
    for (const Entry& e : f.entries) set = set || (e.kind == Entry::message && e.selector == "set");
    std::string s = "Pd has no ints: a whole number such as 4 counts as an int where " + f.name + " takes one (in " +
                    (set ? "set lists and " : "") + "creation arguments too) and any other number is a float.";
    if (ints && floats)
        s += " So at the inlet " + ints->example + " goes to the int method and " + ints->example +
             ".5 to the float method.";
    else if (ints)
        s += " A number with a fraction at the inlet is cut toward zero.";
    return s;
}

std::string creation_text(const Facts& f) {
    if (f.creation_codes.size() == 1 && f.creation_codes[0] == vt::LIST)
        return "Creation arguments: the positions of set (below) in order, and each one left out keeps its default.";
    if (f.creation_codes.empty()) return "No creation arguments.";
    std::string s = "Creation arguments:";
    for (std::size_t k = 0; k < f.creation_codes.size(); ++k)
        s += std::string(k ? "," : "") + " " + code_text(f.creation_codes[k]);
    return s + ".";
}

std::string entry_about(const Entry& e) {
    if (!e.about.empty()) return e.about;
    if (e.kind != Entry::message) return e.kind == Entry::bang ? "output, then step" : "a number at the inlet";
    if (e.code == vt::LIST) return "takes a list of numbers";
    if (e.code == vt::END) return "takes no argument";
    return "takes " + code_text(e.code);
}

// ---- what every vt help patch has, as Pd's own help patches do ------------------

constexpr int patch_width = 900;
constexpr int laptop_height = 700;  // the tallest a help window may be

// The object in a box at the top left, its title beside it, [pd reference]
// at the top right; the rule under them. Returns the y below.
int header(Patch& p, const std::string& name, const std::string& title, const Patch& reference, int reference_height) {
    p.obj(20, 12, name);
    p.comment(20 + 7 * static_cast<int>(name.size()) + 24, 12, "- " + title, 80);
    p.subpatch(patch_width - 200, 12, "reference", reference, 620, std::min(reference_height, laptop_height));
    p.comment(patch_width - 105, 12, "<= click");
    p.rule(8, 44, patch_width - 16, 1);
    return 56;
}

// The rule, "see also:" with the related objects in boxes, and the version.
void footer(Patch& p, int y, const std::vector<std::string>& see) {
    p.rule(8, y, patch_width - 16, 1);
    y += 12;
    p.comment(20, y, see.empty() ? "see also: the other vt objects (vt list names them)" : "see also:");
    int x = 100;
    for (const std::string& s : see) {
        p.obj(x, y, s);
        x += 7 * static_cast<int>(s.size()) + 24;
    }
    p.comment(patch_width - 190, y, std::string("updated for vt ") + VT_VERSION);
}

// A reference section: the heading rule, then "form - text" rows. Returns the y below.
struct Row {
    std::string form, text;
};
int reference_section(Patch& p, int y, const std::string& heading, const std::vector<Row>& rows, int thick) {
    p.rule(8, y, 590, thick, heading);
    y += 34;
    for (const Row& r : rows) {
        const int a = p.comment(20, y, r.form + " -", 24);
        const int b = p.comment(210, y, r.text, 54);
        y += std::max(a, b) + 2;
    }
    return y + 8;
}

std::string ordinal(std::size_t k) {
    static const char* const names[] = {"1st", "2nd", "3rd"};
    return k < 3 ? names[k] : std::to_string(k + 1) + "th";
}

// [pd reference]: the inlet's messages, the outlets and the creation arguments.
Patch reference(const Facts& f, int& height) {
    Patch p;
    p.obj(20, 12, f.name);
    p.comment(20 + 7 * static_cast<int>(f.name.size()) + 24, 12, "- " + (f.generic ? "one of the vt objects" : f.title));
    std::vector<Row> messages;
    for (const Entry& e : f.entries) {
        const std::string form = vt::classdata::argument_form(f, e, true);
        if (!messages.empty() && messages.back().form == form) {
            messages.back().text += "; " + e.example + ": " + entry_about(e);
            continue;
        }
        messages.push_back({form, entry_about(e)});
    }
    int y = reference_section(p, 44, "INLET:", messages, 5);
    std::vector<Row> outlets;
    for (std::size_t k = 0; k < f.outlets.size(); ++k)
        outlets.push_back({ordinal(k) + ": float", f.outlets[k].label + (f.outlets[k].is_int ? " (an int)" : "")});
    y = reference_section(p, y, f.outlets.size() == 1 ? "OUTLET:" : "OUTLETS:", outlets, 2);
    std::vector<Row> arguments;
    for (std::size_t k = 0; k < f.arguments.size(); ++k)
        arguments.push_back({std::to_string(k + 1) + ") " + f.arguments[k].name, f.arguments[k].about});
    if (arguments.empty()) arguments.push_back({"arguments", creation_text(f)});
    y = reference_section(p, y, "ARGUMENTS:", arguments, 2);
    p.rule(8, y, 590, 5);
    height = y + 40;
    return p;
}

// [pd numbers-in-Pd]: what Pd's floats mean for this object.
Patch numbers_in_pd(const Facts& f) {
    Patch p;
    int y = 20;
    y += p.comment(20, y, number_note(f), 80) + 10;
    bool ints = !f.outlets.empty();
    for (const vt::classdata::OutletFact& o : f.outlets) ints = ints && o.is_int;
    const std::string precision =
        ints ? "Values leave the outlets right to left, as Pd floats: an int past 16777216 loses its last digits on "
               "the way out. The state inside " +
                   f.name + " stays in 32-bit integers, so the sequence itself is exact."
             : "Values leave the outlets right to left, as Pd floats: each is rounded to single precision (about "
               "7 digits, and ints past 16777216 lose their last digits) on the way out. The state inside " +
                   f.name + " stays in double precision, so the orbit itself is exact.";
    y += p.comment(20, y, precision, 80) + 10;
    p.comment(20, y, "Pd shows no help texts when hovering over the outlets: the labels in the patch say what each carries.",
              80);
    return p;
}

// One message box and what it does; returns the height taken.
int message_row(Patch& p, int x, int y, const Entry& e, std::vector<int>& boxes) {
    boxes.push_back(p.msg(x, y, e.example));
    const int chars = static_cast<int>(e.example.size());
    if (chars <= 22) return std::max(p.comment(x + 170, y, entry_about(e), 50), 22) + 8;
    // A long message box (Pd wraps it at 60 characters) has its text below it.
    const int box = 20 * ((chars + 59) / 60);
    return box + 4 + p.comment(x + 20, y + box + 4, entry_about(e), 70) + 8;
}

// The help patch with the first `shown` messages in the patch itself and the
// rest in [pd more-messages]; returns its height through `height`.
std::string layout(const Facts& f, std::size_t shown, int& height) {
    int reference_height = 0;
    const Patch ref = reference(f, reference_height);
    Patch p;
    int y = header(p, f.name, f.generic ? "one of the vt objects" : f.title, ref, reference_height);
    const std::string about =
        f.generic ? "No help facts were written for this object yet (objects/" + f.name + "/" + f.name +
                        ".facts): what follows comes from the class itself. On bang it sends its state out of its "
                        "outlets, right to left, then steps."
                  : f.about;
    y += p.comment(20, y, about, 100) + 8;
    std::string args;
    for (const vt::classdata::Argument& a : f.arguments) args += (args.empty() ? "" : ", ") + a.name;
    y += p.comment(20, y,
                   args.empty() ? creation_text(f) + " More in [pd reference]."
                                : "Creation arguments: " + args + " (their defaults are in [pd reference]).",
                   100) +
         10;

    // The demonstration: a metro drives the object, with bangs or with a
    // count into its inlet.
    const int run = p.obj(20, y, "tgl 19 0 empty empty empty 17 7 0 10 #dfdfdf #000000 #000000 0 1");
    const std::string last = std::to_string(f.count - 1);
    p.comment(46, y, f.count ? "click to run: every 100 ms the next number of 0 to " + last + " goes to the inlet"
                             : "click to run: a bang every 100 ms",
              80);
    const int metro = p.obj(20, y + 28, "metro 100");
    p.connect(run, 0, metro, 0);
    int driver = metro;
    if (f.count) {
        const int n = p.obj(110, y + 28, "f");
        const int plus = p.obj(150, y + 28, "+ 1");
        const int wrap = p.obj(190, y + 28, "mod " + std::to_string(f.count));
        p.connect(metro, 0, n, 0);
        p.connect(n, 0, plus, 0);
        p.connect(plus, 0, wrap, 0);
        p.connect(wrap, 0, n, 1);
        driver = n;
    }
    const int y_messages = y + 62;
    int y_object = y_messages;
    std::vector<int> messages;
    for (std::size_t k = 0; k < f.entries.size() && k < shown; ++k)
        y_object += message_row(p, 20, y_object, f.entries[k], messages);
    if (shown < f.entries.size()) {
        Patch more;
        std::vector<int> inner;
        int y_more = 20;
        for (std::size_t k = shown; k < f.entries.size(); ++k) y_more += message_row(more, 20, y_more, f.entries[k], inner);
        const int out = more.obj(20, y_more + 10, "outlet");
        for (int m : inner) more.connect(m, 0, out, 0);
        messages.push_back(p.subpatch(20, y_object, "more-messages", more, 640, y_more + 60));
        p.comment(190, y_object, "<= " + std::to_string(f.entries.size() - shown) + " more messages: click to open");
        y_object += 30;
    }
    y_object += 12;
    const std::string object_text = f.name + (f.args.empty() ? "" : " " + f.args);
    const int object = p.obj(20, y_object, object_text);
    if (!f.plot) p.connect(driver, 0, object, 0);
    for (int m : messages) p.connect(m, 0, object, 0);

    // Pd wraps a box at 60 characters.
    const int y_numbers = y_object + 20 + 20 * ((static_cast<int>(object_text.size()) + 59) / 60);
    int label_height = 0;
    for (std::size_t k = 0; k < f.outlets.size(); ++k) {
        const int x = 20 + 150 * static_cast<int>(k);
        const int box = p.number(x, y_numbers);
        p.connect(object, static_cast<int>(k), box, 0);
        label_height = std::max(label_height,
                                p.comment(x, y_numbers + 26, "outlet " + std::to_string(k) + ": " + f.outlets[k].label, 20));
    }
    y = y_numbers + 26 + label_height + 10;

    if (f.plot && !f.outlets.empty()) {
        // Outlet 0 into an array, one point a bang, 200 points round.
        const int gx = 580, gy = y_messages;
        const int t = p.obj(gx, gy, "t b b");
        const int count = p.obj(gx + 60, gy + 30, "f");
        const int plus = p.obj(gx + 100, gy + 30, "+ 1");
        const int wrap = p.obj(gx + 140, gy + 30, "mod 200");
        const int write = p.obj(gx, gy + 190, "tabwrite \\$0-orbit");
        p.connect(metro, 0, t, 0);
        p.connect(t, 0, object, 0);
        p.connect(t, 1, count, 0);
        p.connect(count, 0, plus, 0);
        p.connect(plus, 0, wrap, 0);
        p.connect(wrap, 0, count, 1);
        p.connect(count, 0, write, 1);
        p.connect(object, 0, write, 0);
        p.text << "#N canvas 0 50 450 250 (subpatch) 0;\n#X array \\$0-orbit 200 float 2;\n#X coords 0 " << f.plot_hi
               << " 199 " << f.plot_lo << " 300 140 1 0 0;\n#X restore " << gx << ' ' << gy + 30 + 30 << " graph;\n";
        p.boxes++;
        p.comment(gx, gy - 26, "the orbit of outlet 0 (" + f.outlets[0].label + ")", 40);
    }

    p.subpatch(20, y, "numbers-in-Pd", numbers_in_pd(f), 700, 260);
    p.comment(150, y, "<= how Pd's floats meet " + f.name + "'s ints and doubles", 80);
    y += 34;
    footer(p, y, f.see);
    height = y + 46;
    return "#N canvas 40 40 " + std::to_string(patch_width) + " " + std::to_string(height) + " 12;\n" + p.text.str() +
           p.connections.str();
}

// As many messages in the patch itself as fit a laptop's screen, the rest in
// a subpatch.
std::string write(const Facts& f) {
    int height = 0;
    for (std::size_t shown = f.entries.size();; --shown) {
        std::string patch = layout(f, shown, height);
        if (height <= laptop_height || shown <= 3) return patch;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vt-pd-help CLASS PLUGIN_DIR FACTS|- OUT\n");
        return 2;
    }
    const std::string name = argv[1], facts_file = argv[3] == std::string("-") ? "" : argv[3];
    Facts f;
    std::string error;
    if (!vt::classdata::read_facts(name, argv[2], facts_file, f, error)) {
        std::fprintf(stderr, "vt-pd-help: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[4]);
    out << write(f);
    if (!out.flush()) {
        std::fprintf(stderr, "vt-pd-help: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
