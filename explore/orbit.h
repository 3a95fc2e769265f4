// Orbits as tables: a header of outlet names, then one row per bang of the
// values it sent, outlet 0 first, as vt run prints them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "classdata/classdata.h"
#include "instance.h"

namespace vt::explore {

// The shortest text that reads back to the same double (nan, inf, -inf as
// such); an int outlet's value as a decimal integer. Returns the end.
char* value_text(double v, bool is_int, char* buf);

// The outlet's name from the class data, else out<k>.
std::string outlet_name(const classdata::Facts& facts, int outlet);

struct TableTask {
    long long bangs = 1000;   // after the transient
    long long transient = 0;  // bangs sent first, not written
    long long every = 1;      // write bang 0, every, 2 every, ...
    char separator = ',';     // ',' (csv) or '\t' (tsv)
};

// Writes the table through write, which returns false to stop (the rest is
// not made). An outlet that sent nothing on a bang has an empty cell.
// False when write stopped it.
bool write_table(Instance& inst, const classdata::Facts& facts, const TableTask& task,
                 const std::function<bool(std::string_view)>& write);

// The crossings of a plane (section.h) as a table: a header of step and the
// outlet names, then a row per crossing, its step after the transient
// (n + t, within the step) and its point. Up to task.bangs crossings within
// `steps` bangs after the transient; `found` gets how many there were and
// `ran` the bangs it took. False when write stopped it.
struct Plane;
bool write_section(Instance& inst, const classdata::Facts& facts, const TableTask& task, const Plane& plane,
                   long long steps, long long& found, long long& ran,
                   const std::function<bool(std::string_view)>& write);

}  // namespace vt::explore
