/*
 * Writes an instance's orbit as csv or tab-separated text, either as a row per kept bang or as a
 * row per crossing of a plane. Both writers start with a header of outlet names, bang through the
 * transient without output, then gather rows in a string that goes to the write callback in
 * chunks. They advance the instance they are given, and a false from the callback ends them.
 */
#include "orbit.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "section.h"

namespace vt::explore {

namespace {

// A header cell: csv quotes what holds a separator or a quote; tsv has no tabs.
std::string cell(const std::string& text, char separator) {
    // Tabs and newlines become spaces, so a label cannot split its cell or row.
    if (separator != ',') {
        std::string out = text;
        for (char& c : out)
            if (c == '\t' || c == '\n') c = ' ';
        return out;
    }
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    // A quote inside is doubled: a"b is written as "a""b".
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

// Returns the end of the text, which callers need because to_chars() adds no terminating zero. buf
// must hold 32 characters. Doubles get the shortest form that reads back to the same value.
char* value_text(double v, bool is_int, char* buf) {
    if (std::isnan(v)) return std::strcpy(buf, "nan") + 3;
    if (std::isinf(v)) return v < 0 ? std::strcpy(buf, "-inf") + 4 : std::strcpy(buf, "inf") + 3;
    if (is_int) return std::to_chars(buf, buf + 24, static_cast<long long>(v)).ptr;
    return std::to_chars(buf, buf + 32, v).ptr;
}

bool write_table(Instance& inst, const classdata::Facts& facts, const TableTask& task,
                 const std::function<bool(std::string_view)>& write) {
    std::string out;
    for (int k = 0; k < inst.outlets(); ++k)
        out += (k ? std::string(1, task.separator) : "") + cell(outlet_name(facts, k), task.separator);
    out += '\n';
    for (long long k = 0; k < task.transient; ++k) inst.bang();
    std::vector<bool> is_int;
    for (int o = 0; o < inst.outlets(); ++o) is_int.push_back(inst.is_int(o));
    char buf[40];
    for (long long k = 0; k < task.bangs; ++k) {
        inst.bang();
        // bangs counts bangs, not rows: 10 bangs with every at 3 keep k = 0, 3, 6 and 9. every
        // must not be 0.
        if (k % task.every) continue;
        for (int o = 0; o < inst.outlets(); ++o) {
            if (o) out += task.separator;
            // A silent outlet leaves its cell empty, while a NaN that was really sent is written
            // as nan.
            if (inst.sent(o))
                out.append(buf, value_text(inst.values()[static_cast<std::size_t>(o)], is_int[o], buf));
        }
        out += '\n';
        // Handing over at 64 KiB keeps memory bounded however long the table is.
        if (out.size() >= 1 << 16) {
            if (!write(out)) return false;
            out.clear();
        }
    }
    return write(out);
}

bool write_section(Instance& inst, const classdata::Facts& facts, const TableTask& task, const Plane& plane,
                   long long steps, long long& found, long long& ran,
                   const std::function<bool(std::string_view)>& write) {
    std::string out = cell("step", task.separator);
    for (int k = 0; k < inst.outlets(); ++k)
        out += std::string(1, task.separator) + cell(outlet_name(facts, k), task.separator);
    out += '\n';
    found = ran = 0;
    for (long long k = 0; k < task.transient; ++k) inst.bang();
    // Made after the transient, so it never sees those values.
    SectionFinder finder(plane, inst.outlets());
    std::vector<Crossing> crossings;
    char buf[40];
    // Here bangs limits the rows and steps limits the bangs, so an orbit that never meets the
    // plane still ends.
    while (found < task.bangs && ran < steps) {
        inst.bang();
        ++ran;
        // Ends the search, but rows gathered so far are still written below.
        if (!finder.add(inst.values().data(), crossings)) break;
        for (const Crossing& c : crossings) {
            // One bang can give several crossings; those beyond the limit are dropped.
            if (found == task.bangs) break;
            out.append(buf, value_text(c.step, false, buf));
            // Written as doubles even for int outlets.
            for (double v : c.point) {
                out += task.separator;
                out.append(buf, value_text(v, false, buf));
            }
            out += '\n';
            ++found;
        }
        crossings.clear();
        if (out.size() >= 1 << 16) {
            if (!write(out)) return false;
            out.clear();
        }
    }
    return write(out);
}

}  // namespace vt::explore
