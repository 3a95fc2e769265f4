// Stand-in for the float std::to_chars that this emscripten's libc++ lacks:
// the shortest %g text that reads back to the same float.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace std {
inline to_chars_result to_chars(char* first, char* last, float v) {
    char buf[32];
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    if (n > last - first) return {last, errc::value_too_large};
    for (int k = 0; k < n; ++k) first[k] = buf[k];
    return {first + n, errc()};
}
}  // namespace std
