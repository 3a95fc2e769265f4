// Text to atoms, as a message box reads what is typed into it.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"
#include "number.h"

namespace vt::host {

// The reason is a literal that starts with a verb, so the caller puts the subject in front;
// nullptr means the text may pass. The check matters because is_space() counts \r and \n as
// spaces: "1\n2" would otherwise parse as the list 1 2.
const char* not_one_line(std::string_view text) {
    if (text.find_first_of("\n\r") != std::string_view::npos)
        return "holds a line break: a message is one line, as in vt run";
    if (text.find('\0') != std::string_view::npos) return "holds a NUL: a message is one line of text, as in vt run";
    return nullptr;
}
namespace {

// A fixed set, whatever the locale; bytes above 127 count as part of a token.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]?[0-9]+
bool looks_int(std::string_view t) {
    std::size_t k = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // An empty token or a lone sign has no digits, so "-" ends up as a symbol.
    if (k == t.size()) return false;
    for (; k < t.size(); ++k)
        if (!is_digit(t[k])) return false;
    return true;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?, with a point or an exponent.
bool looks_float(std::string_view t) {
    std::size_t k = 0, n = t.size();
    if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
    // Counts the digits on both sides of the point together: "5." and ".5" pass, "." does not.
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
        // "1e" and "1e+" are not numbers; they become symbols.
        if (e == 0) return false;
    }
    // Trailing characters refuse the token ("1.5x"), and bare digits are left to looks_int(),
    // while "1e3" is a float.
    return k == n && (point || exponent);
}

// The next white-space separated token from k on; empty at the end.
std::string_view next_token(std::string_view line, std::size_t& k) {
    // Leaves k just behind the token, ready for the next call. The result is a view into the line,
    // so the line must outlive it.
    const std::size_t n = line.size();
    while (k < n && is_space(line[k])) ++k;
    const std::size_t start = k;
    while (k < n && !is_space(line[k])) ++k;
    return line.substr(start, k - start);
}

// Tries int, then float; what is neither is a symbol, so "nan", "inf" and "0x10" are symbols. Only
// a number out of range fails: it is refused rather than turned into another type. Callers run
// begin_transients() once per text, before its first token.
bool read_atom(std::string_view t, Atom& out, std::string& error) {
    if (looks_int(t)) {
        // std::from_chars takes a minus sign but no plus, so "+5" goes in as "5".
        std::string_view digits = t[0] == '+' ? t.substr(1) : t;
        std::int32_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
            error = clipped(t) + " is outside the 32-bit integer range";
            return false;
        }
        atom_set_int(&out, v);
        return true;
    }
    if (looks_float(t)) {
        // strtof wants a terminated string: short tokens go through the stack.
        char small[64];
        std::string big;
        const char* text = small;
        // 63 characters and the NUL fill the buffer; a token of 64 or more goes through the heap.
        if (t.size() < sizeof small) {
            std::memcpy(small, t.data(), t.size());
            small[t.size()] = 0;
        } else {
            big.assign(t);
            text = big.c_str();
        }
        // strtof sets errno but never clears it. ERANGE can also mean a result too small, which is
        // accepted as it comes; only an overflow such as "1e39" is refused.
        errno = 0;
        float v = std::strtof(text, nullptr);
        if (errno == ERANGE && std::isinf(v)) {
            error = clipped(t) + " is outside the single-precision range";
            return false;
        }
        atom_set_float(&out, v);
        return true;
    }
    atom_set_symbol(&out, transient(t)->id);
    return true;
}

}  // namespace

// The limit is on the input's bytes, not the result's: 40 bytes come back whole, 41 come back as
// 43 with the dots.
std::string clipped(std::string_view t) {
    constexpr std::size_t most = 40;
    return t.size() <= most ? std::string(t) : std::string(t.substr(0, most)) + "...";
}

// Takes the whole text as one token without splitting it: "a b" gives a single symbol with a space
// in it.
bool parse_atom(std::string_view t, Atom& out, std::string& error) {
    begin_transients();
    return read_atom(t, out, error);
}

bool parse_atoms(std::string_view text, std::vector<Atom>& out, std::string& error) {
    begin_transients();
    out.clear();
    std::size_t k = 0;
    for (std::string_view t = next_token(text, k); !t.empty(); t = next_token(text, k)) {
        Atom a;
        // On failure out keeps the atoms before the bad token, so callers must check the result
        // first.
        if (!read_atom(t, a, error)) return false;
        out.push_back(a);
    }
    return true;
}

// One pass over the line, the atoms straight into the message's own vector:
// a line of known selectors and numbers allocates nothing once the vector
// has grown to its size.
bool parse_line(std::string_view line, Message& m, std::string& error) {
    // Interned once, so that the test for bang below compares pointers, not text.
    static Symbol* const bang = intern("bang");
    begin_transients();
    // Reset before reading, as an empty line or a comment returns true with kind none. m.i and m.f
    // keep their old values; kind tells which one holds.
    m.kind = Message::Kind::none;
    m.selector = nullptr;
    m.atoms.clear();
    std::size_t k = 0;
    const std::string_view head = next_token(line, k);
    // Only a # that starts the line's first token makes a comment; in "foo #1" the second token is
    // a symbol.
    if (head.empty() || head[0] == '#') return true;
    Atom first;
    if (!read_atom(head, first, error)) return false;
    const short type = atom_type(&first);
    // A leading symbol becomes the selector and stays out of the atoms: "freq 3" has one atom, "3
    // 4" has two.
    if (type != ATOM_SYMBOL) m.atoms.push_back(first);
    for (std::string_view t = next_token(line, k); !t.empty(); t = next_token(line, k)) {
        Atom a;
        if (!read_atom(t, a, error)) return false;
        m.atoms.push_back(a);
    }
    if (type == ATOM_SYMBOL) {
        Symbol* sel = symbol_by_id(atom_symbol(&first));
        // "bang 1" is still of kind bang, and keeps its atom.
        m.kind = sel == bang ? Message::Kind::bang : Message::Kind::message;
        m.selector = sel;
    } else if (m.atoms.size() > 1) {
        m.kind = Message::Kind::list;
    } else {
        // A lone number lives in m.i or m.f only; left in the atoms too, message_text() would
        // write it twice.
        m.atoms.clear();
        if (type == ATOM_INT) {
            m.kind = Message::Kind::int_;
            m.i = atom_int(&first);
        } else {
            m.kind = Message::Kind::float_;
            m.f = atom_float(&first);
        }
    }
    return true;
}

std::string atom_text(const Atom& a) {
    switch (atom_type(&a)) {
    case ATOM_INT: return std::to_string(atom_int(&a));
    case ATOM_FLOAT: {
        // 2 becomes "2.", which read_atom() takes for a float again. The e and n searched for
        // below leave 1e+20, nan and inf as they are.
        std::string s = float_text(atom_float(&a));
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
        // Goes through an atom so that a lone float gets the same point as one in a list.
        Atom a;
        atom_set_float(&a, m.f);
        s = atom_text(a);
        break;
    }
    case Message::Kind::message: s = m.selector->name; break;
    case Message::Kind::list: break;
    }
    for (const Atom& a : m.atoms) {
        // A list has no head, so its first atom gets no space in front.
        if (!s.empty()) s += ' ';
        s += atom_text(a);
    }
    return s;
}

}  // namespace vt::host
