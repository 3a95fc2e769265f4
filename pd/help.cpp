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
        const int chars = width ? width : 1000;
        return 18 * static_cast<int>((what.size() + chars - 1) / chars) + 4;
    }
    int number(int x, int y) { return add("#X floatatom " + at(x, y) + "11 0 0 0 - - - 0"); }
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

std::string write(const Facts& f) {
    Patch p;
    int y = 14;
    p.comment(20, y, f.name + " - " + (f.generic ? "one of the vt objects" : f.title));
    y += 34;
    const std::string about =
        f.generic ? "No help facts were written for this object yet (objects/" + f.name + "/" + f.name +
                        ".facts): what follows comes from the class itself. On bang it sends its state out of its "
                        "outlets, right to left, then steps."
                  : f.about;
    y += p.comment(20, y, about, 90) + 10;
    y += p.comment(20, y, creation_text(f), 90);
    for (const vt::classdata::Argument& a : f.arguments) y += p.comment(40, y, a.name + " - " + a.about, 86);
    y += 14;

    // The demonstration: a metro (or any message box) drives the object,
    // with bangs or with a count into its inlet.
    const int run = p.obj(20, y, "tgl 19 0 empty empty empty 17 7 0 10 #dfdfdf #000000 #000000 0 1");
    const std::string last = std::to_string(f.count - 1);
    p.comment(46, y, f.count ? "click to run: every 100 ms the next number of 0 to " + last + " goes to the inlet"
                             : "click to run: a bang every 100 ms");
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
    int y_messages = y + 62;
    int y_object = y_messages;
    std::vector<int> messages;
    for (const Entry& e : f.entries) {
        messages.push_back(p.msg(20, y_object, e.example));
        const int chars = static_cast<int>(e.example.size());
        if (chars <= 22) {
            y_object += std::max(p.comment(190, y_object, entry_about(e), 50), 22) + 8;
        } else {
            // A long message box (Pd wraps it at 60 characters) has its text below it.
            const int box = 20 * ((chars + 59) / 60);
            y_object += box + 4;
            y_object += p.comment(40, y_object, entry_about(e), 70) + 8;
        }
    }
    y_object += 16;
    const int object = p.obj(20, y_object, f.name + (f.args.empty() ? "" : " " + f.args));
    if (!f.plot) p.connect(driver, 0, object, 0);
    for (int m : messages) p.connect(m, 0, object, 0);

    const int y_numbers = y_object + 46;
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

    y += p.comment(20, y, number_note(f), 90) + 6;
    bool ints = !f.outlets.empty();
    for (const vt::classdata::OutletFact& o : f.outlets) ints = ints && o.is_int;
    const std::string precision =
        ints ? "Values leave the outlets right to left, as Pd floats: an int past 16777216 loses its last digits on "
               "the way out. The state inside " +
                   f.name + " stays in 32-bit integers, so the sequence itself is exact."
             : "Values leave the outlets right to left, as Pd floats: each is rounded to single precision (about "
               "7 digits, and ints past 16777216 lose their last digits) on the way out. The state inside " +
                   f.name + " stays in double precision, so the orbit itself is exact.";
    y += p.comment(20, y, precision, 90) + 6;
    y += p.comment(20, y, "Pd shows no help texts when hovering over the outlets: the labels above say what each carries.",
                   90);
    return "#N canvas 40 40 920 " + std::to_string(y + 30) + " 12;\n" + p.text.str() + p.connections.str();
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
