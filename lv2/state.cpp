/*
 * Turns a Saved into lines of text and reads such text back. state_text writes the lines in a
 * fixed order; read_state holds only the version line to the first place and the end line to the
 * last, and takes the others in any order. It parts each line with split, reads values with number
 * and stops at the first fault with a reason. What it has read by then stays in out, so a caller
 * goes by the result and not by what out holds.
 */
#include "state.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/number.h"

namespace vt::lv2 {
namespace {

constexpr std::string_view header = "vt.lv2 state ";

// The word at the start of a line and the rest after one space.
std::pair<std::string_view, std::string_view> split(std::string_view line) {
    // Only the first space parts the line, so "param r 99.96" gives "param" and "r 99.96", and a
    // message keeps the spaces inside it.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// A whole text as a finite number, as from_chars reads it.
template <class T>
bool number(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    // The whole text must be used up: "1.5x" stops at the x and is refused. from_chars also reads
    // "inf" and "nan", which isfinite turns away.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

}  // namespace

std::string state_text(const Saved& s) {
    std::string t = std::string(header) + std::to_string(state_version) + "\nclass " + s.cls + "\n";
    for (const std::string& m : s.messages) t += "message " + m + "\n";
    for (const auto& [name, v] : s.params) t += "param " + name + " " + host::float_text(v) + "\n";
    // An empty orbit gets no line at all, since read_state refuses an orbit line without
    // coordinates.
    if (!s.orbit.empty()) {
        t += "orbit";
        for (double v : s.orbit) t += " " + host::number_text(v);
        t += "\n";
    }
    return t + "end\n";
}

bool read_state(std::string_view text, Saved& out, std::string& error) {
    // Cleared first because the checks for a second class or orbit line below take a filled field
    // to mean that one was already read.
    out = {};
    if (text.size() > max_state) {
        error = "it holds " + std::to_string(text.size()) + " bytes, more than " + std::to_string(max_state);
        return false;
    }
    bool ended = false;
    int number_of_line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t eol = text.find('\n', at);
        const bool last = eol == std::string_view::npos;
        if (last) eol = text.size();
        const std::string_view line = text.substr(at, eol - at);
        // After a final newline this equals the size and ends the loop, so "end" reads the same
        // with or without its newline.
        at = last ? text.size() : eol + 1;
        ++number_of_line;
        const auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(number_of_line) + " " + why;
            return false;
        };
        if (number_of_line == 1) {
            if (line.substr(0, header.size()) != header) {
                error = "it is not a vt state (it begins \"" + std::string(line.substr(0, 24)) + "\")";
                return false;
            }
            int version = 0;
            const std::string_view v = line.substr(header.size());
            // With nothing after the header from_chars stops where it began, which is also the
            // end, so the empty case needs its own test. A number too large for int leaves version
            // at 0 and fails the comparison below.
            if (std::from_chars(v.data(), v.data() + v.size(), version).ptr != v.data() + v.size() || v.empty())
                return bad("names no version");
            if (version != state_version) {
                error = "it is of version " + std::string(v) + ", and this plug-in reads version " +
                        std::to_string(state_version);
                return false;
            }
            continue;
        }
        if (ended) return bad("comes after the end line");
        if (!last && line.empty()) return bad("is empty");
        if (last && line.empty()) break;
        const auto [word, rest] = split(line);
        if (word == "end") {
            if (!rest.empty()) return bad("has more after end");
            ended = true;
        } else if (word == "class") {
            if (rest.empty() || !out.cls.empty()) return bad("gives the class twice or without a name");
            out.cls = rest;
        } else if (word == "message") {
            if (rest.empty()) return bad("is a message without its text");
            out.messages.emplace_back(rest);
        } else if (word == "param") {
            // The second split parts "r 99.96" into the name and its value. The value is read as a
            // float, so 1e99 is out of range and refused.
            const auto [name, value] = split(rest);
            float v;
            if (name.empty() || !number(value, v)) return bad("is not a parameter's name and a finite number");
            out.params.emplace_back(std::string(name), v);
        } else if (word == "orbit") {
            if (!out.orbit.empty()) return bad("gives the orbit twice");
            // Takes one coordinate per turn; two spaces in a row give an empty one, which number
            // refuses.
            for (std::string_view r = rest; !r.empty();) {
                const auto [first, more] = split(r);
                double v;
                if (!number(first, v)) return bad("has a coordinate that is not a finite number");
                out.orbit.push_back(v);
                r = more;
            }
            if (out.orbit.empty()) return bad("gives the orbit no coordinates");
        } else {
            return bad("begins with \"" + std::string(word.substr(0, 24)) + "\", which a state has not");
        }
    }
    // Tested before the end line, so that an empty text gets its own reason and not that of one
    // cut short.
    if (number_of_line == 0) {
        error = "it is empty";
        return false;
    }
    if (!ended) {
        error = "it stops before its end line: it was cut short";
        return false;
    }
    // The class is the one entry that must be there; messages, parameters and orbit may all be
    // missing.
    if (out.cls.empty()) {
        error = "it names no class";
        return false;
    }
    return true;
}

}  // namespace vt::lv2
