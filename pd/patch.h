// What the help patch generators share: patch text, the header, the
// [pd reference] subpatch and the footer every vt help patch has.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"

namespace vt::pdhelp {

// Text as Pd's patch files hold it: commas, semicolons and dollars escaped,
// braces (which Pd drops) turned into parentheses, only printable ASCII.
std::string escaped(const std::string& s);

// Lines a comment `width` characters wide takes, wrapped at spaces as Pd does.
int wrapped_lines(const std::string& text, int width);

// A patch under construction: boxes are numbered in the order written.
struct Patch {
    std::ostringstream text, connections;
    int boxes = 0;
    int add(const std::string& line);
    int obj(int x, int y, const std::string& what);
    int msg(int x, int y, const std::string& what);  // `what` is escaped
    // A comment `width` characters wide; returns the height it takes.
    int comment(int x, int y, const std::string& what, int width = 0);
    int number(int x, int y, int digits = 11);
    // A horizontal rule, `thick` pixels, with an optional label on it.
    int rule(int x, int y, int width, int thick, const std::string& label = "empty");
    // A subpatch [pd name] holding `inner`, its window w x h.
    int subpatch(int x, int y, const std::string& name, const Patch& inner, int w, int h);
    void connect(int from, int outlet, int to, int inlet);
    static std::string at(int x, int y);
};

constexpr int patch_width = 900;
constexpr int laptop_height = 700;  // the tallest a help window may be

// The "form - text" rows of a reference section.
struct Row {
    std::string form, text;
};
// A heading rule (5 pixels for the first section, 2 for the others, 1 for
// a "1st:" under a heading) and its rows.
struct Section {
    std::string heading;
    int thick;
    std::vector<Row> rows;
};

// [pd reference]: the object and its title, the sections, the closing rule.
Patch reference(const std::string& name, const std::string& title, const std::vector<Section>& sections,
                int& height);

// The object in a box at the top left, its title beside it, [pd reference]
// at the top right; the rule under them. Returns the y below.
int header(Patch& p, const std::string& name, const std::string& title, const Patch& reference,
           int reference_height);
// The rule, "see also:" with the related objects in boxes, and the version;
// returns the boxes' numbers.
std::vector<int> footer(Patch& p, int y, const std::vector<std::string>& see);
constexpr int footer_height = 46;

// The class's title, or what a class without help facts is.
std::string title_of(const vt::classdata::Facts& f);
// One row a way into the inlet, examples of one form joined.
std::vector<Row> message_rows(const vt::classdata::Facts& f);
// One row an argument, or one row saying what the arguments are.
std::vector<Row> argument_rows(const vt::classdata::Facts& f);
std::string creation_text(const vt::classdata::Facts& f);
std::string entry_about(const vt::classdata::Entry& e);
std::string ordinal(std::size_t k);  // "1st", "2nd", ...

// The generators' main: TOOL CLASS PLUGIN_DIR FACTS|- OUT [extra...]; writes
// what `write` makes of the facts and the extra arguments.
int generate(int argc, char** argv, const char* tool, const char* extra_usage, int extra,
             std::string (*write)(const vt::classdata::Facts&, char** extra));

}  // namespace vt::pdhelp
