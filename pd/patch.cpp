/*
 * Builds the text of Pd help patches and runs the command line of the tools that write them. Boxes
 * and connections collect in a Patch as two separate streams, and each box gets its number from
 * the order of writing, so callers keep the returned numbers and pass them to connect. The layout
 * helpers work down the page: each takes a y, places its boxes and hands back the next free y, a
 * height or the box numbers. The text helpers turn class facts into the rows shown by the
 * reference subpatch.
 */
#include "patch.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace vt::pdhelp {

using vt::classdata::Entry;
using vt::classdata::Facts;

// Works byte by byte, so a two-byte UTF-8 letter becomes two spaces.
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

// Greedy wrapping. Empty text still counts as one line, and width must be above 0 or the cutting
// loop could not end; comment calls this only for a nonzero width.
int wrapped_lines(const std::string& text, int width) {
    int lines = 1, column = 0;
    bool broken = false;  // Pd starts a new line after a semicolon
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        const int n = static_cast<int>(w.size());
        if (broken || (column > 0 && column + 1 + n > width)) {
            ++lines;
            column = 0;
        }
        column += (column ? 1 : 0) + n;
        // With width 10, a word of 25 leaves 15 and then 5 in column, adding two lines; the next
        // word continues after those 5.
        while (column > width) {  // a word longer than a line is cut
            ++lines;
            column -= width;
        }
        // Takes effect only when another word follows: "a; b" takes two lines, "a;" takes one.
        broken = w.back() == ';';
    }
    return lines;
}

// Returns the zero-based number of the box just written. Pd counts comments and rules as boxes
// too, so text written without this call must raise boxes itself if it makes a box.
int Patch::add(const std::string& line) {
    text << line << ";\n";
    return boxes++;
}
// Unlike msg, this leaves the text unescaped, so a caller who wants a literal dollar in the file
// writes the backslash itself.
int Patch::obj(int x, int y, const std::string& what) { return add("#X obj " + at(x, y) + what); }
int Patch::msg(int x, int y, const std::string& what) { return add("#X msg " + at(x, y) + escaped(what)); }
int Patch::comment(int x, int y, const std::string& what, int width) {
    // The width suffix is added after escaping because its comma has to stay a bare separator for
    // Pd.
    add("#X text " + at(x, y) + escaped(what) + (width ? ", f " + std::to_string(width) : ""));
    // 17 pixels a line plus 5: one line gives 22, two give 39. Without a width the text counts as
    // one line.
    return 17 * (width ? wrapped_lines(what, width) : 1) + 5;
}
int Patch::number(int x, int y, int digits) {
    return add("#X floatatom " + at(x, y) + std::to_string(digits) + " 0 0 0 - - - 0");
}
// The label is written as a single word of the cnv line, so it must hold no spaces. The word
// "empty" is Pd's own mark for no label, and such a rule is drawn black.
int Patch::rule(int x, int y, int width, int thick, const std::string& label) {
    const bool heading = label != "empty";
    const std::string colour = !heading ? "#000000" : thick == 1 ? "#7c7c7c" : "#202020";
    return obj(x, y,
               "cnv " + std::to_string(thick) + " " + std::to_string(width) + " " + std::to_string(thick) +
                   " empty empty " + label + " 8 " + (thick > 2 ? "18" : "12") + " 0 13 " + colour +
                   " #000000 0");
}
int Patch::subpatch(int x, int y, const std::string& name, const Patch& inner, int w, int h) {
    // Written straight to the stream, since the inner canvas numbers its boxes from 0 by itself;
    // the parent counts only the restore line as one box.
    text << "#N canvas 60 60 " << w << ' ' << h << ' ' << name << " 0;\n"
         << inner.text.str() << inner.connections.str();
    return add("#X restore " + at(x, y) + "pd " + name);
}
// Kept apart from the boxes so that the connections can be written after them: Pd looks up both
// ends by number, and they must exist by then.
void Patch::connect(int from, int outlet, int to, int inlet) {
    connections << "#X connect " << from << ' ' << outlet << ' ' << to << ' ' << inlet << ";\n";
}
std::string Patch::at(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; }

namespace {

std::string code_text(vt::Code c) {
    switch (c) {
    case vt::INT: return "an int";
    case vt::OPT_INT: return "an optional int (0 when left out)";
    case vt::FLOAT: return "a float";
    case vt::OPT_FLOAT: return "an optional float (0 when left out)";
    default: return "a number";
    }
}

// A section's heading and rows; returns the y below.
int reference_section(Patch& p, int y, const Section& s) {
    p.rule(8, y, 590, s.thick, s.heading);
    y += s.thick == 1 ? 24 : 34;
    // A heading with no rows serves as a title over the sections that follow.
    if (s.rows.empty()) return y;
    for (const Row& r : s.rows) {
        const int a = p.comment(20, y, r.form + " -", 24);
        const int b = p.comment(210, y, r.text, 54);
        // The taller column sets the step: a form of 22 beside a text of 39 moves y by 41.
        y += std::max(a, b) + 2;
    }
    return y + 8;
}

}  // namespace

std::string creation_text(const Facts& f) {
    if (f.creation_codes.size() == 1 && f.creation_codes[0] == vt::LIST)
        return "Creation arguments: the positions of set (below) in order, and each one left out keeps its "
               "default.";
    if (f.creation_codes.empty()) return "No creation arguments.";
    std::string s = "Creation arguments:";
    for (std::size_t k = 0; k < f.creation_codes.size(); ++k)
        s += std::string(k ? "," : "") + " " + code_text(f.creation_codes[k]);
    return s + ".";
}

std::string entry_about(const Entry& e) {
    if (!e.about.empty()) return e.about;
    if (e.kind != Entry::message)
        return e.kind == Entry::bang ? "output, then step" : "a number at the inlet";
    if (e.code == vt::LIST) return "takes a list of numbers";
    if (e.code == vt::END) return "takes no argument";
    return "takes " + code_text(e.code);
}

std::string ordinal(std::size_t k) {
    static const char* const names[] = {"1st", "2nd", "3rd"};
    return k < 3 ? names[k] : std::to_string(k + 1) + "th";
}

std::string title_of(const Facts& f) { return f.generic ? "one of the vt objects" : f.title; }

std::vector<Row> message_rows(const Facts& f) {
    std::vector<Row> rows;
    for (const Entry& e : f.entries) {
        const std::string form = vt::classdata::argument_form(f, e, true);
        // Only neighbouring entries are joined, so the order of the entries matters. The first
        // keeps just its description; later ones add their example in front of theirs.
        if (!rows.empty() && rows.back().form == form) {
            rows.back().text += "; " + e.example + ": " + entry_about(e);
            continue;
        }
        rows.push_back({form, entry_about(e)});
    }
    return rows;
}

std::vector<Row> argument_rows(const Facts& f) {
    std::vector<Row> rows;
    for (std::size_t k = 0; k < f.arguments.size(); ++k)
        rows.push_back({std::to_string(k + 1) + ") " + f.arguments[k].name, f.arguments[k].about});
    if (rows.empty()) rows.push_back({"arguments", creation_text(f)});
    return rows;
}

Patch reference(const std::string& name, const std::string& title, const std::vector<Section>& sections,
                int& height) {
    Patch p;
    p.obj(20, 12, name);
    p.comment(20 + 7 * static_cast<int>(name.size()) + 24, 12, "- " + title);
    int y = 44;
    for (const Section& s : sections) y = reference_section(p, y, s);
    p.rule(8, y, 590, 5);
    height = y + 40;
    return p;
}

int header(Patch& p, const std::string& name, const std::string& title, const Patch& reference,
           int reference_height) {
    // Written first, so in a fresh patch the object is box 0 and can be connected by that number.
    p.obj(20, 12, name);
    p.comment(20 + 7 * static_cast<int>(name.size()) + 24, 12, "- " + title, 80);
    p.subpatch(patch_width - 200, 12, "reference", reference, 620, std::min(reference_height, laptop_height));
    p.comment(patch_width - 105, 12, "<= click");
    p.rule(8, 44, patch_width - 16, 1);
    return 56;
}

std::vector<int> footer(Patch& p, int y, const std::vector<std::string>& see) {
    p.rule(8, y, patch_width - 16, 1);
    y += 12;
    p.comment(20, y, see.empty() ? "see also: the other vt objects (vt list names them)" : "see also:");
    std::vector<int> boxes;
    int x = 100;
    for (const std::string& s : see) {
        boxes.push_back(p.obj(x, y, s));
        // Seven pixels a character plus a gap of 24: a name of 7 characters moves x by 73.
        x += 7 * static_cast<int>(s.size()) + 24;
    }
    p.comment(patch_width - 190, y, std::string("updated for vt ") + VT_VERSION);
    return boxes;
}

int generate(int argc, char** argv, const char* tool, const char* extra_usage, int extra,
             std::string (*write)(const Facts&, char** extra)) {
    if (argc != 5 + extra) {
        std::fprintf(stderr, "usage: %s CLASS PLUGIN_DIR FACTS|- OUT%s\n", tool, extra_usage);
        return 2;
    }
    const std::string facts_file = argv[3] == std::string("-") ? "" : argv[3];
    Facts f;
    std::string error;
    // The facts are read before the output is opened, so a failure here leaves an existing output
    // file untouched.
    if (!vt::classdata::read_facts(argv[1], argv[2], facts_file, f, error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    std::ofstream out(argv[4]);
    out << write(f, argv + 5);
    // A failed open or write leaves the stream in a failed state, so this one check after flushing
    // covers them all.
    if (!out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[4]);
        return 1;
    }
    return 0;
}

}  // namespace vt::pdhelp
