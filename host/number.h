// Numbers as text, the one way every part of vt writes them: the shortest
// text that reads back as the same number, laid out as std::to_chars lays it
// out (fixed or scientific, whichever is shorter), and nan, inf, -inf.
//
//     host::number_text(0.1)                      "0.1"
//     host::float_text(0.1f)                      "0.1"  (number_text(0.1f) gives "0.10000000149011612")
//     host::message_number_text(double(0.1f))     "0.1": what a message sends 0.1f by
//     char* end = host::write_number(buffer, v);  the same as number_text, into a buffer
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

namespace vt::host {

// The shortest text that reads back as the same double.
std::string number_text(double v);
// The shortest text that reads back as the same float.
std::string float_text(float v);
// The shortest text of v as a message carries it, as one would type it: a
// whole number as it is (100000, not 1e+05), a double that is a float
// widened (every number an atom carries) as that float, any other as the
// double.
std::string message_number_text(double v);

// number_text(v) written at `at`, which has room for number_room bytes;
// returns the end of the text (no NUL). Inline where the C++ library has a
// floating-point to_chars: vt run prints every value through it.
constexpr std::size_t number_room = 32;
char* write_number_by_printf(char* at, double v);
inline char* write_number(char* at, double v) {
#if defined(__cpp_lib_to_chars)
    if (std::isnan(v)) [[unlikely]]
        return static_cast<char*>(std::memcpy(at, "nan", 3)) + 3;
    if (std::isinf(v)) [[unlikely]]
        return v < 0 ? static_cast<char*>(std::memcpy(at, "-inf", 4)) + 4
                     : static_cast<char*>(std::memcpy(at, "inf", 3)) + 3;
    return std::to_chars(at, at + number_room, v).ptr;
#else
    return write_number_by_printf(at, v);
#endif
}

// The same texts through printf and strtod or strtof, for C++ libraries
// without a floating-point to_chars (emscripten's): single chooses the
// float's text.
std::string number_text_by_printf(double v, bool single);

}  // namespace vt::host
