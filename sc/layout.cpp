/*
 * Works out from the facts of one class what its class file, help and table row must agree on: the
 * UGen's name, its output labels, its parameter inputs and its unit commands. layout_of goes once
 * through the message entries, and their order becomes the order of the inputs. A number message
 * with a known default becomes an input, except om, and the other messages become commands. Both
 * kinds take their names from sclang_name, whose empty result means failure, with the reason in
 * error.
 */
#include "layout.h"

#include <algorithm>
#include <cctype>

#include "host/call.h"

namespace vt::sc {
namespace {

using classdata::Entry;

// Words sclang reserves or reads as literals, which no input may be named.
bool reserved(const std::string& s) {
    static const char* const words[] = {
        "var",        "arg",        "classvar",           "const",           "this", "super", "thisProcess",
        "thisThread", "thisMethod", "thisFunction",       "thisFunctionDef", "nil",  "true",  "false",
        "inf",        "pi",         "currentEnvironment", "topEnvironment"};
    return std::find(std::begin(words), std::end(words), s) != std::end(words);
}

// An sclang name for a selector: a prime becomes "Prime" (y' is yPrime).
std::string sclang_name(const std::string& selector, std::string& error) {
    std::string out;
    for (char c : selector) {
        if (c == '\'')
            out += "Prime";
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            out += c;
        else {
            error = "\"" + selector + "\" has a character an sclang name cannot take";
            return "";
        }
    }
    // This tests the converted name, so a leading prime, which turns into "Prime", fails here, as
    // do a leading digit or underscore.
    if (out.empty() || !std::islower(static_cast<unsigned char>(out[0]))) {
        error = "\"" + selector + "\" does not begin with a small letter, as an sclang name must";
        return "";
    }
    if (reserved(out)) {
        error = "\"" + selector + "\" is a word sclang reserves";
        return "";
    }
    return out;
}

// What follows the selector in an example: "set 1 1 20" gives "1 1 20".
std::string arguments_of(const std::string& example) {
    const std::size_t space = example.find(' ');
    return space == std::string::npos ? "" : example.substr(space + 1);
}

}  // namespace

std::string ugen_name(const std::string& cls) {
    std::string rest = cls.rfind("vt-", 0) == 0 ? cls.substr(3) : cls;
    std::string out = "Vt";
    // True when the next character begins a word: vt-ab-c gives VtAbC, with hyphens and dots
    // dropped.
    bool start = true;
    for (char c : rest) {
        if (c == '-' || c == '.') {
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return out;
}

bool layout_of(const classdata::Facts& f, Layout& out, std::string& error) {
    out = {};
    out.cls = f.name;
    out.name = ugen_name(f.name);
    for (const classdata::OutletFact& o : f.outlets) out.outputs.push_back(o.label);
    std::vector<std::string> taken = {"freq", "interp", "reset", "args", "mul", "add"};
    for (const Entry& e : f.entries) {
        if (e.kind != Entry::message) continue;
        double value;
        if (call::is_number_code(e.code) && e.selector != "om" && classdata::default_of(f, e.selector, value)) {
            // Entries in a row for one selector make one input, described by the first. A repeat
            // that comes after another parameter is not skipped and fails the name test below.
            if (!out.params.empty() && out.params.back().selector == e.selector) continue;
            const std::string name = sclang_name(e.selector, error);
            if (name.empty()) return false;
            // Converted names are compared, so y' and yPrime clash although their selectors
            // differ.
            if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
                error = f.name + ": the parameter " + e.selector + " takes the name of another input";
                return false;
            }
            taken.push_back(name);
            out.params.push_back({e.selector, name, value, classdata::is_int_code(e.code), e.about});
            continue;
        }
        auto same = std::find_if(out.commands.begin(), out.commands.end(),
                                 [&](const Command& c) { return c.selector == e.selector; });
        // A selector with several forms stays one command. The first entry keeps its form and
        // example, and later ones only add to the description.
        if (same != out.commands.end()) {
            same->about += "; " + e.example + ": " + e.about;
            continue;
        }
        const std::string name = sclang_name(e.selector, error);
        if (name.empty()) return false;
        out.commands.push_back(
            {e.selector, name + "Cmd", classdata::argument_form(f, e), e.about, arguments_of(e.example)});
    }
    return true;
}

}  // namespace vt::sc
