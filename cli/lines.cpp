/*
 * Composes text by weighted draws: line() chooses the form of a message line, takes a selector
 * from the class's handlers or the fixed tables, and fills in its atoms with token(), which
 * atoms() also strings together. The one state is the caller's Random, advanced by each draw, so
 * the output depends on the order of the draws as much as on the seed. Adding, removing or
 * reordering a draw, or resizing a table, changes what a given seed yields from there on.
 */
#include "lines.h"

#include <cstdio>
#include <iterator>

namespace vt::lines {
namespace {

constexpr const char* numbers[] = {
    "0",     "1",      "-1",    "2",     "3",      "7",          "10",          "45",         "46",
    "47",    "255",    "256",   "-256",  "65536",  "2147483647", "-2147483648", "2147483646", "-2147483647",
    "0.",    "-0.",    "0.5",   "-0.5",  "0.1",    "1.5",        "3.9",         "6.2832",     "1e38",
    "-1e38", "3.4e38", "1e-38", "1e-45", "-1e-45", "100.25",     "-3.25",
};
constexpr const char* symbols[] = {"foo", "bang", "set", "x", "om", "reset", "a", "inf", "nan", "-inf", "Z"};
// Tokens the parser refuses or reads as odd symbols.
constexpr const char* junk[] = {"1e39", "-1e39", "99999999999", "-2147483649", "-",  "+", ".", "1.2.3", "e5",
                                "1e",   "0x10",  "#",           "\xff\xfe",    "''", ";", ",", "1,5"};

// N is deduced from the array, so the bound of the draw follows the table when entries are added.
template <std::size_t N>
const char* pick(Random& r, const char* const (&table)[N]) {
    return table[r.below(N)];
}

// Half are whole numbers from -1000 to 1000, the rest multiples of 0.001 over the same span: a
// draw of 1234567 becomes 234.567 and prints as "234.5670".
std::string random_number(Random& r) {
    char buf[48];
    if (r.chance(50))
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(r.below(2001)) - 1000);
    else
        std::snprintf(buf, sizeof buf, "%.4f", (static_cast<double>(r.below(2000001)) - 1000000.0) / 1000.0);
    return buf;
}

}  // namespace

std::string token(Random& r) {
    // The thresholds are cumulative: 45% boundary numbers, 35% plain random ones, 15% symbols, 5%
    // junk.
    const std::uint64_t k = r.below(100);
    if (k < 45) return pick(r, numbers);
    if (k < 80) return random_number(r);
    if (k < 95) return pick(r, symbols);
    return pick(r, junk);
}

std::string atoms(Random& r) {
    std::string s;
    // Mostly 0 to 3 atoms, sometimes up to 17; a count of 0 gives an empty string.
    for (std::uint64_t n = r.below(r.chance(80) ? 4 : 18); n > 0; --n) s += token(r) + (n > 1 ? " " : "");
    return s;
}

std::string line(const host::ClassDef& cls, Random& r) {
    const std::uint64_t k = r.below(100);
    if (k < 30) return "bang";
    if (k < 38) return pick(r, numbers);
    if (k < 42) return random_number(r);
    if (k < 44) return r.chance(50) ? "" : "# a comment";
    if (k < 46) {  // a list, or a selector the class may not know
        // The first token gets a statement of its own because C++ leaves the order of draws within
        // one + expression open, and the seed must fix the line.
        std::string first = token(r);
        return first + " " + token(r);
    }
    std::vector<const host::Handler*> messages;
    for (const host::Handler& h : cls.handlers)
        if (h.kind == host::Binding::message) messages.push_back(&h);
    if (messages.empty() || r.chance(4)) {
        std::string selector = pick(r, symbols);
        return selector + " " + atoms(r);
    }
    const host::Handler& h = *messages[r.below(messages.size())];
    std::string s = h.selector->name;
    // A list handler gets 0 to 7 atoms, or up to 19; another gets one atom in most cases,
    // otherwise 0 to 3, so that missing and extra arguments occur too.
    std::uint64_t count = h.code == LIST ? r.below(r.chance(70) ? 8 : 20) : (r.chance(80) ? 1 : r.below(4));
    for (; count > 0; --count) s += " " + token(r);
    return s;
}

}  // namespace vt::lines
