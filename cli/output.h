// Standard output for every command: a buffer written with write(2), every
// write checked. The first write error is said once on standard error
// ("vt: write error: ..."); from then on output is dropped and failed() is
// true, and the command stops and ends with finish(), which gives IO.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt::cli::out {

struct Buffer {
    static constexpr std::size_t size = 1 << 16;
    char data[size];
    std::size_t used = 0;
    bool failed = false;
    bool wrote = false;  // something reached write(2)
};
extern Buffer buffer;

// Writes what is buffered; false once a write has failed.
bool flush();
inline bool failed() { return buffer.failed; }

// Room for n bytes (n at most Buffer::size) to format into, then commit()
// with the end of what was formatted.
inline char* reserve(std::size_t n) {
    if (Buffer::size - buffer.used < n) flush();
    return buffer.data + buffer.used;
}
inline void commit(const char* end) { buffer.used = static_cast<std::size_t>(end - buffer.data); }

void write(std::string_view text);
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes and closes standard output: IO (the status of read and write
// errors) if any write failed, else status.
int finish(int status);

// The text with backslash, control bytes, NUL and DEL as \\ and \xNN (and
// with quotes, " as \" and every byte past ASCII as \xNN), for echoing input.
std::string escaped(std::string_view text, bool quotes = false);

// One line on standard error, standard output flushed first so that the two
// keep their order where they meet.
void error_line(std::string_view text);

}  // namespace vt::cli::out
