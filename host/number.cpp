// Numbers as text (number.h).
#include "number.h"

#include <cstdio>
#include <cstdlib>

namespace vt::host {
namespace {

// The digits of `digits` as std::to_chars would lay them out: fixed or
// scientific, whichever is shorter (fixed on a tie). `exponent` is the
// power of ten of the first digit.
std::string lay_out(bool negative, const std::string& digits, int exponent) {
    const int n = static_cast<int>(digits.size());
    std::string fixed = negative ? "-" : "";
    if (exponent >= n - 1) {
        fixed += digits + std::string(static_cast<std::size_t>(exponent - n + 1), '0');
    } else if (exponent >= 0) {
        fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                 digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    std::string scientific =
        (negative ? "-" : "") + digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + e;
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

std::string to_chars_text(double v) {
    char text[number_room];
    return std::string(text, write_number(text, v));
}

std::string to_chars_text(float v) {
#if defined(__cpp_lib_to_chars)
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char text[number_room];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
#else
    return number_text_by_printf(v, true);
#endif
}

}  // namespace

std::string number_text(double v) { return to_chars_text(v); }
std::string float_text(float v) { return to_chars_text(v); }

std::string message_number_text(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 0x1p53) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    const float f = static_cast<float>(v);
    return static_cast<double>(f) == v ? float_text(f) : number_text(v);
}

// The fewest significant digits that read back, the nearest of them to v;
// and a whole number as it is when that is no longer (as std::to_chars: of
// the shortest texts, the closest).
std::string number_text_by_printf(double v, bool single) {
    if (single) v = static_cast<float>(v);
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    const bool negative = v < 0;
    const double a = std::fabs(v);
    const int most = single ? 9 : 17;  // digits that always read back
    for (int p = 1; p <= most; ++p) {
        // The nearest p-digit decimal (printf rounds a tie to even), else a
        // neighbour: where the gaps to the next numbers differ on the two
        // sides, the farther one may read back when the nearest does not.
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", p - 1, a);
        std::string digits;
        const char* c = text;
        for (; *c != 'e'; ++c)
            if (*c != '.') digits += *c;
        const int exponent = std::atoi(c + 1);
        long long low = 1;  // 10^(p-1), the smallest p-digit number
        for (int k = 1; k < p; ++k) low *= 10;
        const long long nearest = std::atoll(digits.c_str());
        std::string best;
        int best_exponent = 0;
        for (const long long m : {nearest, nearest - 1, nearest + 1}) {
            long long d = m;
            int x = exponent;
            if (d == 10 * low) {  // 99.. + 1
                d = low;
                ++x;
            } else if (d == low - 1) {  // 100.. - 1
                d = 10 * low - 1;
                --x;
            }
            char candidate[64];
            std::snprintf(candidate, sizeof candidate, "%llde%d", d, x - (p - 1));
            const bool back = single ? std::strtof(candidate, nullptr) == static_cast<float>(a)
                                     : std::strtod(candidate, nullptr) == a;
            if (back) {
                best = std::to_string(d);
                best_exponent = x;
                break;
            }
        }
        if (best.empty()) continue;
        std::string text_out = lay_out(negative, best, best_exponent);
        // A whole number shown in full: the exact value, when no longer, is closer.
        if (best_exponent >= p - 1 && text_out.find('e') == std::string::npos && a == std::trunc(a)) {
            char whole[400];
            std::snprintf(whole, sizeof whole, "%s%.0f", negative ? "-" : "", a);
            if (std::strlen(whole) <= text_out.size()) text_out = whole;
        }
        return text_out;
    }
    return "?";  // `most` digits always read back
}

char* write_number_by_printf(char* at, double v) {
    const std::string text = number_text_by_printf(v, false);
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

}  // namespace vt::host
