// Reading a class's facts and checking them against the class.
#include "classdata.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../host/host.h"

namespace vt::classdata {
namespace {

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line ends reads like
// any other. Text of blanks alone gives an empty string.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// "example | about" as its two halves.
void split(const std::string& rest, std::string& example, std::string& about) {
    // Only the first bar divides, so a second one stays in `about` and can be split again, as the
    // preset key does. Without a bar the whole text is the example.
    const std::size_t bar = rest.find('|');
    example = trim(rest.substr(0, bar));
    about = bar == std::string::npos ? "" : trim(rest.substr(bar + 1));
}

// Only a space ends the word; text without one is returned whole, since substr then runs to the
// end.
std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

// The class's bindings, outlets and creation codes, with generic examples.
host::ClassDef* read_class(const std::string& name, const host::SearchPath& path, Facts& f,
                           std::string& error) {
    host::ClassDef* cls;
    {
        host::QuietConsole quiet;
        cls = host::load_class(name, path, error);
    }
    if (!cls) return nullptr;
    // Outlet count, outlet types and assist texts are asked of an object, not of the class, so a
    // short-lived instance is made with no arguments and no sink. It is destroyed before the
    // bindings are read, which need only the class.
    Object* o = host::create(*cls, {}, {}, error);
    if (!o) return nullptr;
    for (int k = 0; k < host::outlet_count(o); ++k) {
        const bool is_int = host::outlet_is_int(o, k);
        std::string text, label;
        host::assist(o, ASSIST_OUTLET, k, text);
        // Taking the text word by word turns line breaks and runs of blanks into single spaces, so
        // the label fits on one line. An outlet with no assist text is labelled by its type.
        std::istringstream words(text);
        for (std::string w; words >> w;) label += (label.empty() ? "" : " ") + w;
        f.outlets.push_back({is_int, label.empty() ? (is_int ? "(int)" : "(float)") : label});
    }
    host::destroy(o);
    f.name = name;
    f.creation_codes = cls->creation_codes;
    // A class created from one list gets two sample numbers; otherwise there is one sample for
    // each creation code, so INT followed by FLOAT gives "7 0.5". The entry for set reuses this
    // text, so it must be complete before the handlers are walked.
    const bool list_creation = f.creation_codes.size() == 1 && f.creation_codes[0] == LIST;
    if (list_creation) {
        f.args = "0.5 0.25";
    } else {
        for (Code c : f.creation_codes)
            f.args += std::string(f.args.empty() ? "" : " ") + (is_int_code(c) ? "7" : "0.5");
    }
    for (const host::Handler& h : cls->handlers) {
        // Starts as a message entry; the bang, int and float cases replace it whole, with END as
        // the code and an empty selector.
        Entry e{Entry::message, "", h.code, "", ""};
        switch (h.kind) {
        case host::Binding::bang: e = {Entry::bang, "", END, "bang", "output, then step"}; break;
        case host::Binding::int_: e = {Entry::int_, "", END, "2", "an int"}; break;
        case host::Binding::float_: e = {Entry::float_, "", END, "0.5", "a float"}; break;
        case host::Binding::message:
            // This continue belongs to the loop over the handlers, not to the switch, so the
            // assist binding gets no entry.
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
            if (e.selector == "om") e.about = "output mode on: every value message also outputs and steps";
            if (e.selector == "set") e.about = "sets the values by position, and the values reset returns to";
            if (e.selector == "reset")
                e.about = "returns to the values of the last set or the creation arguments";
            break;
        }
        // The om message gets two neighbouring entries, "om 1" and then "om 0". join_facts relies
        // on their being side by side when it cuts the list back to one entry per binding.
        f.entries.push_back(e);
        if (e.selector == "om")
            f.entries.push_back({Entry::message, "om", h.code, "om 0", "output mode off"});
    }
    return cls;
}

// Messages separated by commas, as in a message box.
std::vector<std::string> messages_of(const std::string& text) {
    // Empty pieces are dropped, so "a 1, , b 2," gives the two messages "a 1" and "b 2".
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string m; std::getline(in, m, ',');)
        if (!trim(m).empty()) out.push_back(trim(m));
    return out;
}

// Every message must reach a fresh instance; the first refusal is the error.
bool deliverable(host::ClassDef& cls, const std::vector<std::string>& messages, std::string& error) {
    // All the messages go to the same instance in order, so a later one meets the state the
    // earlier ones left. The loop stops at the first failure, which leaves that failure's text in
    // `error`, and the instance is destroyed on either outcome.
    host::QuietConsole quiet;
    Object* o = host::create(cls, {}, {}, error);
    bool ok = o != nullptr;
    host::Message m;
    for (std::size_t k = 0; ok && k < messages.size(); ++k)
        ok = host::parse_line(messages[k], m, error) && host::deliver(o, m, error);
    if (o) host::destroy(o);
    return ok;
}

// Finds a message binding by its selector; bang, int and float handlers are passed over. The
// result points into cls.handlers, and is null when nothing matches.
const host::Handler* bound(const host::ClassDef& cls, const std::string& selector) {
    for (const host::Handler& h : cls.handlers)
        if (h.kind == host::Binding::message && h.selector->name == selector) return &h;
    return nullptr;
}

// Both tests accept the null that bound() returns for a missing message and answer false, so
// callers can nest the calls without a check of their own.
bool takes_float(const host::Handler* h) { return h && (h->code == FLOAT || h->code == OPT_FLOAT); }
bool takes_int(const host::Handler* h) { return h && (h->code == INT || h->code == OPT_INT); }

// The keys of the tools: equation, picture, preset, state, stateless, time,
// live, renew, still, gallery, caption, see, calls, slider.
bool read_tool_key(host::ClassDef& cls, const std::string& key, const std::string& rest,
                   const std::string& where, Facts& f, std::string& error, bool& known) {
    // Two results are kept apart: false means that a known key has a bad value and `error` is set,
    // while an unknown key returns true with `known` cleared, so that the caller words that error.
    known = true;
    std::istringstream words(rest);
    // This count comes from the instance made in read_class, so outlet numbers can be checked even
    // before the file's outlet lines have been read.
    const int outlets = static_cast<int>(f.outlets.size());
    auto fail = [&](const std::string& why) {
        error = where + why;
        return false;
    };
    if (key == "equation") {
        f.equations.push_back(rest);
    } else if (key == "picture") {
        Picture& p = f.picture;
        // The bounds must differ: "picture 0 1 -20 20 -30 30" passes, but a range from 5 to 5 is
        // refused, so the picture has no side of zero width.
        if (!(words >> p.x >> p.y >> p.x0 >> p.x1 >> p.y0 >> p.y1) || !(p.x0 < p.x1) || !(p.y0 < p.y1))
            return fail("picture needs two outlets and the ranges X0 X1 Y0 Y1, each low below high");
        if (p.x < 0 || p.y < 0 || p.x >= outlets || p.y >= outlets)
            return fail("picture names an outlet that " + f.name + " lacks");
        p.given = true;
    } else if (key == "preset" || key == "live") {
        std::string name, messages, about;
        if (key == "preset") {
            // Two splits take the three parts: "calm | r 10, c 2 | settles" first gives the name
            // "calm" and the tail "r 10, c 2 | settles", then the messages and the description.
            std::string tail;
            split(rest, name, tail);
            split(tail, messages, about);
            // The empty name has to be refused before the search for duplicates, because
            // find_preset takes an empty name to mean the first preset.
            if (name.empty() || name.find(' ') != std::string::npos)
                return fail("a preset needs a one-word name");
            if (find_preset(f, name)) return fail("preset " + name + " is given twice");
        } else {
            messages = rest;
        }
        const std::vector<std::string> list = messages_of(messages);
        if (list.empty()) return fail(key + " needs at least one message");
        // The messages are tried on a real instance before they are stored, so a misspelt or
        // refused one fails while the facts are read and not when the preset is used. For live the
        // name in the error is empty.
        if (!deliverable(cls, list, error)) return fail(key + " " + name + ": " + error);
        if (key == "preset")
            f.presets.push_back({name, about, list});
        else
            f.live = list;
    } else if (key == "state") {
        Coordinate c;
        std::string setter;
        if (!(words >> c.outlet >> setter)) return fail("state needs an outlet and its setter");
        if (c.outlet < 0 || c.outlet >= outlets)
            return fail("state names an outlet that " + f.name + " lacks");
        // The word none is accepted as it stands and leaves the position and selector at their
        // initial values. With set the coordinate is known by its position in that list; any other
        // word must be a message that takes a float and becomes the selector.
        if (setter == "none") {
        } else if (setter == "set") {
            if (!(words >> c.position) || c.position < 0 || c.position >= max_positions)
                return fail("state ... set needs a position from 0 to " + std::to_string(max_positions - 1));
            if (!bound(cls, "set")) return fail(f.name + " binds no set");
        } else {
            if (!takes_float(bound(cls, setter)))
                return fail(f.name + " binds no float message \"" + setter + "\"");
            c.selector = setter;
        }
        f.state.push_back(c);
    } else if (key == "time") {
        TimeStep& t = f.time;
        // The message, position and default are required in this order, as in "time dt 6 0.01
        // clock"; the flags may follow in either order.
        if (!(words >> t.selector >> t.position >> t.value) || t.position < 0 || t.position >= max_positions)
            return fail("time needs the message, its position in set (from 0 to " +
                        std::to_string(max_positions - 1) + ") and its default");
        if (!takes_float(bound(cls, t.selector)))
            return fail(f.name + " binds no float message \"" + t.selector + "\"");
        for (std::string flag; words >> flag;) {
            if (flag == "clock")
                t.clock = true;
            else if (flag == "inlet" && cls.int_ && cls.float_)
                t.inlet = true;
            else
                return fail("time: \"" + flag +
                            "\" is not clock, nor inlet of a class that binds int and float");
        }
        t.given = true;
    } else if (key == "positions") {
        if (!bound(cls, "set")) return fail(f.name + " binds no set");
        for (std::string item; words >> item;) {
            const std::size_t eq = item.find('=');
            SetPosition p;
            // For "a=10" the name is "a" and the number "10". An item without an equals sign gives
            // an empty stream, so the read fails like that of a missing number, and the eof test
            // refuses trailing text such as "10x".
            std::istringstream number(eq == std::string::npos ? "" : item.substr(eq + 1));
            if (eq == 0 || !(number >> p.value) || !number.eof())
                return fail("positions needs NAME=DEFAULT for each position of set");
            p.name = item.substr(0, eq);
            f.positions.push_back(p);
            // The limit holds for the whole list, since a second positions line adds to the first.
            // An entry's index here is its place in set, which the slider check in join_facts
            // uses.
            if (f.positions.size() > static_cast<std::size_t>(max_positions))
                return fail("positions names more than " + std::to_string(max_positions) +
                            " positions of set");
        }
        if (f.positions.empty()) return fail("positions needs NAME=DEFAULT for each position of set");
    } else if (key == "defaults") {
        for (std::string item; words >> item;) {
            const std::size_t eq = item.find('=');
            SetPosition p;
            std::istringstream number(eq == std::string::npos ? "" : item.substr(eq + 1));
            if (eq == 0 || !(number >> p.value) || !number.eof())
                return fail("defaults needs NAME=DEFAULT for each value message");
            p.name = item.substr(0, eq);
            // Unlike the names in positions, each name here must be a bound message that takes one
            // float or int, optional or not.
            if (!takes_float(bound(cls, p.name)) && !takes_int(bound(cls, p.name)))
                return fail(f.name + " binds no value message \"" + p.name + "\"");
            f.defaults.push_back(p);
        }
        if (f.defaults.empty()) return fail("defaults needs NAME=DEFAULT for each value message");
    } else if (key == "renew") {
        std::string message;
        // After the count and the blanks, the rest of the line is one message, spaces included:
        // "renew 20 set 1 1" sends "set 1 1" after every 20 bangs. It is not divided at commas as
        // live is.
        if (!(words >> f.renew_every) || f.renew_every < 1 || !std::getline(words >> std::ws, message))
            return fail("renew needs a count of bangs and the message sent after them");
        if (!deliverable(cls, {message}, error)) return fail("renew: " + error);
        f.renew = message;
    } else if (key == "still") {
        // The benchmarks turn this flag into an orbit that does not step, which lifts their demand
        // that each outlet change its value.
        f.still = true;
    } else if (key == "stateless") {
        if (rest.empty()) return fail("stateless needs the reason");
        f.stateless = rest;
    } else if (key == "gallery") {
        if (rest.empty()) return fail("gallery needs the vt plot options of the class's picture");
        f.gallery = rest;
    } else if (key == "caption") {
        if (rest.empty()) return fail("caption needs the sentence under the gallery picture");
        f.caption = rest;
    } else if (key == "see") {
        for (std::string name; words >> name;) {
            // Only the form of the name is checked, and that it differs from this class; the
            // related class itself is not loaded here.
            if (!host::valid_class_name(name) || name == f.name)
                return fail("see names " + name + ", no other class");
            f.see.push_back(name);
        }
        if (f.see.empty()) return fail("see needs the names of related classes");
    } else if (key == "calls") {
        for (std::string fn; words >> fn;) {
            if (fn != "sin" && fn != "cos" && fn != "exp")
                return fail("calls names sin, cos or exp, not " + fn);
            f.calls.push_back(fn);
        }
        if (f.calls.empty()) return fail("calls needs the functions the step calls: sin, cos or exp");
    } else if (key == "slider") {
        // Its default and its place in set come from positions or defaults.
        Slider s;
        // The end-of-text test refuses a fifth word, so exactly four values are taken.
        if (!(words >> s.name >> s.lo >> s.hi >> s.step) || !(words >> std::ws).eof())
            return fail("slider needs a name, a low and a high bound and a step");
        // The step may span the whole range but not exceed it: from 0 to 10 a step of 10 passes
        // and 11 does not. Written as negated comparisons, the tests also refuse a NaN step.
        if (!std::isfinite(s.lo) || !std::isfinite(s.hi) || !(s.lo < s.hi) || !(s.step > 0) ||
            s.step > s.hi - s.lo)
            return fail("slider " + s.name + ": low below high, both finite, and a step within them");
        const host::Handler* h = bound(cls, s.name);
        // A slider may name something that is no message of its own; both flags are then false.
        // Whether it has a default is settled only after the whole file has been read.
        s.message = takes_float(h) || takes_int(h);
        s.is_int = takes_int(h);
        for (const Slider& other : f.sliders)
            if (other.name == s.name) return fail("slider " + s.name + " is given twice");
        f.sliders.push_back(s);
    } else {
        known = false;
    }
    return true;
}

// Returns the first match as a pointer into f.entries, which any insertion or removal there can
// invalidate. join_facts therefore makes no change to the list's length while it reads lines.
Entry* find_entry(Facts& f, Entry::Kind kind, const std::string& selector) {
    for (Entry& e : f.entries)
        if (e.kind == kind && e.selector == selector) return &e;
    return nullptr;
}

// The next line of at most max_line bytes, within max_file bytes of the
// whole: false at the end, or with `over` set past a limit (the rest of a
// long line is not kept).
bool next_line(std::istream& in, std::string& line, std::size_t& total, bool& over) {
    // `total` runs on from call to call and is never reset here, so the caller must start it at 0
    // for each file. `over` is set afresh on each call.
    line.clear();
    over = false;
    int c;
    bool any = false;
    while ((c = in.get()) != EOF) {
        any = true;
        // Every byte counts towards the file limit, line ends included, and this test comes before
        // the line limit. The caller can thus tell the two apart by `total` alone.
        if (++total > max_file) return over = true;
        if (c == '\n') return true;
        // The test comes before the byte is added, so a line of exactly max_line bytes passes if
        // its line end or the end of the file follows.
        if (line.size() == max_line) return over = true;
        line += static_cast<char>(c);
    }
    // A last line without a line end still counts as a line, while a file that ends in one yields
    // no extra empty line.
    return any;
}

// The shortest text that reads back as the value: as a float, for a float
// widened to double (as a message sends it), else as the double itself.
std::string short_text(double v) {
    char text[32];
    // Whole numbers are printed in full, as the loop below would stop at "1e+05" for 100000. Below
    // 2 to the power 53 every whole number is exact in a double.
    if (v == std::trunc(v) && std::fabs(v) < 0x1p53) {
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    // The double nearest to the float 0.1 is about 0.100000001490116. Compared as a float, the
    // one-digit text "0.1" already reads back right; compared as a double, it would need many more
    // digits.
    const bool single = static_cast<double>(static_cast<float>(v)) == v;
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        const double back = std::strtod(text, nullptr);
        // The loop stops at the first precision that survives the round trip; 17 digits are enough
        // for any finite double, so the last pass does for those that need them all.
        if (single ? static_cast<float>(back) == static_cast<float>(v) : back == v) break;
    }
    return text;
}

// Joins the facts read from `in` (named facts_file in errors) to what the class gave.
bool join_facts(const std::string& name, host::ClassDef* cls, std::istream& in, const std::string& facts_file,
                Facts& f, std::string& error);

}  // namespace

bool is_int_code(Code c) { return c == INT || c == OPT_INT; }

bool default_of(const Facts& f, const std::string& selector, double& out) {
    // The positions are searched before the defaults, so a name in both lists takes its value from
    // positions. When neither has it, `out` is left unchanged.
    for (const std::vector<SetPosition>* list : {&f.positions, &f.defaults})
        for (const SetPosition& p : *list)
            if (p.name == selector) {
                out = p.value;
                return true;
            }
    return false;
}

std::string argument_form(const Facts& f, const Entry& e, bool pd_floats) {
    // Pd has one number type, the float, so in its form an int argument is written as a float too.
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
        // Named arguments make the form of set, such as "set a b c". Any other list takes its form
        // from its example: with a space in it, placeholder numbers follow the selector; without
        // one, as for a bare "reset", the selector stands alone.
        if (e.selector == "set" && !f.arguments.empty()) {
            std::string names;
            for (const Argument& a : f.arguments) names += " " + a.name;
            return e.selector + names;
        }
        return e.selector + (e.example.find(' ') == std::string::npos ? "" : " <number> ...");
    default: return e.selector;
    }
}

const Preset* find_preset(const Facts& f, const std::string& name) {
    // An empty name asks for the first preset in the file, so the order of the preset lines
    // decides the default. The result points into f.presets.
    if (name.empty()) return f.presets.empty() ? nullptr : &f.presets.front();
    for (const Preset& p : f.presets)
        if (p.name == name) return &p;
    return nullptr;
}

std::string facts_file_of(const host::ClassDef& cls) {
    // The directory is that of the plug-in file, but the name is that of the class: "lib/x.so"
    // with the class "abc" gives "lib/abc.facts". A path without a slash means the current
    // directory. Nothing here checks that the file exists.
    const std::string& file = cls.file;
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
    return dir + "/" + cls.name + ".facts";
}

// Loads the class to learn where its facts are, then hands over to the overload for linked text or
// for a file. `f` must be a fresh Facts, because read_class and join_facts append to its lists,
// and after a failure it may be partly filled.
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
    // A facts file that cannot be opened is passed on as an empty name, which the overload takes
    // as a class without facts: it succeeds with the generic examples from the bindings.
    return read_facts(name, dir, std::ifstream(file) ? file : "", f, error);
}

// Works like the file overload, but reads the facts from memory; `facts_file` serves only to name
// the source in errors.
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
    if (facts_file.empty()) return true;
    std::ifstream in(facts_file);
    // A file named by the caller must be readable; only an empty name means that there is none.
    if (!in) {
        error = "cannot read " + facts_file;
        return false;
    }
    return join_facts(name, cls, in, facts_file, f, error);
}

namespace {

// Works in three stages. First the entries are cut to one per binding, from the back, so that
// erasing does not shift those still to be compared. Then each line is read and checked by itself.
// Last come the checks that need the whole file: every binding described, one label per outlet,
// and the defaults of the sliders. Lines may therefore mostly come in any order, except that a
// range follows its outlet.
bool join_facts(const std::string& name, host::ClassDef* cls, std::istream& in, const std::string& facts_file,
                Facts& f, std::string& error) {
    f.generic = false;
    // The facts give every example: one entry per binding to begin with.
    for (std::size_t k = f.entries.size(); k-- > 1;)
        if (f.entries[k].kind == f.entries[k - 1].kind && f.entries[k].selector == f.entries[k - 1].selector)
            f.entries.erase(f.entries.begin() + static_cast<long>(k));
    // These wait here until the end, because inserting them at once would shift the entries and
    // break their match with `described`.
    std::vector<Entry> extra;  // further examples of a message, shown after its first
    std::vector<std::string> labels;
    std::vector<OutletFact> ranges;  // the range under each outlet line
    // Runs parallel to f.entries by index, so it is sized only after the doubled entries are gone.
    std::vector<bool> described(f.entries.size(), false);
    std::string line;
    std::size_t total = 0;
    bool over = false;
    // Blank lines and comments are counted too, so the number in an error is the one an editor
    // shows.
    for (int number = 1; next_line(in, line, total, over); ++number) {
        if (over) {
            error = facts_file + ":" + std::to_string(number) + ": " +
                    (total > max_file ? "the file is longer than " + std::to_string(max_file) + " bytes"
                                      : "a line longer than " + std::to_string(max_line) + " bytes");
            return false;
        }
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::string key = first_word(line);
        const std::string rest = trim(line.substr(key.size()));
        const std::string where = facts_file + ":" + std::to_string(number) + ": ";
        // The test comes after comments are skipped, so a comment may hold a semicolon, but no
        // key's text may.
        if (line.find(';') != std::string::npos) {
            error = where + "Pd shows a ';' as the end of a line: write ',' or ':' instead";
            return false;
        }
        std::string example, about;
        split(rest, example, about);
        if (key == "title") {
            f.title = rest;
        } else if (key == "about") {
            f.about += (f.about.empty() ? "" : " ") + rest;
        } else if (key == "args") {
            f.args = rest;
        } else if (key == "arg") {
            f.arguments.push_back({example, about});
        } else if (key == "outlet") {
            // Labels and ranges grow together, so an outlet without a range line still has its
            // place and ranges[k] belongs to labels[k].
            labels.push_back(rest);
            ranges.emplace_back();
        } else if (key == "range") {
            std::istringstream nums(rest);
            std::string tail;
            // A range belongs to the latest outlet line, so one before any outlet, or a second for
            // the same outlet, is refused.
            if (ranges.empty() || ranges.back().ranged) {
                error = where + "a range goes under the outlet line it belongs to, once";
                return false;
            }
            OutletFact& r = ranges.back();
            if (!(nums >> r.lo >> r.hi) || nums >> tail || !(r.lo < r.hi)) {
                error = where + "range needs a low and a high bound";
                return false;
            }
            r.ranged = true;
        } else if (key == "plot") {
            std::istringstream nums(rest);
            if (!(nums >> f.plot_lo >> f.plot_hi) || !(f.plot_lo < f.plot_hi)) {
                error = where + "plot needs a low and a high bound";
                return false;
            }
            f.plot = true;
        } else if (key == "count") {
            std::istringstream nums(rest);
            // Both ends are allowed: 2 and 65536 pass, 1 and 65537 do not.
            if (!(nums >> f.count) || f.count < 2 || f.count > 1 << 16) {
                error = where + "count needs a whole number of at least 2, and at most 65536";
                return false;
            }
            if (!find_entry(f, Entry::int_, "")) {
                error = where + name + " binds no int for count to send";
                return false;
            }
        } else if (key == "bang" || key == "int" || key == "float" || key == "msg") {
            const Entry::Kind kind = key == "bang"    ? Entry::bang
                                     : key == "int"   ? Entry::int_
                                     : key == "float" ? Entry::float_
                                                      : Entry::message;
            // A bang has no argument to show, so whatever stood before the bar is replaced by the
            // plain word.
            if (kind == Entry::bang) example = "bang";
            const std::string selector = kind == Entry::message ? first_word(example) : "";
            Entry* e = find_entry(f, kind, selector);
            if (!e || example.empty()) {
                error = where + name + " binds no " +
                        (kind == Entry::message ? "message \"" + selector + "\"" : key);
                return false;
            }
            std::size_t index = static_cast<std::size_t>(e - f.entries.data());
            // The first line for a binding fills its entry, and later ones are further examples.
            // With "msg om 1 | on" and then "msg om 0 | off", the first goes into the entry and
            // the second into `extra`.
            if (described[index]) {
                extra.push_back({kind, selector, e->code, example, about});
            } else {
                described[index] = true;
                e->example = example;
                e->about = about;
            }
        } else {
            bool known = false;
            if (!read_tool_key(*cls, key, rest, where, f, error, known)) return false;
            if (!known) {
                error = where + "unknown key \"" + key + "\"";
                return false;
            }
        }
    }
    // A binding without a line is an error, so a message added to the class cannot go
    // undocumented. The indices still agree here, as the further examples have not been inserted
    // yet.
    for (std::size_t k = 0; k < f.entries.size(); ++k) {
        if (described[k]) continue;
        const Entry& e = f.entries[k];
        error = facts_file + ": no line for " +
                (e.kind == Entry::message ? "message \"" + e.selector + "\"" : e.example) + ", which " +
                name + " binds";
        return false;
    }
    // Must come before the copy below, which uses each label's index for f.outlets.
    if (labels.size() != f.outlets.size()) {
        error = facts_file + ": " + std::to_string(labels.size()) + " outlet lines for the " +
                std::to_string(f.outlets.size()) + " outlets of " + name;
        return false;
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
        f.outlets[k].label = labels[k];
        f.outlets[k].ranged = ranges[k].ranged;
        f.outlets[k].lo = ranges[k].lo;
        f.outlets[k].hi = ranges[k].hi;
    }
    if (f.count && f.plot) {
        error = facts_file + ": count and plot do not go together";
        return false;
    }
    if (f.title.empty() || f.about.empty()) {
        error = facts_file + ": needs a title and an about line";
        return false;
    }
    // Done after the last line, so a slider may stand above the positions or defaults line that
    // gives its value.
    for (Slider& s : f.sliders) {
        for (std::size_t k = 0; k < f.positions.size(); ++k)
            if (f.positions[k].name == s.name) s.position = static_cast<int>(k);
        if (!default_of(f, s.name, s.value)) {
            error = facts_file + ": slider " + s.name + " has no default: positions or defaults gives it";
            return false;
        }
        if (s.position >= 0 && !bound(*cls, "set")) {
            error = facts_file + ": slider " + s.name + ": " + f.name + " binds no set";
            return false;
        }
        // The default may equal either bound; a value outside them would have no place on the
        // slider.
        if (!(s.lo <= s.value && s.value <= s.hi)) {
            error = facts_file + ": slider " + s.name + ": its default lies outside its range";
            return false;
        }
        s.text = short_text(s.value);
    }

    // Further examples follow the first one of their message.
    for (const Entry& e : extra)
        for (std::size_t k = f.entries.size(); k-- > 0;)
            if (f.entries[k].kind == e.kind && f.entries[k].selector == e.selector) {
                // The search runs from the back, so each example lands after the last one of its
                // message and file order is kept. The break is needed: going on would insert it
                // again after earlier matches.
                f.entries.insert(f.entries.begin() + static_cast<long>(k) + 1, e);
                break;
            }
    return true;
}

}  // namespace

// Builds a message script that visits the bindings in several states. With a float "0.5", the
// messages "a 1" and "set 1 2", om and reset, it gives: bang, bang, a 1, set 1 2, bang, om 1, a 1,
// 0.5, bang, reset, bang, om 0, a 1, bang.
std::vector<std::string> test_sequence(const Facts& f) {
    std::vector<std::string> seq{"bang", "bang"};
    bool om = false, reset = false;
    std::vector<std::string> values, numbers;
    std::vector<std::string> seen;
    for (const Entry& e : f.entries) {
        if (e.kind == Entry::int_ || e.kind == Entry::float_) numbers.push_back(e.example);
        if (e.kind != Entry::message) continue;
        bool first = true;
        // Only the first example of each message is used; further ones share its selector and are
        // skipped.
        for (const std::string& s : seen) first = first && s != e.selector;
        if (!first) continue;
        seen.push_back(e.selector);
        if (e.selector == "om") {
            om = true;
        } else if (e.selector == "reset") {
            reset = true;
        } else {
            seq.push_back(e.example);
            // List messages are sent once, in the opening part; those with other codes are also
            // kept for the repeats below.
            if (e.code != LIST) values.push_back(e.example);
        }
    }
    seq.push_back("bang");
    if (om) seq.push_back("om 1");
    seq.insert(seq.end(), values.begin(), values.end());
    seq.insert(seq.end(), numbers.begin(), numbers.end());
    seq.push_back("bang");
    // The reset comes after the value messages, so there are changes for it to undo, and the bang
    // after it shows the result.
    if (reset) {
        seq.push_back("reset");
        seq.push_back("bang");
    }
    // The values are sent once more with the output mode off, so the same messages are tried in
    // both modes.
    if (om) {
        seq.push_back("om 0");
        seq.insert(seq.end(), values.begin(), values.end());
        seq.push_back("bang");
    }
    return seq;
}

}  // namespace vt::classdata
