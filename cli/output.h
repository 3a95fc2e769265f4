// Standard output for every command: a buffer written with write(2), every
// write checked. The first write error is said once on standard error
// ("vt COMMAND: write error: ..."); from then on output is dropped and
// failed() is true, and the command stops; the runner's settle() then gives
// IO. In the quiet-EPIPE mode (vt orbit) a reader that went away ends the
// output without a word and without changing the status.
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
    bool wrote = false;        // something reached write(2)
    bool quiet_pipe = false;   // a closed pipe ends the output quietly
    bool pipe_closed = false;  // ... and it did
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

// Starts a command's output afresh: nothing buffered, no failure, loud pipes.
void begin();
// A reader that goes away ends the output quietly: SIGPIPE is ignored and
// EPIPE stops the output as a failure would, but says nothing and leaves the
// status alone.
void quiet_on_closed_pipe();
// Flushes standard output: IO (the status of read and write errors) if any
// write failed, else status.
int settle(int status);
// Flushes and closes standard output, as settle() (at the end of a program).
int finish(int status);

// The text with backslash, control bytes, NUL and DEL as \\ and \xNN (and
// with quotes, " as \" and every byte past ASCII as \xNN), for echoing input.
std::string escaped(std::string_view text, bool quotes = false);

// One line on standard error, standard output flushed first so that the two
// keep their order where they meet.
void error_line(std::string_view text);

}  // namespace vt::cli::out
