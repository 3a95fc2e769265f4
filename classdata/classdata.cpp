// Reading a class's facts and checking them against the class. What the
// class's table says (its parameters, plugin.h) comes from the class; the
// facts file says the rest, one key a line, each key read by a function of
// its own in the table `keys` below.
#include "classdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../host/call.h"
#include "../host/host.h"
#include "../host/number.h"

namespace vt::classdata {
namespace {

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    // Without this test substr would be given npos as its start and throw. The carriage return is
    // in the set so that files with CRLF line ends read the same.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// "example | about" as its two halves.
void split(const std::string& rest, std::string& example, std::string& about) {
    // Only the first bar splits, so the second half may hold more of them: "a | b | c" gives "a"
    // and "b | c", which read_preset splits again. Without a bar the whole text is the example and
    // about is empty.
    const std::size_t bar = rest.find('|');
    example = trim(rest.substr(0, bar));
    about = bar == std::string::npos ? "" : trim(rest.substr(bar + 1));
}

// Without a space find gives npos and the whole text is the word.
std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

// Bang, int and float bindings have kinds of their own and are not matched here, even by name. The
// pointer leads into cls.handlers; nullptr means that the class binds no such message.
const host::Handler* bound(const host::ClassDef& cls, const std::string& selector) {
    for (const host::Handler& h : cls.handlers)
        if (h.kind == host::Binding::message && h.selector->name == selector) return &h;
    return nullptr;
}

// A null handler counts as taking nothing, so the result of bound() can be passed in without a
// test of its own.
bool takes_float(const host::Handler* h) { return h && call::is_float_code(h->code); }
bool takes_int(const host::Handler* h) { return h && call::is_int_code(h->code); }

std::string short_text(double v) { return host::message_number_text(v); }

// ---- what the class gives ----------------------------------------------------------

// The class's bindings, outlets and creation codes, with generic examples.
host::ClassDef* read_class(const std::string& name, const host::SearchPath& path, Facts& f,
                           std::string& error) {
    host::ClassDef* cls;
    {
        // The inner block ends the silence as soon as the class is loaded.
        host::QuietConsole quiet;
        cls = host::load_class(name, path, error);
    }
    if (!cls) return nullptr;
    // Outlets and their assist texts are asked of an instance, so one is made for the questions
    // and destroyed after the loop. Outlets, arguments and entries are appended to f, which must
    // therefore arrive empty.
    Object* o = host::create(*cls, {}, {}, error);
    if (!o) return nullptr;
    for (int k = 0; k < host::outlet_count(o); ++k) {
        const bool is_int = host::outlet_is_int(o, k);
        std::string text, label;
        host::assist(o, ASSIST_OUTLET, k, text);
        // Reading word by word turns line breaks and runs of blanks into single spaces. A text
        // with no words leaves the label empty, and the outlet's type stands in for it.
        std::istringstream words(text);
        for (std::string w; words >> w;) label += (label.empty() ? "" : " ") + w;
        f.outlets.push_back({is_int, label.empty() ? (is_int ? "(int)" : "(float)") : label});
    }
    host::destroy(o);
    f.name = name;
    f.creation_codes = cls->creation_codes;
    const bool list_creation = f.creation_codes.size() == 1 && f.creation_codes[0] == LIST;
    if (list_creation) {
        f.args = "0.5 0.25";
    } else {
        // One sample number for each creation code: a float code followed by an int code gives
        // "0.5 7".
        for (Code c : f.creation_codes)
            f.args += std::string(f.args.empty() ? "" : " ") + (is_int_code(c) ? "7" : "0.5");
    }
    for (const host::Handler& h : cls->handlers) {
        Entry e{Entry::message, "", h.code, "", ""};
        switch (h.kind) {
        case host::Binding::bang: e = {Entry::bang, "", END, "bang", "output, then step"}; break;
        case host::Binding::int_: e = {Entry::int_, "", END, "2", "an int"}; break;
        case host::Binding::float_: e = {Entry::float_, "", END, "0.5", "a float"}; break;
        case host::Binding::message:
            // No entry is made for this binding, so finish does not ask the facts file for a line
            // about it.
            if (h.code == ASSIST) continue;
            e.selector = h.selector->name;
            if (e.selector == "om")
                e.example = "om 1";
            else if (h.code == LIST)
                e.example = e.selector + (e.selector == "set"     ? " " + f.args
                                          : e.selector == "reset" ? ""
                                                                  : " 0.5 0.25");
            else if (h.code == END)
                e.example = e.selector;
            else
                e.example = e.selector + (is_int_code(h.code) ? " 2" : " 0.5");
            // These texts are only a start: from_parameters replaces those of a parameter's
            // message, and a line in the facts file replaces either.
            if (e.selector == "om") e.about = "output mode on: every value message also outputs and steps";
            if (e.selector == "set") e.about = "sets the values by position, and the values reset returns to";
            if (e.selector == "reset")
                e.about = "returns to the values of the last set or the creation arguments";
            break;
        }
        // Only messages have a selector, so the extra "om 0" entry can follow none but om. When a
        // facts file is read, join_facts removes it again, since the file then supplies the
        // examples.
        f.entries.push_back(e);
        if (e.selector == "om")
            f.entries.push_back({Entry::message, "om", h.code, "om 0", "output mode off"});
    }
    return cls;
}

// A parameter's example: the value three quarters along its slider, on a
// step and with as many decimals as the step, or its default.
std::string example_of(const host::ClassDef::Value& p) {
    // Written as a negation so that a step that is not a number also falls back to the default, as
    // does a step of 0.
    if (!(p.step > 0)) return short_text(p.value);
    // With a range from 0 to 50 and a step of 1, 37.5 steps round to 38 and the example is 38.
    // With 0 to 10 and a step of 0.5, k is 15 and one decimal is kept, which gives 7.5.
    const double k = std::round((p.hi - p.lo) * 0.75 / p.step);
    const std::string step = short_text(p.step);
    const std::size_t dot = step.find('.');
    const int decimals = dot == std::string::npos || step.find('e') != std::string::npos
                             ? 0
                             : static_cast<int>(step.size() - dot - 1);
    char text[64];
    // The lower of the two values is printed because rounding k up with a coarse step could
    // otherwise pass the upper bound.
    std::snprintf(text, sizeof text, "%.*f", decimals, std::min(p.hi, p.lo + k * p.step));
    // The fixed decimals have rounded off the error of k * step; reading the text back and
    // printing it again gives the number in the host's usual form, as for every other value shown.
    return short_text(std::strtod(text, nullptr));
}

// What the class's table says: positions, defaults, state, time step,
// sliders, and the value messages' examples and texts.
void from_parameters(const host::ClassDef& cls, Facts& f) {
    const auto& params = cls.parameters;
    std::vector<const host::ClassDef::Value*> by_position;
    for (const auto& p : params)
        if (p.position >= 0) {
            // The table may list its parameters in any order, so the array grows to the highest
            // position seen. Places that no parameter claims stay nullptr and are passed over when
            // f.positions is filled.
            if (by_position.size() <= static_cast<std::size_t>(p.position))
                by_position.resize(static_cast<std::size_t>(p.position) + 1, nullptr);
            by_position[static_cast<std::size_t>(p.position)] = &p;
        }
    for (const auto* p : by_position)
        if (p) f.positions.push_back({p->name, p->value});
    // Every selector of a value's handler (a second one bound to it too)
    // that no position names.
    for (const auto& p : params) {
        // A parameter without a message of its own can be set only through its position, so it
        // adds nothing to the defaults.
        if (p.selector.empty()) continue;
        const host::Handler* h = bound(cls, p.selector);
        for (const host::Handler& each : cls.handlers) {
            // Two selectors bound to one function set the same value. If a parameter's message is
            // "a" and "b" is bound to the same function, both are looked at here, and each gets
            // the parameter's default unless a position already bears its name.
            if (each.kind != host::Binding::message || !h || each.fn != h->fn) continue;
            bool named = false;
            for (const SetPosition& s : f.positions) named = named || s.name == each.selector->name;
            if (!named) f.defaults.push_back({each.selector->name, p.value});
        }
    }
    // The state is filled in only if at least one parameter names an outlet. Then every outlet
    // gets a coordinate, in outlet order; one that no parameter feeds keeps the selector and
    // position it was created with.
    bool sent = false;
    for (const auto& p : params) sent = sent || p.outlet >= 0;
    if (sent)
        for (int k = 0; k < static_cast<int>(f.outlets.size()); ++k) {
            Coordinate c;
            c.outlet = k;
            for (const auto& p : params)
                if (p.outlet == k) {
                    // A parameter with its own message is set through it, unless it is flagged as
                    // an int; the others are set through their position in set.
                    if (!p.selector.empty() && !(p.flags & PARAM_INT))
                        c.selector = p.selector;
                    else
                        c.position = p.position;
                }
            f.state.push_back(c);
        }
    for (const auto& p : params)
        if (p.flags & PARAM_TIME) {
            // Should several parameters carry the time flag, the last one in the table is kept.
            f.time.given = true;
            f.time.selector = p.selector;
            f.time.position = p.position;
            f.time.value = p.value;
            f.time.clock = (p.flags & PARAM_CLOCK) != 0;
            f.time.inlet = (p.flags & PARAM_INLET) != 0;
        }
    std::vector<const host::ClassDef::Value*> slid;
    for (const auto& p : params)
        if (p.step > 0) slid.push_back(&p);
    // In the order of set, then the parameters set carries not.
    std::stable_sort(slid.begin(), slid.end(), [](const auto* a, const auto* b) {
        // As unsigned, a position of -1 becomes the largest value and sorts behind every real one.
        // Positions 2, -1, 0 come out as 0, 2, -1, and the stable sort leaves parameters without a
        // position in the order of the table.
        return static_cast<unsigned>(a->position) < static_cast<unsigned>(b->position);
    });
    for (const auto* p : slid) {
        Slider s;
        s.name = p->name;
        s.lo = p->lo, s.hi = p->hi, s.step = p->step, s.value = p->value;
        s.position = p->position;
        const host::Handler* h = bound(cls, p->selector.empty() ? p->name : p->selector);
        // The slider's name can serve as a message only if the parameter's selector is that same
        // name and its handler takes one number. A selector that differs from the name leaves this
        // false, and is_int with it.
        s.message = !p->selector.empty() && p->selector == p->name && (takes_float(h) || takes_int(h));
        s.is_int = s.message && takes_int(h);
        s.text = short_text(p->value);
        f.sliders.push_back(s);
    }
    for (Entry& e : f.entries) {
        // Bang, int and float have an empty selector, which would match each parameter that has no
        // message, so they are passed over first.
        if (e.kind != Entry::message) continue;
        for (const auto& p : params)
            if (p.selector == e.selector) {
                e.example = e.selector + " " + example_of(p);
                e.about =
                    p.name + ((p.flags & PARAM_SETS_INIT) ? " and the value reset returns to := the argument"
                                                          : " := the argument");
            }
    }
}

// Messages separated by commas, as in a message box.
std::vector<std::string> messages_of(const std::string& text) {
    // Blank pieces are dropped: "a 1, , b 2" gives two messages, and a text of commas alone gives
    // none, which the readers of preset and live refuse.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string m; std::getline(in, m, ',');)
        if (!trim(m).empty()) out.push_back(trim(m));
    return out;
}

// Every message must reach a fresh instance; the first refusal is the error.
bool deliverable(host::ClassDef& cls, const std::vector<std::string>& messages, std::string& error) {
    // All the messages go in order to one new instance, so a later one meets the effect of those
    // before it. The loop ends at the first refusal with its reason in error, and the instance is
    // destroyed either way.
    host::QuietConsole quiet;
    Object* o = host::create(cls, {}, {}, error);
    bool ok = o != nullptr;
    host::Message m;
    for (std::size_t k = 0; ok && k < messages.size(); ++k)
        ok = host::parse_line(messages[k], m, error) && host::deliver(o, m, error);
    if (o) host::destroy(o);
    return ok;
}

// ---- the keys of a facts file ------------------------------------------------------

// One file being read: the class, the facts so far, where the line is, and
// what lines leave for the checks at the end.
struct Reader {
    // These three are references to what join_facts was given, so a Reader changes the caller's
    // facts directly, and a failed read leaves them partly filled.
    host::ClassDef& cls;
    Facts& f;
    std::string& error;
    // Set anew by join_facts before each line, so a reader's failure names the line it came from.
    std::string where;         // "FILE:LINE: "
    std::vector<Entry> extra;  // further examples of a message, shown after its first
    // Grows in step with ranges, one element of each for an outlet line. Neither is compared with
    // the class's outlets until finish.
    std::vector<std::string> labels;
    std::vector<OutletFact> ranges;  // the range under each outlet line
    // Runs parallel to f.entries: element k tells whether a line has described entry k. No entry
    // may be inserted or removed while lines are read, or the indices would no longer agree.
    std::vector<bool> described;

    Reader(host::ClassDef& c, Facts& facts, std::string& e) : cls(c), f(facts), error(e) {}

    // Returns false in each case, so that a reader can report and leave in one statement. The text
    // passed in may contain the old error, since it is put together before the assignment.
    bool fail(const std::string& why) {
        error = where + why;
        return false;
    }
    int outlets() const { return static_cast<int>(f.outlets.size()); }
    // When this holds, from_parameters has already filled in the positions, defaults, state, time
    // step and sliders, and the keys for them are refused through restates.
    bool tabled() const { return cls.has_parameters; }
    // A key that the class's table answers.
    bool restates(const std::string& key) {
        return fail(key + " restates " + f.name + "'s table: the class gives its parameters itself");
    }
};

using Read = bool (*)(Reader&, const std::string& rest);

// A second title line replaces the first, whereas about lines add up.
bool read_title(Reader& r, const std::string& rest) {
    r.f.title = rest;
    return true;
}

// Successive lines are joined by a space, so a long description can be spread over several of
// them.
bool read_about(Reader& r, const std::string& rest) {
    r.f.about += (r.f.about.empty() ? "" : " ") + rest;
    return true;
}

// Takes the place of the sample arguments that read_class made up.
bool read_args(Reader& r, const std::string& rest) {
    r.f.args = rest;
    return true;
}

bool read_arg(Reader& r, const std::string& rest) {
    std::string names, about;
    split(rest, names, about);
    // Stays true only while each word is a position of the class's table or "...". For such an
    // argument finish appends the default values itself, so a default written by hand would appear
    // twice and is refused below. Any other argument may state its own.
    bool positions = r.tabled();
    std::istringstream words(names);
    for (std::string n; words >> n;) {
        bool found = n == "...";
        for (const SetPosition& p : r.f.positions) found = found || p.name == n;
        positions = positions && found;
    }
    if (positions && about.find("(default") != std::string::npos)
        return r.fail("arg " + names + ": the default comes from " + r.f.name + "'s table; leave it out");
    r.f.arguments.push_back({names, about});
    return true;
}

bool read_outlet(Reader& r, const std::string& rest) {
    // The outlet lines are matched to the outlets by their order alone: the first describes outlet
    // 0. An empty range goes in with each label for a range line to fill.
    r.labels.push_back(rest);
    r.ranges.emplace_back();
    return true;
}

bool read_range(Reader& r, const std::string& rest) {
    std::istringstream nums(rest);
    std::string tail;
    // The flag on the last outlet line's range tells whether it has had one already; with no
    // outlet line yet there is nothing to attach the bounds to.
    if (r.ranges.empty() || r.ranges.back().ranged)
        return r.fail("a range goes under the outlet line it belongs to, once");
    OutletFact& o = r.ranges.back();
    // The extra read succeeds only if something follows the two numbers, so "0 1 2" is refused.
    // The negated comparison refuses equal bounds too.
    if (!(nums >> o.lo >> o.hi) || nums >> tail || !(o.lo < o.hi))
        return r.fail("range needs a low and a high bound");
    o.ranged = true;
    return true;
}

bool read_plot(Reader& r, const std::string& rest) {
    std::istringstream nums(rest);
    if (!(nums >> r.f.plot_lo >> r.f.plot_hi) || !(r.f.plot_lo < r.f.plot_hi))
        return r.fail("plot needs a low and a high bound");
    r.f.plot = true;
    return true;
}

// Returns the first match, which for a message is the one that a facts line fills in. Other kinds
// are looked up with an empty selector. The pointer holds only until entries are inserted or
// erased.
Entry* find_entry(Facts& f, Entry::Kind kind, const std::string& selector) {
    for (Entry& e : f.entries)
        if (e.kind == kind && e.selector == selector) return &e;
    return nullptr;
}

bool read_count(Reader& r, const std::string& rest) {
    std::istringstream nums(rest);
    // The shift binds tighter than the comparison, so the upper limit is 65536 and that value
    // itself is accepted.
    if (!(nums >> r.f.count) || r.f.count < 2 || r.f.count > 1 << 16)
        return r.fail("count needs a whole number of at least 2, and at most 65536");
    if (!find_entry(r.f, Entry::int_, "")) return r.fail(r.f.name + " binds no int for count to send");
    return true;
}

// bang, int, float and msg: an example of a way into the inlet and what it does.
bool read_entry(Reader& r, Entry::Kind kind, const std::string& key, const std::string& rest) {
    std::string example, about;
    split(rest, example, about);
    // The example of a bang is fixed whatever stands before the bar, so "bang | text" needs
    // nothing between the key and the bar.
    if (kind == Entry::bang) example = "bang";
    // The first word of the example picks the binding: "om 0 | off" belongs to the entry of om.
    const std::string selector = kind == Entry::message ? first_word(example) : "";
    Entry* e = find_entry(r.f, kind, selector);
    if (!e || example.empty())
        return r.fail(r.f.name + " binds no " +
                      (kind == Entry::message ? "message \"" + selector + "\"" : key));
    const std::size_t index = static_cast<std::size_t>(e - r.f.entries.data());
    // A parameter's message says what it does in the table, unless the line says more.
    if (about.empty() && r.tabled() && !r.described[index]) about = e->about;
    // The first line for a binding overwrites its entry. Further lines wait in extra until finish,
    // because inserting them now would shift the entries against described. With "om 1" and then
    // "om 0", the second one waits.
    if (r.described[index]) {
        r.extra.push_back({kind, selector, e->code, example, about});
    } else {
        r.described[index] = true;
        e->example = example;
        e->about = about;
    }
    return true;
}
// These four only fix the kind and the key's name, to give read_entry the signature that the table
// of keys requires.
bool read_bang(Reader& r, const std::string& rest) { return read_entry(r, Entry::bang, "bang", rest); }
bool read_int(Reader& r, const std::string& rest) { return read_entry(r, Entry::int_, "int", rest); }
bool read_float(Reader& r, const std::string& rest) { return read_entry(r, Entry::float_, "float", rest); }
bool read_msg(Reader& r, const std::string& rest) { return read_entry(r, Entry::message, "msg", rest); }

bool read_equation(Reader& r, const std::string& rest) {
    r.f.equations.push_back(rest);
    return true;
}

bool read_picture(Reader& r, const std::string& rest) {
    std::istringstream words(rest);
    Picture& p = r.f.picture;
    // The order is outlet for x, outlet for y, then the bounds of x and those of y: "0 1 -2 2 -1
    // 1" means outlets 0 and 1 with x from -2 to 2 and y from -1 to 1.
    if (!(words >> p.x >> p.y >> p.x0 >> p.x1 >> p.y0 >> p.y1) || !(p.x0 < p.x1) || !(p.y0 < p.y1))
        return r.fail("picture needs two outlets and the ranges X0 X1 Y0 Y1, each low below high");
    if (p.x < 0 || p.y < 0 || p.x >= r.outlets() || p.y >= r.outlets())
        return r.fail("picture names an outlet that " + r.f.name + " lacks");
    p.given = true;
    return true;
}

bool read_preset(Reader& r, const std::string& rest) {
    std::string name, tail, messages, about;
    // The line has three parts, NAME | MESSAGES | ABOUT; the second split takes the tail of the
    // first apart, and about may be left out.
    split(rest, name, tail);
    split(tail, messages, about);
    // The test for an empty name has to come before find_preset, which answers an empty name with
    // the first preset.
    if (name.empty() || name.find(' ') != std::string::npos) return r.fail("a preset needs a one-word name");
    if (find_preset(r.f, name)) return r.fail("preset " + name + " is given twice");
    const std::vector<std::string> list = messages_of(messages);
    if (list.empty()) return r.fail("preset needs at least one message");
    // The messages are tried on a new instance now, so a preset that the class would refuse fails
    // with its line number here and not when somebody uses it.
    if (!deliverable(r.cls, list, r.error)) return r.fail("preset " + name + ": " + r.error);
    r.f.presets.push_back({name, about, list});
    return true;
}

// The list is kept only after an instance has taken all of it; a second live line replaces the
// first.
bool read_live(Reader& r, const std::string& rest) {
    const std::vector<std::string> list = messages_of(rest);
    if (list.empty()) return r.fail("live needs at least one message");
    if (!deliverable(r.cls, list, r.error)) return r.fail("live : " + r.error);
    r.f.live = list;
    return true;
}

bool read_state(Reader& r, const std::string& rest) {
    if (r.tabled()) return r.restates("state");
    std::istringstream words(rest);
    Coordinate c;
    std::string setter;
    if (!(words >> c.outlet >> setter)) return r.fail("state needs an outlet and its setter");
    if (c.outlet < 0 || c.outlet >= r.outlets())
        return r.fail("state names an outlet that " + r.f.name + " lacks");
    // Nothing more is read for "none": the outlet is recorded with neither a message nor a
    // position given to set it.
    if (setter == "none") {
    } else if (setter == "set") {
        if (!(words >> c.position) || c.position < 0 || c.position >= max_positions)
            return r.fail("state ... set needs a position from 0 to " + std::to_string(max_positions - 1));
        if (!bound(r.cls, "set")) return r.fail(r.f.name + " binds no set");
    } else {
        // This fails alike for a selector the class does not bind and for one whose handler takes
        // no float.
        if (!takes_float(bound(r.cls, setter)))
            return r.fail(r.f.name + " binds no float message \"" + setter + "\"");
        c.selector = setter;
    }
    r.f.state.push_back(c);
    return true;
}

// The reason is more than a remark: derive_tangent gives it as the explanation when the class has
// no tangent map.
bool read_stateless(Reader& r, const std::string& rest) {
    if (rest.empty()) return r.fail("stateless needs the reason");
    r.f.stateless = rest;
    return true;
}

bool read_time(Reader& r, const std::string& rest) {
    if (r.tabled()) return r.restates("time");
    std::istringstream words(rest);
    TimeStep& t = r.f.time;
    // "dt 3 0.01 clock" would name the message dt, position 3 in set, the default 0.01, and one
    // flag. The flags are read below and may come in either order.
    if (!(words >> t.selector >> t.position >> t.value) || t.position < 0 || t.position >= max_positions)
        return r.fail("time needs the message, its position in set (from 0 to " +
                      std::to_string(max_positions - 1) + ") and its default");
    if (!takes_float(bound(r.cls, t.selector)))
        return r.fail(r.f.name + " binds no float message \"" + t.selector + "\"");
    for (std::string flag; words >> flag;) {
        if (flag == "clock")
            t.clock = true;
        else if (flag == "inlet" && r.cls.int_ && r.cls.float_)
            t.inlet = true;
        else
            return r.fail("time: \"" + flag +
                          "\" is not clock, nor inlet of a class that binds int and float");
    }
    t.given = true;
    return true;
}

// NAME=DEFAULT items; false when one is not.
bool read_named_values(const std::string& rest, std::vector<SetPosition>& out) {
    std::istringstream words(rest);
    for (std::string item; words >> item;) {
        // Without an equals sign the number's text is empty and the read fails, so a bare name is
        // refused, as is an item that starts with the sign. The test for the end of the text
        // refuses "a=1x", where the number stops before the x.
        const std::size_t eq = item.find('=');
        SetPosition p;
        std::istringstream number(eq == std::string::npos ? "" : item.substr(eq + 1));
        if (eq == 0 || !(number >> p.value) || !number.eof()) return false;
        p.name = item.substr(0, eq);
        out.push_back(p);
        // Stopping one past the limit is enough for read_positions to see that there are too many.
        if (out.size() > static_cast<std::size_t>(max_positions)) break;
    }
    return !out.empty();
}

bool read_positions(Reader& r, const std::string& rest) {
    if (r.tabled()) return r.restates("positions");
    if (!bound(r.cls, "set")) return r.fail(r.f.name + " binds no set");
    if (!read_named_values(rest, r.f.positions))
        return r.fail("positions needs NAME=DEFAULT for each position of set");
    // Items are appended, so several positions lines add up and the limit applies to their sum.
    if (r.f.positions.size() > static_cast<std::size_t>(max_positions))
        return r.fail("positions names more than " + std::to_string(max_positions) + " positions of set");
    return true;
}

bool read_defaults(Reader& r, const std::string& rest) {
    if (r.tabled()) return r.restates("defaults");
    std::vector<SetPosition> items;
    if (!read_named_values(rest, items)) return r.fail("defaults needs NAME=DEFAULT for each value message");
    for (const SetPosition& p : items) {
        // A value message takes exactly one number, float or int. Its name must be bound by the
        // class, so that a default cannot stand for a message nobody can send.
        if (!takes_float(bound(r.cls, p.name)) && !takes_int(bound(r.cls, p.name)))
            return r.fail(r.f.name + " binds no value message \"" + p.name + "\"");
        r.f.defaults.push_back(p);
    }
    return true;
}

bool read_renew(Reader& r, const std::string& rest) {
    std::istringstream words(rest);
    std::string message;
    // The count comes first and the rest of the line, past the blanks, is the message: "40 set 1
    // 1" sends "set 1 1" every 40 bangs. With nothing after the count getline fails and the line
    // is refused.
    if (!(words >> r.f.renew_every) || r.f.renew_every < 1 || !std::getline(words >> std::ws, message))
        return r.fail("renew needs a count of bangs and the message sent after them");
    // The text is tried as a single message; unlike those of live and preset it is not split at
    // commas.
    if (!deliverable(r.cls, {message}, r.error)) return r.fail("renew: " + r.error);
    r.f.renew = message;
    return true;
}

bool read_still(Reader& r, const std::string&) {
    r.f.still = true;
    return true;
}

bool read_gallery(Reader& r, const std::string& rest) {
    if (rest.empty()) return r.fail("gallery needs the vt plot options of the class's picture");
    r.f.gallery = rest;
    return true;
}

bool read_caption(Reader& r, const std::string& rest) {
    if (rest.empty()) return r.fail("caption needs the sentence under the gallery picture");
    r.f.caption = rest;
    return true;
}

bool read_see(Reader& r, const std::string& rest) {
    std::istringstream words(rest);
    for (std::string name; words >> name;) {
        // The name must be well formed and differ from the class's own. Whether a class of that
        // name can be loaded is not asked here.
        if (!host::valid_class_name(name) || name == r.f.name)
            return r.fail("see names " + name + ", no other class");
        r.f.see.push_back(name);
    }
    if (r.f.see.empty()) return r.fail("see needs the names of related classes");
    return true;
}

bool read_calls(Reader& r, const std::string& rest) {
    std::istringstream words(rest);
    for (std::string fn; words >> fn;) {
        const char* known[] = {"sin", "cos", "tan", "exp", "tanh", "log"};
        // The names add up over several lines. A further function has to be added to the list
        // above, and to both messages, before a facts file can name it.
        if (std::find(std::begin(known), std::end(known), fn) == std::end(known))
            return r.fail("calls names sin, cos, tan, exp, tanh or log, not " + fn);
        r.f.calls.push_back(fn);
    }
    if (r.f.calls.empty())
        return r.fail("calls needs the functions the step calls: sin, cos, tan, exp, tanh, log");
    return true;
}

// Its default and its place in set come from positions or defaults.
bool read_slider(Reader& r, const std::string& rest) {
    if (r.tabled()) return r.restates("slider");
    std::istringstream words(rest);
    Slider s;
    // The second condition refuses a fifth word: after the step only blanks may remain.
    if (!(words >> s.name >> s.lo >> s.hi >> s.step) || !(words >> std::ws).eof())
        return r.fail("slider needs a name, a low and a high bound and a step");
    // The negated comparisons also refuse values that are not numbers. A step wider than the range
    // is refused too, such as 2 for a slider from 0 to 1.
    if (!std::isfinite(s.lo) || !std::isfinite(s.hi) || !(s.lo < s.hi) || !(s.step > 0) ||
        s.step > s.hi - s.lo)
        return r.fail("slider " + s.name + ": low below high, both finite, and a step within them");
    const host::Handler* h = bound(r.cls, s.name);
    // A name that is no message of one number is still accepted here. Its default and position are
    // looked up in finish, because the positions and defaults lines may stand below the slider
    // line.
    s.message = takes_float(h) || takes_int(h);
    s.is_int = takes_int(h);
    for (const Slider& other : r.f.sliders)
        if (other.name == s.name) return r.fail("slider " + s.name + " is given twice");
    r.f.sliders.push_back(s);
    return true;
}

bool read_kind(Reader& r, const std::string& rest) {
    const std::pair<const char*, Kind> kinds[] = {
        {"map", Kind::map}, {"flow", Kind::flow}, {"driven", Kind::driven}, {"sequence", Kind::sequence}};
    for (const auto& [name, kind] : kinds)
        if (rest == name) {
            r.f.kind = kind;
            // Keeps finish from replacing the stated kind by a guess.
            r.f.kind_given = true;
            return true;
        }
    return r.fail("kind is map, flow, driven or sequence, not \"" + rest + "\"");
}

// VALUE [ERROR] [steps N] | SOURCE: the largest exponent at the first preset.
bool read_exponent(Reader& r, const std::string& rest) {
    std::string numbers, source;
    split(rest, numbers, source);
    std::istringstream words(numbers);
    Exponent& e = r.f.exponent;
    std::vector<std::string> w;
    for (std::string each; words >> each;) w.push_back(each);
    // The whole word must be a finite number: "1e7" passes, while "1x" leaves strtod short of the
    // end and is refused.
    auto number = [](const std::string& t, double& out) {
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        return !t.empty() && *end == 0 && std::isfinite(out);
    };
    double steps = 1e6;
    // The optional pair is taken off the end first, leaving the value and perhaps the error bar.
    // For "0.9 0.01 steps 1e7 | SOURCE" there are four words and the third is "steps"; the step
    // count becomes 10^7 and "0.9 0.01" remains.
    if (w.size() >= 2 && w[w.size() - 2] == "steps") {
        // The count is read as a double so that "1e7" may be written, hence the test that it has
        // no fraction. The bounds are checked before the value is converted to long below.
        if (!number(w.back(), steps) || steps < 1000 || steps > 1e10 || steps != std::trunc(steps))
            return r.fail("exponent ... steps needs a whole number of steps from 1000 to 10^10");
        w.resize(w.size() - 2);
    }
    if (w.empty() || w.size() > 2 || !number(w[0], e.value) || (w.size() == 2 && !number(w[1], e.error)) ||
        e.error < 0 || source.empty())
        return r.fail("exponent needs its value, an error bar if it has one, and its source after a |");
    e.steps = static_cast<long>(steps);
    e.given = true;
    e.source = source;
    return true;
}

bool read_kinks(Reader& r, const std::string& rest) {
    if (rest.empty()) return r.fail("kinks needs where the step is not smooth");
    r.f.kinks = rest;
    return true;
}

struct Key {
    const char* name;
    Read read;
};
// join_facts looks each line's first word up here. A new key needs a reader with the common
// signature and one row; the order of the rows does not matter as long as the names differ.
const Key keys[] = {
    {"title", read_title},       {"about", read_about},
    {"args", read_args},         {"arg", read_arg},
    {"outlet", read_outlet},     {"range", read_range},
    {"plot", read_plot},         {"count", read_count},
    {"bang", read_bang},         {"int", read_int},
    {"float", read_float},       {"msg", read_msg},
    {"equation", read_equation}, {"picture", read_picture},
    {"preset", read_preset},     {"live", read_live},
    {"state", read_state},       {"stateless", read_stateless},
    {"time", read_time},         {"positions", read_positions},
    {"defaults", read_defaults}, {"renew", read_renew},
    {"still", read_still},       {"gallery", read_gallery},
    {"caption", read_caption},   {"see", read_see},
    {"calls", read_calls},       {"slider", read_slider},
    {"kind", read_kind},         {"exponent", read_exponent},
    {"kinks", read_kinks},
};

// The next line of at most max_line bytes, within max_file bytes of the
// whole: false at the end, or with `over` set past a limit (the rest of a
// long line is not kept).
bool next_line(std::istream& in, std::string& line, std::size_t& total, bool& over) {
    line.clear();
    over = false;
    int c;
    bool any = false;
    while ((c = in.get()) != EOF) {
        any = true;
        // The total runs over all calls for one file and counts newlines, so the caller sets it to
        // 0 once. The assignment is also the value returned: past a limit the result is true with
        // over set, so the caller's loop body still runs and can report it.
        if (++total > max_file) return over = true;
        // The newline is looked at before the length, so a line of exactly max_line bytes is still
        // accepted.
        if (c == '\n') return true;
        if (line.size() == max_line) return over = true;
        line += static_cast<char>(c);
    }
    // A last line without a newline still counts as a line; only a call that reads no byte at all
    // reports the end.
    return any;
}

void guess_kind(Facts& f) {
    // Integer outlets throughout decide for a sequence, even if a time step is given. Otherwise no
    // time step means a map, one with the clock flag a driven flow, and any other a flow. A class
    // without outlets does not count as integer.
    bool ints = !f.outlets.empty();
    for (const OutletFact& o : f.outlets) ints = ints && o.is_int;
    f.kind = ints ? Kind::sequence : !f.time.given ? Kind::map : f.time.clock ? Kind::driven : Kind::flow;
}

// Whether the class has a tangent map and, when not, why.
void derive_tangent(const host::ClassDef& cls, Facts& f) {
    f.tangent = cls.tangent != nullptr;
    f.no_tangent.clear();
    if (f.tangent) return;
    bool ints = !f.outlets.empty();
    for (const OutletFact& o : f.outlets) ints = ints && o.is_int;
    // The order sets which reason is shown: an integer sequence gets its own even when the file
    // has a stateless line.
    if (ints)
        f.no_tangent = "an integer sequence, which has no derivative";
    else if (!f.stateless.empty())
        f.no_tangent = f.stateless;
    else
        f.no_tangent = "its bang is not a step over a record of a number type, from which the tangent is derived";
}

// The checks that need the whole file.
bool finish(Reader& r, const std::string& facts_file) {
    Facts& f = r.f;
    auto fail = [&](const std::string& why) {
        r.error = facts_file + ": " + why;
        return false;
    };
    for (std::size_t k = 0; k < f.entries.size(); ++k) {
        if (r.described[k]) continue;
        Entry& e = f.entries[k];
        // A parameter's message is described by the table.
        if (e.kind == Entry::message && r.tabled() && bound(r.cls, e.selector)) {
            // A message that belongs to a parameter already has its text from the table and may go
            // without a line. Every other binding of the class must be described, so a handler
            // added to the class makes its old facts file fail here.
            bool param = false;
            for (const auto& p : r.cls.parameters) param = param || p.selector == e.selector;
            if (param) continue;
        }
        return fail("no line for " +
                    (e.kind == Entry::message ? "message \"" + e.selector + "\"" : e.example) + ", which " +
                    f.name + " binds");
    }
    if (r.labels.size() != f.outlets.size())
        return fail(std::to_string(r.labels.size()) + " outlet lines for the " +
                    std::to_string(f.outlets.size()) + " outlets of " + f.name);
    for (std::size_t k = 0; k < r.labels.size(); ++k) {
        // The file's label replaces the assist text from read_class; whether the outlet sends ints
        // stays as the class reported it.
        f.outlets[k].label = r.labels[k];
        f.outlets[k].ranged = r.ranges[k].ranged;
        f.outlets[k].lo = r.ranges[k].lo;
        f.outlets[k].hi = r.ranges[k].hi;
    }
    if (f.count && f.plot) return fail("count and plot do not go together");
    // The guess depends on the time step, whose line may stand anywhere in the file, so it has to
    // wait until all of them are read.
    if (!f.kind_given) guess_kind(f);
    derive_tangent(r.cls, f);
    if (f.title.empty() || f.about.empty()) return fail("needs a title and an about line");
    for (Slider& s : f.sliders) {
        if (r.tabled()) break;  // the table's, checked when the class was made
        // The index in f.positions is the position in set. A slider whose name is not there keeps
        // its initial position and needs a defaults line for its value.
        for (std::size_t k = 0; k < f.positions.size(); ++k)
            if (f.positions[k].name == s.name) s.position = static_cast<int>(k);
        if (!default_of(f, s.name, s.value))
            return fail("slider " + s.name + " has no default: positions or defaults gives it");
        if (s.position >= 0 && !bound(r.cls, "set"))
            return fail("slider " + s.name + ": " + f.name + " binds no set");
        // Comparing this way round also refuses a default that is not a number.
        if (!(s.lo <= s.value && s.value <= s.hi))
            return fail("slider " + s.name + ": its default lies outside its range");
        s.text = short_text(s.value);
    }
    // The arguments' defaults, from the table: an argument line names
    // positions of set, and shows their defaults after its text.
    if (r.tabled()) {
        // A class that takes its creation arguments as a list and has no arg lines gets one
        // argument for each position, with the table's text where there is one.
        if (f.arguments.empty() && f.creation_codes.size() == 1 && f.creation_codes[0] == LIST)
            for (const SetPosition& p : f.positions) {
                std::string about;
                for (const auto& v : r.cls.parameters)
                    if (v.name == p.name) about = v.about;
                f.arguments.push_back({p.name, about.empty() ? "the value of " + p.name : about});
            }
        // "a1 ... a6" names the positions from a1 to a6.
        auto place = [&](const std::string& n) {
            for (std::size_t k = 0; k < f.positions.size(); ++k)
                if (f.positions[k].name == n) return static_cast<int>(k);
            return -1;
        };
        // Take "a1 ... a6" at positions 0 to 5. The first word gives place 0, the dots add 1 to 4,
        // and the last word gives 5, so six defaults are shown in the order of set.
        for (Argument& a : f.arguments) {
            std::istringstream words(a.name);
            std::vector<std::string> names;
            for (std::string n; words >> n;) names.push_back(n);
            std::vector<int> places;
            bool all = !names.empty();
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (names[k] != "...") {
                    places.push_back(place(names[k]));
                    all = all && places.back() >= 0;
                } else if (k == 0 || k + 1 == names.size() || place(names[k + 1]) <= place(names[k - 1])) {
                    // The dots need a known position on both sides, the right one later than the
                    // left. At either end of the name, or between positions in falling order, they
                    // leave the argument without defaults.
                    all = false;
                } else {
                    for (int p = place(names[k - 1]) + 1; p < place(names[k + 1]); ++p) places.push_back(p);
                }
            }
            // An argument that names anything besides positions keeps its text as the file wrote
            // it.
            if (!all) continue;
            std::string values;
            for (int p : places)
                values +=
                    (values.empty() ? "" : " ") + short_text(f.positions[static_cast<std::size_t>(p)].value);
            a.about += (a.about.empty() ? "(default " : " (default ") + values + ")";
        }
    }
    // Further examples follow the first one of their message.
    for (const Entry& e : r.extra)
        for (std::size_t k = f.entries.size(); k-- > 0;)
            if (f.entries[k].kind == e.kind && f.entries[k].selector == e.selector) {
                // The search runs backwards, so each example lands behind the last one of its
                // message and the order of the file is kept: "om 1", then "om 0", then a third.
                // The loop must stop after the insertion, which has changed the vector it walks.
                f.entries.insert(f.entries.begin() + static_cast<long>(k) + 1, e);
                break;
            }
    return true;
}

// Joins the facts read from `in` (named facts_file in errors) to what the class gave.
bool join_facts(const std::string& name, host::ClassDef* cls, std::istream& in, const std::string& facts_file,
                Facts& f, std::string& error) {
    f.generic = false;
    // The facts give every example: one entry per binding to begin with.
    for (std::size_t k = f.entries.size(); k-- > 1;)
        if (f.entries[k].kind == f.entries[k - 1].kind && f.entries[k].selector == f.entries[k - 1].selector)
            f.entries.erase(f.entries.begin() + static_cast<long>(k));
    // This must come before the lines are read: read_arg compares names with the positions set
    // here, and read_entry falls back on the texts.
    if (cls->has_parameters) from_parameters(*cls, f);
    Reader r(*cls, f, error);
    // Sized only now, after the doubled entries are gone, so that its indices match those of
    // f.entries for the whole reading.
    r.described.assign(f.entries.size(), false);
    std::string line;
    std::size_t total = 0;
    bool over = false;
    for (int number = 1; next_line(in, line, total, over); ++number) {
        r.where = facts_file + ":" + std::to_string(number) + ": ";
        // Both limits set the same flag, and the running total tells which of them was passed.
        if (over)
            return r.fail(total > max_file ? "the file is longer than " + std::to_string(max_file) + " bytes"
                                           : "a line longer than " + std::to_string(max_line) + " bytes");
        line = trim(line);
        // The line has been trimmed, so an indented # also starts a comment. Comments are skipped
        // before the test for semicolons and may contain them.
        if (line.empty() || line[0] == '#') continue;
        const std::string key = first_word(line);
        const std::string rest = trim(line.substr(key.size()));
        if (line.find(';') != std::string::npos)
            return r.fail("Pd shows a ';' as the end of a line: write ',' or ':' instead");
        const Key* k = nullptr;
        for (const Key& each : keys)
            if (key == each.name) k = &each;
        if (!k) return r.fail("unknown key \"" + key + "\"");
        if (!k->read(r, rest)) return false;
    }
    (void)name;
    return finish(r, facts_file);
}

}  // namespace

bool is_int_code(Code c) { return call::is_int_code(c); }

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::flow: return "flow";
    case Kind::driven: return "driven";
    case Kind::sequence: return "sequence";
    case Kind::map: break;
    }
    return "map";
}

const char* kind_group(Kind k) {
    switch (k) {
    case Kind::flow: return "flows";
    case Kind::driven: return "driven flows";
    case Kind::sequence: return "sequences";
    case Kind::map: break;
    }
    return "maps";
}

// The positions are searched before the defaults, so a name in both gets its value from set's
// list. When the name is in neither, out is left as it was.
bool default_of(const Facts& f, const std::string& selector, double& out) {
    for (const std::vector<SetPosition>* list : {&f.positions, &f.defaults})
        for (const SetPosition& p : *list)
            if (p.name == selector) {
                out = p.value;
                return true;
            }
    return false;
}

std::string argument_form(const Facts& f, const Entry& e, bool pd_floats) {
    // Pd has no separate int type, so for its users an int argument is shown as a float.
    const std::string int_name = pd_floats ? "<float>" : "<int>";
    switch (e.kind) {
    case Entry::bang: return "bang";
    case Entry::int_: return pd_floats ? "float (a whole number)" : "<int>";
    case Entry::float_: return pd_floats ? "float" : "<float>";
    case Entry::message: break;
    }
    switch (e.code) {
    case INT: return e.selector + " " + int_name;
    case FLOAT: return e.selector + " <float>";
    case OPT_INT: return e.selector + " [" + int_name + "]";
    case OPT_FLOAT: return e.selector + " [<float>]";
    case LIST:
        // For set the argument lines supply the names: arguments a and b give "set a b".
        if (e.selector == "set" && !f.arguments.empty()) {
            std::string names;
            for (const Argument& a : f.arguments) names += " " + a.name;
            return e.selector + names;
        }
        // A list message whose example has no argument, such as a plain "reset", is shown without
        // any.
        return e.selector + (e.example.find(' ') == std::string::npos ? "" : " <number> ...");
    default: return e.selector;
    }
}

const Preset* find_preset(const Facts& f, const std::string& name) {
    // An empty name asks for the first preset in the file, or nullptr when there are none.
    if (name.empty()) return f.presets.empty() ? nullptr : &f.presets.front();
    for (const Preset& p : f.presets)
        if (p.name == name) return &p;
    return nullptr;
}

std::string facts_file_of(const host::ClassDef& cls) {
    const std::string& file = cls.file;
    // The facts lie beside the plug-in under the class's name: a class vt-x loaded from
    // "dir/vt-x.so" has "dir/vt-x.facts". A file name without a slash means the current directory.
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
    return dir + "/" + cls.name + ".facts";
}

bool read_facts(const std::string& name, const host::SearchPath& path, Facts& f, std::string& error) {
    host::ClassDef* cls;
    {
        host::QuietConsole quiet;
        cls = host::load_class(name, path, error);
    }
    if (!cls) return false;
    // A class linked into the program carries its facts.
    if (const char* text = host::linked_facts(*cls))
        return read_facts_text(name, path, text, name + ".facts", f, error);
    const std::string file = facts_file_of(*cls);
    const std::size_t slash = cls->file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : cls->file.substr(0, slash);
    // A facts file that cannot be opened is no error on this path: the empty name makes the
    // overload below describe the class from its bindings and table alone.
    return read_facts(name, dir, std::ifstream(file) ? file : "", f, error);
}

bool read_facts_text(const std::string& name, const host::SearchPath& path, const std::string& text,
                     const std::string& facts_file, Facts& f, std::string& error) {
    host::ClassDef* cls = read_class(name, path, f, error);
    if (!cls) return false;
    std::istringstream in(text);
    return join_facts(name, cls, in, facts_file, f, error);
}

bool read_facts(const std::string& name, const std::string& plugin_dir, const std::string& facts_file,
                Facts& f, std::string& error) {
    host::ClassDef* cls = read_class(name, {plugin_dir}, f, error);
    if (!cls) return false;
    // Here the generic examples of read_class stay, both om entries included, and none of the
    // checks in finish apply. The kind is a guess, since no line could state it.
    if (facts_file.empty()) {
        if (cls->has_parameters) from_parameters(*cls, f);
        guess_kind(f);
        derive_tangent(*cls, f);
        return true;
    }
    std::ifstream in(facts_file);
    if (!in) {
        // A file that the caller names must be readable; only an empty name asks for facts without
        // one.
        error = "cannot read " + facts_file;
        return false;
    }
    return join_facts(name, cls, in, facts_file, f, error);
}

// For a class with bang, float, a value message "a 1", om and reset the result is: bang, bang, a
// 1, bang, om 1, a 1, 0.5, bang, reset, bang, om 0, a 1, bang. Value messages are thus sent with
// the output mode on and off.
std::vector<std::string> test_sequence(const Facts& f) {
    std::vector<std::string> seq{"bang", "bang"};
    bool om = false, reset = false;
    std::vector<std::string> values, numbers;
    std::vector<std::string> seen;
    for (const Entry& e : f.entries) {
        if (e.kind == Entry::int_ || e.kind == Entry::float_) numbers.push_back(e.example);
        if (e.kind != Entry::message) continue;
        bool first = true;
        // Only the first example of each message is used; the further ones that finish placed
        // behind it are passed over.
        for (const std::string& s : seen) first = first && s != e.selector;
        if (!first) continue;
        seen.push_back(e.selector);
        if (e.selector == "om") {
            om = true;
        } else if (e.selector == "reset") {
            reset = true;
        } else {
            seq.push_back(e.example);
            // List messages are sent once, in the first pass, and are not repeated after om 1 or
            // om 0.
            if (e.code != LIST) values.push_back(e.example);
        }
    }
    seq.push_back("bang");
    if (om) seq.push_back("om 1");
    seq.insert(seq.end(), values.begin(), values.end());
    seq.insert(seq.end(), numbers.begin(), numbers.end());
    seq.push_back("bang");
    // The bang after reset makes the restored values show in the output.
    if (reset) {
        seq.push_back("reset");
        seq.push_back("bang");
    }
    if (om) {
        seq.push_back("om 0");
        seq.insert(seq.end(), values.begin(), values.end());
        seq.push_back("bang");
    }
    return seq;
}

}  // namespace vt::classdata
