// Text to atoms, as a message box reads what is typed into it.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host.h"

namespace vt::host {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]?[0-9]+
bool looks_int(std::string_view t) {
    std::size_t k = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (k == t.size()) return false;
    for (; k < t.size(); ++k)
        if (!is_digit(t[k])) return false;
    return true;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?, with a point or an exponent.
bool looks_float(std::string_view t) {
    std::size_t k = 0, n = t.size();
    if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < n && is_digit(t[k])) ++k, ++digits;
    bool point = false, exponent = false;
    if (k < n && t[k] == '.') {
        point = true;
        ++k;
        while (k < n && is_digit(t[k])) ++k, ++digits;
    }
    if (digits == 0) return false;
    if (k < n && (t[k] == 'e' || t[k] == 'E')) {
        exponent = true;
        ++k;
        if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
        std::size_t e = 0;
        while (k < n && is_digit(t[k])) ++k, ++e;
        if (e == 0) return false;
    }
    return k == n && (point || exponent);
}

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && is_space(line[k])) ++k;
        std::size_t start = k;
        while (k < line.size() && !is_space(line[k])) ++k;
        if (k > start) out.push_back(line.substr(start, k - start));
    }
    return out;
}

// Shortest text that reads back to the same float.
std::string format_float(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

bool parse_atom(std::string_view t, Atom& out, std::string& error) {
    if (looks_int(t)) {
        std::string_view digits = t[0] == '+' ? t.substr(1) : t;
        std::int32_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
            error = std::string(t) + " is outside the 32-bit integer range";
            return false;
        }
        atom_set_int(&out, v);
        return true;
    }
    if (looks_float(t)) {
        std::string text(t);
        errno = 0;
        float v = std::strtof(text.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(v)) {
            error = text + " is outside the single-precision range";
            return false;
        }
        atom_set_float(&out, v);
        return true;
    }
    atom_set_symbol(&out, intern(t)->id);
    return true;
}

bool parse_atoms(std::string_view text, std::vector<Atom>& out, std::string& error) {
    out.clear();
    for (std::string_view t : tokens(text)) {
        Atom a;
        if (!parse_atom(t, a, error)) return false;
        out.push_back(a);
    }
    return true;
}

bool parse_line(std::string_view line, Message& m, std::string& error) {
    m.kind = Message::Kind::none;
    m.selector = nullptr;
    m.atoms.clear();
    std::vector<std::string_view> toks = tokens(line);
    if (toks.empty() || toks[0][0] == '#') return true;
    std::vector<Atom> atoms;
    atoms.reserve(toks.size());
    for (std::string_view t : toks) {
        Atom a;
        if (!parse_atom(t, a, error)) return false;
        atoms.push_back(a);
    }
    const Atom& first = atoms[0];
    short type = atom_type(&first);
    if (type == ATOM_SYMBOL) {
        Symbol* sel = symbol_by_id(atom_symbol(&first));
        m.kind = sel->name == "bang" ? Message::Kind::bang : Message::Kind::message;
        m.selector = sel;
        m.atoms.assign(atoms.begin() + 1, atoms.end());
    } else if (atoms.size() > 1) {
        m.kind = Message::Kind::list;
        m.atoms = std::move(atoms);
    } else if (type == ATOM_INT) {
        m.kind = Message::Kind::int_;
        m.i = atom_int(&first);
    } else {
        m.kind = Message::Kind::float_;
        m.f = atom_float(&first);
    }
    return true;
}

std::string atom_text(const Atom& a) {
    switch (atom_type(&a)) {
    case ATOM_INT: return std::to_string(atom_int(&a));
    case ATOM_FLOAT: {
        std::string s = format_float(atom_float(&a));
        // A float that prints like an int keeps a point, as typed.
        if (s.find_first_of(".en") == std::string::npos) s += '.';
        return s;
    }
    case ATOM_SYMBOL: {
        Symbol* s = symbol_by_id(atom_symbol(&a));
        return s ? s->name : "?";
    }
    default: return "?";
    }
}

std::string message_text(const Message& m) {
    std::string s;
    switch (m.kind) {
    case Message::Kind::none: return "";
    case Message::Kind::bang: s = "bang"; break;
    case Message::Kind::int_: s = std::to_string(m.i); break;
    case Message::Kind::float_: {
        Atom a;
        atom_set_float(&a, m.f);
        s = atom_text(a);
        break;
    }
    case Message::Kind::message: s = m.selector->name; break;
    case Message::Kind::list: break;
    }
    for (const Atom& a : m.atoms) {
        if (!s.empty()) s += ' ';
        s += atom_text(a);
    }
    return s;
}

}  // namespace vt::host
