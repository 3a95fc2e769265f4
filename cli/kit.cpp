// The command kit: one voice, typed readers, the option parser and its help,
// and the options of an instance.
#include "kit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "classdata/classdata.h"
#include "explore/lyapunov.h"
#include "output.h"

namespace vt::cli {

// ---- one voice ------------------------------------------------------------------

namespace {
// The prefix of each line printed by say(), one for the whole process. It stays "vt" until
// set_voice() names a command.
std::string the_voice = "vt";

// Tests ASCII digits only, independent of the locale, and is defined for negative char values, for
// which std::isdigit is not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which bytes above 127 can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)? from k; the end, or npos.
std::size_t decimal_end(std::string_view t, std::size_t k) {
    // Digits on both sides of the point share one count, so "5." and ".5" are numbers while "."
    // alone is not.
    const std::size_t n = t.size();
    std::size_t digits = 0;
    while (k < n && is_digit(t[k])) ++k, ++digits;
    if (k < n && t[k] == '.') {
        ++k;
        while (k < n && is_digit(t[k])) ++k, ++digits;
    }
    if (digits == 0) return std::string_view::npos;
    // An exponent without digits spoils the whole number: "1e" and "1e+" give npos, not the
    // position of the e.
    if (k < n && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
        std::size_t e = 0;
        while (k < n && is_digit(t[k])) ++k, ++e;
        if (e == 0) return std::string_view::npos;
    }
    // Text may follow the number: "12x" gives 2. Callers compare the result with the size to see
    // whether the whole word was a number; npos can never match it.
    return k;
}

// The index after an optional sign. An empty text gives 0, so the result is a valid start for
// decimal_end() and substr().
std::size_t signed_start(std::string_view t) { return !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0; }

// Expects the sign to be removed already. Case does not matter, so "Inf" and "NAN" count too.
bool is_special(std::string_view body) {
    const std::string b = lower(body);
    return b == "inf" || b == "infinity" || b == "nan";
}

std::string joined(std::span<const std::string> words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// A value as the error line shows it: quoted when it holds a space.
std::string shown(std::string_view value) {
    // An empty value is shown as nothing at all, without quotes.
    return value.find(' ') == std::string_view::npos ? std::string(value) : "'" + std::string(value) + "'";
}
}  // namespace

const std::string& voice() { return the_voice; }
void set_voice(std::string_view command) {
    // For the command run this makes messages begin with "vt run: ".
    the_voice = command.empty() ? "vt" : "vt " + std::string(command);
}

// Does not return: the Stop carries the status and the message up the stack. Its third field, the
// usage line, stays empty here and is filled by usage_error().
void fail(int status, std::string message) { throw Stop{status, std::move(message), {}}; }

void say(std::string_view message) { out::error_line(voice() + ": " + std::string(message)); }

void refuse(std::string_view option, std::string_view value, const Refusal& r) {
    // For an option --n that takes 1 to 10, the value 12 gives "--n 12: too large (--n needs a
    // whole number from 1 to 10)". A refusal with an empty needs drops the bracket. Like fail(),
    // this does not return.
    std::string m = std::string(option) + " " + shown(value) + ": " + r.wrong;
    if (!r.needs.empty()) m += " (" + std::string(option) + " needs " + r.needs + ")";
    fail(USAGE, m);
}

// ---- readers ------------------------------------------------------------------------

bool is_number(std::string_view w) {
    // For "-1e3" the start is 1 and decimal_end() gives 4, the size, so it is a number. "-inf"
    // fails that test and passes the second one. An empty word fails both.
    const std::size_t k = signed_start(w);
    return decimal_end(w, k) == w.size() || is_special(w.substr(k));
}

bool is_option(std::string_view w) {
    // "-" alone, "-5" and "-.5" are not options. "-inf" begins with a letter and is kept out only
    // by the is_number() test. The bare "--" does count as an option here, so parse() tests for it
    // separately.
    return w.size() > 1 && w[0] == '-' && (w[1] == '-' || std::isalpha(static_cast<unsigned char>(w[1]))) &&
           !is_number(w);
}

std::string Count::needs() const {
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Works on the digits and a power of ten instead of a double, so that large values keep every
// digit. Forms such as "1e3" and "2.50e1" are accepted when they stand for a whole number. On
// failure out is left alone and r says why.
bool Count::read(std::string_view t, long long& out, Refusal& r) const {
    r = {"", needs()};
    const std::size_t start = signed_start(t);
    const bool negative = start == 1 && t[0] == '-';
    // decimal_end() gives npos for a malformed number and an earlier position when text follows
    // it. "inf" also lands here, and since is_number() takes it, the reason is "not a whole
    // number".
    if (decimal_end(t, start) != t.size()) {
        r.wrong = is_number(t) ? "not a whole number" : "not a number";
        return false;
    }
    // The digits and the power of ten they stand for, exactly.
    std::string digits;
    // The value is digits times ten to the power shift. For "1.50e2" the digits are "150", the two
    // after the point bring shift to -2, and the exponent brings it back to 0, which makes 150.
    long long shift = 0;
    bool fraction = false;
    std::size_t k = start;
    for (; k < t.size() && (is_digit(t[k]) || t[k] == '.'); ++k) {
        if (t[k] == '.') {
            fraction = true;
            continue;
        }
        digits += t[k];
        if (fraction) --shift;
    }
    if (k < t.size()) {  // the exponent
        // Here k stands on the e. decimal_end() has already made sure that at least one digit
        // follows, after an optional sign, so reading t[k] stays inside the text.
        ++k;
        const bool down = t[k] == '-';
        if (t[k] == '+' || t[k] == '-') ++k;
        long long e = 0;
        // The cap keeps a very long exponent from overflowing e. It still leaves the exponent far
        // beyond what a 64-bit value can hold.
        for (; k < t.size(); ++k) e = std::min(e * 10 + (t[k] - '0'), 100000LL);
        shift += down ? -e : e;
    }
    // For a text of zeros the search gives npos, which the minimum turns into the full size. The
    // digits then become empty, and empty stands for zero from here on.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (shift < 0 && !digits.empty() && digits.back() == '0') digits.pop_back(), ++shift;
    // Zero times any power of ten is zero: without this, "0e-5" would be refused as a fraction and
    // "0e99" as too large.
    if (digits.empty()) shift = 0;
    // Trailing zeros have been traded against the negative power, so what remains is a true
    // fraction. "2.0" has become "2" with shift 0 and passes; "2.5" stays "25" with shift -1 and
    // is refused.
    if (shift < 0) {
        r.wrong = "not a whole number";
        return false;
    }
    unsigned long long v = 0;
    // INT64_MAX has 19 digits, so a longer number cannot fit. Deciding this first also keeps the
    // loop below to 19 rounds, whatever the exponent.
    bool huge = static_cast<long long>(digits.size()) + shift > 19;
    for (std::size_t j = 0; !huge && j < digits.size() + static_cast<std::size_t>(shift); ++j) {
        // Past the written digits the loop appends the zeros that shift stands for: "12e2" runs
        // four rounds with 1, 2, 0 and 0.
        const unsigned d = j < digits.size() ? static_cast<unsigned>(digits[j] - '0') : 0;
        // The quotient is the largest v for which v * 10 + d still fits in 64 unsigned bits.
        if (v > (~0ull - d) / 10) huge = true;
        v = v * 10 + d;
    }
    // The limit applies to the magnitude before the sign, so the most negative long long is
    // refused too, and the negation below cannot overflow.
    huge = huge || v > static_cast<unsigned long long>(INT64_MAX);
    // Where no negative value is allowed, the sign is the better reason to give than the size.
    // "-0" passes as 0. When the loop was skipped v is still 0, and the next test chooses the
    // words.
    if (negative && v != 0 && lo >= 0) {
        r.wrong = "not a count";
        return false;
    }
    if (huge) {
        r.wrong = negative ? "too small" : "too large";
        return false;
    }
    const long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (value < lo || value > hi) {
        r.wrong = value < lo ? "too small" : "too large";
        return false;
    }
    out = value;
    return true;
}

std::string Real::needs() const { return finite ? "a finite number" : "a number, or inf or nan"; }

// Unlike Count this goes through a double, so the text is rounded to the nearest one. On failure
// out keeps its old value.
bool Real::read(std::string_view t, double& out, Refusal& r) const {
    r = {"", needs()};
    if (!is_number(t)) {
        r.wrong = "not a number";
        return false;
    }
    // std::from_chars accepts a leading minus but not a plus. Reading t[0] is in order because
    // is_number() has refused the empty text.
    const std::string_view body = t[0] == '+' ? t.substr(1) : t;
    double v = 0;
    // std::from_chars ignores the locale, so the decimal point is always a dot, and it reads inf
    // and nan in either case.
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // A number too large for a double, such as 1e999, is reported apart from text that is not a
    // number.
    if (ec == std::errc::result_out_of_range) {
        r.wrong = "beyond the range of a double";
        return false;
    }
    if (ec != std::errc() || end != body.data() + body.size()) {
        r.wrong = "not a number";
        return false;
    }
    if (finite && !std::isfinite(v)) {
        r.wrong = "not a finite number";
        return false;
    }
    out = v;
    return true;
}

std::string Range::needs() const {
    // The limit is mentioned only when it is narrower than the range of a double itself.
    return "FROM TO, FROM and TO numbers with FROM < TO, both finite and TO - FROM too" +
           (most < DBL_MAX
                ? ", each from -" + host::number_text(most) + " to " + host::number_text(most)
                : std::string());
}

// Both ends are read into locals, and lo and hi are set together at the end, so a refused range
// leaves the caller's values as they were.
bool Range::read(std::string_view from, std::string_view to, double& lo, double& hi, Refusal& r) const {
    const Real finite{};
    double a = 0, b = 0;
    Refusal part;
    // Each text is paired with the variable it fills. The limit is tested only after a successful
    // read, and in that case part.wrong is empty, which is how the message below tells the two
    // failures apart.
    for (auto [text, v] : {std::pair{from, &a}, std::pair{to, &b}})
        if (!finite.read(text, *v, part) || std::fabs(*v) > most) {
            r = {std::string(text) + " is " +
                     (part.wrong.empty() ? "past ±" + host::number_text(most) : part.wrong),
                 needs()};
            return false;
        }
    // Equal ends are refused as well, so a range always has some width.
    if (!(a < b)) {
        r = {"FROM is not below TO", needs()};
        return false;
    }
    // Two finite ends can still be too far apart: from -1e308 to 1e308 the difference is 2e308,
    // which becomes infinite.
    if (!std::isfinite(b - a)) {
        r = {"TO - FROM is beyond the range of a double", needs()};
        return false;
    }
    lo = a;
    hi = b;
    return true;
}

bool Size::read(std::string_view t, int& width, int& height, Refusal& r) const {
    const std::string rule = "WxH, each from 1 to " + std::to_string(max);
    // The split is at the first x. In "640x480x2" the height is then "480x2", which Count refuses
    // as not a number.
    const std::size_t x = t.find('x');
    if (x == std::string_view::npos) {
        r = {"not WxH", rule};
        return false;
    }
    // Count reads each side, so its number forms hold here: "1e3x500" is 1000 by 500.
    const Count side{1, max};
    long long w = 0, h = 0;
    Refusal part;
    if (!side.read(t.substr(0, x), w, part)) {
        r = {"the width " + std::string(t.substr(0, x)) + " is " + part.wrong, rule};
        return false;
    }
    if (!side.read(t.substr(x + 1), h, part)) {
        r = {"the height " + std::string(t.substr(x + 1)) + " is " + part.wrong, rule};
        return false;
    }
    // Only reached when both sides are good, so a bad height does not leave a new width behind.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool OutletList::read(std::string_view t, std::vector<int>& out, Refusal& r) const {
    // A negative count of outlets means that the class is not known, and only the general limit
    // applies. With 0 outlets the bound is held at 0 to keep the range in order, and the separate
    // test in the loop then refuses even outlet 0.
    const Count outlet{0, outlets >= 0 ? std::max(outlets - 1, 0) : limits::outlets};
    const std::string which = outlets > 0 ? cls + ", which has outlets 0 to " + std::to_string(outlets - 1)
                                          : cls + ", which has none";
    // Filled apart from out, which is replaced as a whole on success, so an earlier list is
    // dropped rather than extended.
    std::vector<int> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = t.find(',', start);
        // With no comma left, npos as the length takes the rest of the text. "1,,2" and "0," both
        // yield an empty item, which is refused.
        const std::string_view item =
            t.substr(start, comma == std::string_view::npos ? comma : comma - start);
        long long v = 0;
        Refusal part;
        if (!outlet.read(item, v, part) || (outlets == 0)) {
            if (outlets >= 0)
                r = {(item.empty() ? std::string("an empty item") : std::string(item)) +
                         " is not an outlet of " + which,
                     ""};
            else
                r = {item.empty() ? "an empty item" : std::string(item) + " is not an outlet number",
                     "outlet numbers from 0, comma-separated"};
            return false;
        }
        // Order and repeats are kept: "2,0,2" gives 2, 0, 2.
        list.push_back(static_cast<int>(v));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    out = std::move(list);
    return true;
}

// ---- values ---------------------------------------------------------------------------

Value flag(bool& to) {
    // The assignment is also the result, so the reader reports success. This reader, like those
    // below, holds a reference to its target, which must therefore outlive the parsing.
    return {"", 0, false, [&to](std::span<const std::string>, Refusal&) { return to = true; }};
}

Value count(long long& to, long long lo, long long hi, std::string placeholder) {
    // The bounds are copied into the reader, while the target is held by reference.
    return {
        std::move(placeholder), 1, false,
        [&to, c = Count{lo, hi}](std::span<const std::string> w, Refusal& r) { return c.read(w[0], to, r); }};
}

Value count(int& to, int lo, int hi, std::string placeholder) {
    return {std::move(placeholder), 1, false,
            [&to, c = Count{lo, hi}](std::span<const std::string> w, Refusal& r) {
                // Read as a long long first. The bounds are ints, so a value that passes them
                // survives the cast unchanged.
                long long v = 0;
                if (!c.read(w[0], v, r)) return false;
                to = static_cast<int>(v);
                return true;
            }};
}

Value real(double& to, Real kind, std::string placeholder) {
    return {std::move(placeholder), 1, false,
            [&to, kind](std::span<const std::string> w, Refusal& r) { return kind.read(w[0], to, r); }};
}

Value text(std::string& to, std::string placeholder) {
    return {std::move(placeholder), 1, false, [&to](std::span<const std::string> w, Refusal&) {
                // An option given twice overwrites its first value; texts() below appends instead.
                to = w[0];
                return true;
            }};
}

Value texts(std::vector<std::string>& to, std::string placeholder) {
    return {std::move(placeholder), 1, false, [&to](std::span<const std::string> w, Refusal&) {
                to.push_back(w[0]);
                return true;
            }};
}

Value choice(std::string& to, std::vector<std::string> names) {
    // For the names a, b and c the placeholder is "a|b|c" and the rule "a, b or c".
    std::string placeholder, rule;
    for (std::size_t k = 0; k < names.size(); ++k) {
        placeholder += (k ? "|" : "") + names[k];
        rule += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    }
    // The names and the rule are captured by copy, because the reader is called long after this
    // function has returned.
    return {placeholder, 1, false, [&to, names, rule](std::span<const std::string> w, Refusal& r) {
                if (std::find(names.begin(), names.end(), w[0]) == names.end()) {
                    r = {"not one of them", rule};
                    return false;
                }
                to = w[0];
                return true;
            }};
}

Value size(int& width, int& height) {
    return {"WxH", 1, false, [&width, &height](std::span<const std::string> w, Refusal& r) {
                return Size{}.read(w[0], width, height, r);
            }};
}

Value outlets(std::vector<int>& to, std::string placeholder) {
    return {std::move(placeholder), 1, false,
            [&to](std::span<const std::string> w, Refusal& r) { return OutletList{}.read(w[0], to, r); }};
}

Value optional(std::string placeholder,
               std::function<bool(std::span<const std::string> words, Refusal& r)> read) {
    // parse() calls this reader with one word or with none, so it must look at the size of the
    // span before it reads the first word.
    return {std::move(placeholder), 1, true, std::move(read)};
}

Value words(std::string placeholder, int arity,
            std::function<bool(std::span<const std::string> words, Refusal& r)> read) {
    // After a successful match parse() hands over exactly arity words, so the reader may index
    // them without a check.
    return {std::move(placeholder), arity, false, std::move(read)};
}

// ---- the parser -------------------------------------------------------------------------

namespace {

constexpr std::size_t columns = 80;
// Where the help texts begin. entry() moves a text to the next line when the names on the left
// reach too far.
constexpr std::size_t help_column = 24;

// The text in lines of at most `columns`, the first after `first`, the rest after `indent` spaces.
std::string wrapped(const std::string& text, const std::string& first, std::size_t indent) {
    // Blanks in the text collapse to one, while a newline in it forces a new line. The first line
    // may carry names already, which count towards the width.
    std::string out, line = first;
    bool fresh = true;  // nothing of the text on this line yet
    std::size_t k = 0;
    while (k < text.size()) {
        if (text[k] == '\n') {
            out += line + "\n";
            line = std::string(indent, ' ');
            fresh = true;
            ++k;
            continue;
        }
        if (text[k] == ' ') {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const std::string word = text.substr(k, end - k);
        // A word too long for any line is placed whole on a line of its own: with fresh set, the
        // break is not taken again.
        if (!fresh && line.size() + 1 + word.size() > columns) {
            out += line + "\n";
            line = std::string(indent, ' ');
            fresh = true;
        }
        line += (fresh ? "" : " ") + word;
        fresh = false;
        k = end;
    }
    // The result ends in a newline even for an empty text, which gives just the first prefix.
    return out + line + "\n";
}

// One entry of the help: the names on the left, the help beside them (or
// below, when the names run past the help's column).
std::string entry(const std::string& left, const std::string& help) {
    std::string head = "  " + left;
    // The 2 keeps a gap before the help. With its own two leading spaces, the left part may have
    // up to 20 characters before the help moves below it.
    if (head.size() + 2 > help_column)
        return head + "\n" + wrapped(help, std::string(help_column, ' '), help_column);
    head.resize(help_column, ' ');
    return wrapped(help, head, help_column);
}

}  // namespace

Parser::Parser(const Call& call, std::string usage, std::string about)
    : call_(call), usage_(std::move(usage)), about_(std::move(about)) {
    // These two options belong to every command, and help() prints their group last. Options added
    // later fall under "Options" until group() is called.
    group_ = "General";
    // The reader refers to the member path_, as the next one does to help_, so a Parser has to
    // stay where it was built.
    option("--path", texts(path_, "DIR"),
           "a directory to search for plug-ins first (one per --path; repeatable)");
    // parse() recognises this entry by its last name and sets help_ itself. The entry is here so
    // that both names are found and listed.
    options_.push_back({{"-h", "--help"}, flag(help_), "print this help and exit", "General", false});
    group_ = "Options";
}

void Parser::group(std::string heading) { group_ = std::move(heading); }

void Parser::option(const std::string& names, Value value, std::string help, bool required) {
    // The names come comma-separated, as in "-m,--message". The last one matters: parse() shows it
    // when a required option is absent.
    Opt o{{}, std::move(value), std::move(help), group_, required};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = names.find(',', start);
        o.names.push_back(names.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    options_.push_back(std::move(o));
}

void Parser::argument(std::string name, std::string& to, std::string help, bool required) {
    // Exactly one of the two pointers is set, and parse() tells a single argument from a list by
    // it. Arguments are filled in the order they are declared.
    args_.push_back({std::move(name), std::move(help), group_, &to, nullptr, required});
}

void Parser::arguments(std::string name, std::vector<std::string>& to, std::string help, bool required) {
    // A list takes all remaining words, so it has to be declared after the single arguments.
    args_.push_back({std::move(name), std::move(help), group_, nullptr, &to, required});
}

bool Parser::names_class(const std::string& word) const {
    // The word becomes part of a file name below, so it must have the form of a class name first.
    if (!host::valid_class_name(word)) return false;
    // Looks for the file without loading the class. During parse(), path() holds only the --path
    // directories read so far, so a --path further on in the line is not considered.
    for (const std::string& dir : path()) {
        struct stat st;
        if (stat((dir + "/" + word + ".so").c_str(), &st) == 0) return true;
    }
    return false;
}

Parser::Opt* Parser::find(std::string_view name) {
    // The pointer leads into options_, so a later call of option() may invalidate it.
    for (Opt& o : options_)
        if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
    return nullptr;
}

// The cast is sound because the other overload changes nothing; it only returns a pointer that is
// not const.
const Parser::Opt* Parser::find(std::string_view name) const { return const_cast<Parser*>(this)->find(name); }

bool Parser::given(std::string_view name) const {
    // False also for a name that was never declared.
    const Opt* o = find(name);
    return o && o->given > 0;
}

host::SearchPath Parser::path() const {
    std::vector<std::string> dirs = call_.path;
    // Directories from the call itself come before those given to this command's own --path.
    dirs.insert(dirs.end(), path_.begin(), path_.end());
    return search_path(dirs);
}

std::string Parser::usage() const { return "vt " + call_.name + (usage_.empty() ? "" : " " + usage_); }

void Parser::usage_error(std::string message) const {
    // Differs from fail() in carrying the usage line as well, for errors in the form of the
    // command line rather than in a value.
    throw Stop{USAGE, std::move(message), "Usage: " + usage()};
}

std::string Parser::nearest(std::string_view word) const {
    std::vector<std::string> names;
    for (const Opt& o : options_) names.insert(names.end(), o.names.begin(), o.names.end());
    // Drops "=value", so that "--presett=a" is compared by its name alone.
    const std::string name(word.substr(0, word.find('=')));
    // The dashes count: "-x" and "--a" are too short to give a useful guess.
    if (name.size() <= 3) return "";
    std::string hint;
    // The qualifier is needed because this member function hides the free function of the same
    // name.
    for (const std::string& n : cli::nearest(name, names)) hint += (hint.empty() ? "" : " or ") + n;
    return hint.empty() ? "" : "; did you mean " + hint + "?";
}

void Parser::take(Opt& o, std::string_view name, std::span<const std::string> values) {
    Refusal r;
    // Both failure paths below throw, so an option counts as given only after its value has been
    // accepted. Options of several words, or of none, need their own message because refuse()
    // shows a single value.
    if (!o.value.read(values, r)) {
        if (values.size() == 1) refuse(name, values[0], r);
        fail(USAGE, std::string(name) + " " + joined(values) + ": " + r.wrong +
                        (r.needs.empty() ? "" : " (" + std::string(name) + " needs " + r.needs + ")"));
    }
    ++o.given;
}

void Parser::parse() {
    // Works in stages: options are read and other words set aside, then help is answered, then
    // arguments are filled, and last the required options are checked. Readers run during the
    // first stage, so targets may already be changed when a later error is thrown.
    const std::vector<std::string>& w = call_.words;
    std::vector<std::string> positional;
    std::size_t k = 0;
    for (; k < w.size(); ++k) {
        const std::string& word = w[k];
        // Tested before is_option(), which would take "--" for an option.
        if (word == "--") {
            positional.insert(positional.end(), w.begin() + static_cast<long>(k) + 1, w.end());
            break;
        }
        // Negative numbers such as -1.5 come here too and become arguments without needing "--".
        if (!is_option(word)) {
            positional.push_back(word);
            continue;
        }
        // Only long options are split at "=". "-m=hi" is looked up whole and reported as unknown.
        const std::size_t eq = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, eq);
        Opt* o = find(name);
        if (!o)
            usage_error("unknown option " + name + nearest(word) +
                        (positional.empty() ? "" : " (an argument that begins with - goes after --)"));
        // Handled before the check on order, so --help also works after the class name. The scan
        // goes on, so an unknown option or a bad value elsewhere in the line is still an error.
        if (o->names.back() == "--help") {
            help_ = true;
            continue;
        }
        if (!positional.empty())
            usage_error("the option " + name + " comes after " + positional.front() +
                        ": options go before it (and -- before arguments that begin with -)");
        const int arity = o->value.arity;
        if (eq != std::string::npos) {
            // An option with an optional value has arity 1 as well, so it may be written with "=".
            if (arity != 1) {
                usage_error(arity == 0 ? name + " takes no value"
                                       : name + " takes " + std::to_string(arity) + " values, " +
                                             o->value.placeholder + ", not one after =");
            }
            // With "=" the value is explicit: it may begin with a dash, be empty, or be the name
            // of a class.
            const std::string value = word.substr(eq + 1);
            take(*o, name, std::span(&value, 1));
            continue;
        }
        if (o->value.optional) {
            // The next word could be the value or the CLASS argument. If it names a class on the
            // path it is left as the argument; writing "=" forces it to be the value.
            if (k + 1 < w.size() && !is_option(w[k + 1]) && w[k + 1] != "--" && !names_class(w[k + 1]))
                take(*o, name, std::span(&w[++k], 1));
            else
                take(*o, name, {});
            continue;
        }
        std::size_t have = 0;
        // Counts the words that can serve as values, stopping at an option or "--". Negative
        // numbers pass, so two values may be given as "-2 2".
        while (have < static_cast<std::size_t>(arity) && k + 1 + have < w.size() &&
               !is_option(w[k + 1 + have]) && w[k + 1 + have] != "--")
            ++have;
        if (have < static_cast<std::size_t>(arity))
            usage_error(name + " needs " +
                        (arity == 1 ? o->value.placeholder
                                    : std::to_string(arity) + " values: " + o->value.placeholder));
        take(*o, name, std::span(w).subspan(k + 1, static_cast<std::size_t>(arity)));
        // Leaves k on the last value; the loop's own step moves past it.
        k += static_cast<std::size_t>(arity);
    }
    // Comes before the arguments are checked, so "--help" alone is enough for a command that
    // requires a class. The Stop with status OK ends the command without a message.
    if (help_) {
        out::write(help());
        throw Stop{OK, {}, {}};
    }
    // The arguments in order; a list takes the rest.
    std::size_t p = 0;
    for (const Arg& a : args_) {
        if (a.one) {
            if (p < positional.size())
                *a.one = positional[p++];
            else if (a.required)
                usage_error(a.name + " is required" +
                            (a.name == "CLASS" ? ": name the class, e.g. vt-lorenz" : ""));
        } else {
            if (p >= positional.size() && a.required) usage_error("give at least one " + a.name);
            // When p has reached the end, this inserts an empty range, and a list that is not
            // required keeps what it held.
            a.many->insert(a.many->end(), positional.begin() + static_cast<long>(p), positional.end());
            p = positional.size();
        }
    }
    // Words are left over only when no list was declared to take them.
    if (p < positional.size()) usage_error("an argument too many: " + positional[p]);
    for (const Opt& o : options_)
        if (o.required && o.given == 0)
            usage_error(o.names.back() + (o.value.placeholder.empty() ? "" : " " + o.value.placeholder) +
                        " is required");
}

std::string Parser::help() const {
    std::string h = "Usage: " + usage() + "\n\n" + wrapped(about_, "", 0);
    // Groups appear in the order first met, those of arguments before those of options, with
    // "General" added at the end.
    std::vector<std::string> groups;
    for (const Arg& a : args_)
        if (std::find(groups.begin(), groups.end(), a.group) == groups.end()) groups.push_back(a.group);
    for (const Opt& o : options_)
        if (o.group != "General" && std::find(groups.begin(), groups.end(), o.group) == groups.end())
            groups.push_back(o.group);
    groups.push_back("General");
    for (const std::string& g : groups) {
        h += "\n" + g + ":\n";
        for (const Arg& a : args_)
            if (a.group == g) h += entry(a.many ? a.name + "..." : a.name, a.help);
        for (const Opt& o : options_) {
            if (o.group != g) continue;
            // Gives forms such as "-m, --message MSG"; an optional value stands in square
            // brackets.
            std::string left;
            for (const std::string& n : o.names) left += (left.empty() ? "" : ", ") + n;
            if (!o.value.placeholder.empty())
                left += o.value.optional ? " [" + o.value.placeholder + "]" : " " + o.value.placeholder;
            h += entry(left, o.help + (o.required ? " (required)" : ""));
        }
    }
    return h;
}

// ---- an instance ----------------------------------------------------------------------------

bool one_line(std::string_view text, Refusal& r) {
    // A null result means that the text is acceptable; otherwise it is the reason, passed on as
    // the refusal.
    const char* why = host::not_one_line(text);
    if (!why) return true;
    r = {why, ""};
    return false;
}

void add_instance_options(Parser& p, InstanceOptions& o, const std::string& example_class) {
    // The readers added here write into o by reference, so o must stay alive until parse() has
    // run.
    p.group("Instance");
    p.argument("CLASS", o.name, "the class, e.g. " + example_class);
    p.arguments("ARG", o.args,
                "creation arguments, numbers or symbols (a word may hold several); a number may begin "
                "with -, anything else that does goes after --");
    p.option("-m,--message",
             words("MSG", 1,
                   [&o](std::span<const std::string> w, Refusal& r) {
                       host::Message m;
                       std::string error;
                       if (!one_line(w[0], r)) return false;
                       // Parsed only to refuse a malformed message before the class is loaded. The
                       // parsed form is dropped and the text itself is kept.
                       if (!host::parse_line(w[0], m, error)) {
                           r = {error, ""};
                           return false;
                       }
                       o.messages.push_back(w[0]);
                       return true;
                   }),
             "a message sent after creation, as typed in vt run (repeatable, in order)");
    p.option("--preset", text(o.preset, "NAME"),
             "send the messages of a preset of the class data first (an unknown name lists them)");
    p.option("--exact",
             words("'MSG X'", 1,
                   [&o](std::span<const std::string> w, Refusal& r) {
                       const std::string& t = w[0];
                       // Finds the start of the selector, the space that ends it and the start of
                       // the number, passing npos along once something is absent. For "c 2.5" they
                       // are 0, 1 and 2, which gives the selector "c" and the number "2.5".
                       const std::size_t a = t.find_first_not_of(' ');
                       const std::size_t space = a == std::string::npos ? a : t.find(' ', a);
                       const std::size_t b =
                           space == std::string::npos ? space : t.find_first_not_of(' ', space);
                       explore::Drive d;
                       Refusal number;
                       if (!one_line(t, r)) return false;
                       // The test for npos must come first, since substr() throws for a start past
                       // the end. A space anywhere after the number begins, even a trailing one,
                       // is refused.
                       if (b == std::string::npos || t.find(' ', b) != std::string::npos ||
                           !Real{}.read(t.substr(b), d.value, number)) {
                           r = {b == std::string::npos ? "no number" : "not a message and one number",
                                "'MSG X', a float message and its number, e.g. 'c 2.6666666666666665'"};
                           return false;
                       }
                       d.selector = t.substr(a, space - a);
                       o.exact.push_back(d);
                       return true;
                   }),
             "a float message whose number X reaches the class as the full double, not a single-precision "
             "atom; sent after the -m messages (repeatable)");
}

std::vector<std::string> preset_messages(const classdata::Facts& facts, const std::string& preset) {
    const classdata::Preset* p = classdata::find_preset(facts, preset);
    // The messages are returned as a copy, so the caller may add to them without changing the
    // facts.
    if (p) return p->messages;
    std::string names;
    for (const classdata::Preset& q : facts.presets) names += (names.empty() ? "" : ", ") + q.name;
    // An unknown preset ends the command and names the ones that exist.
    fail(USAGE, facts.name + " has no preset \"" + preset + "\"" +
                    (names.empty() ? " (it has none)" : " (it has " + names + ")"));
}

Prepared prepare(const InstanceOptions& o, const host::SearchPath& path) {
    Prepared p;
    for (const std::string& a : o.args)
        if (Refusal r; !one_line(a, r)) fail(USAGE, "the argument '" + a + "' " + r.wrong);
    // The arguments are checked before this point, so a malformed one is reported without loading
    // the class.
    p.cls = &load(o.name, path);
    std::string error;
    if (!classdata::read_facts(o.name, path, p.facts, error)) fail(USAGE, error);
    // Whether a message takes a float depends on the class, so the --exact reader could not check
    // it; it is done here, now that the class is loaded.
    for (const explore::Drive& d : o.exact)
        if (!host::takes_float(*p.cls, d.selector, error)) fail(USAGE, error);
    // The messages start empty and are filled below, while the exact values stay in their own
    // field.
    p.setup = {o.name, o.args, {}, o.exact};
    if (!o.preset.empty()) p.setup.messages = preset_messages(p.facts, o.preset);
    // Recorded before the -m messages are appended, so it marks where the preset ends: a preset of
    // 3 messages and two -m options give 3 here and 5 messages in all.
    p.preset_messages = p.setup.messages.size();
    p.setup.messages.insert(p.setup.messages.end(), o.messages.begin(), o.messages.end());
    return p;
}

}  // namespace vt::cli
