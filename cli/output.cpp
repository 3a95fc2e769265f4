/*
 * Gathers a command's standard output in one shared buffer and sends it on with write(2).
 * Formatted text goes from print() to write(), which fills the buffer through reserve() and
 * commit(); flush() empties it when a piece does not fit, and before settling, finishing or an
 * error line. The first error sets the shared failed flag, after which flush() drops what it is
 * given, so callers may keep writing without a check. begin() clears the flags, the quiet mode
 * among them, so quiet_on_closed_pipe() has to follow it.
 */
#include "output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit.h"

namespace vt::cli::out {

Buffer buffer;

namespace {

void fail(int error) {
    buffer.failed = true;
    if (error == EPIPE && buffer.quiet_pipe) {
        buffer.pipe_closed = true;
        return;
    }
    std::fprintf(stderr, "%s: write error: %s\n", voice().c_str(), std::strerror(error));
}

}  // namespace

void begin() {
    buffer.used = 0;
    buffer.failed = buffer.wrote = buffer.quiet_pipe = buffer.pipe_closed = false;
}

void quiet_on_closed_pipe() {
    std::signal(SIGPIPE, SIG_IGN);
    buffer.quiet_pipe = true;
}

int settle(int status) {
    flush();
    return buffer.failed && !buffer.pipe_closed ? IO : status;
}

bool flush() {
    const char* p = buffer.data;
    std::size_t left = buffer.used;
    // Emptied before the loop, so that after a failure the unsent rest is dropped and reserve()
    // still finds room.
    buffer.used = 0;
    while (left > 0 && !buffer.failed) {
        buffer.wrote = true;
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // an output left non-blocking
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            break;
        }
        // write(2) may take only part of the bytes; the loop sends the rest.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return !buffer.failed;
}

void write(std::string_view text) {
    while (!text.empty()) {
        // A piece never exceeds what reserve() can give: 150000 bytes go as 65536, 65536 and
        // 18928.
        const std::size_t n = std::min(text.size(), Buffer::size);
        char* at = reserve(n);
        std::memcpy(at, text.data(), n);
        commit(at + n);
        text.remove_prefix(n);
    }
}

void print(const char* format, ...) {
    char small[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) return write({small, static_cast<std::size_t>(n)});
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it is started again for the larger buffer.
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    write({big.data(), static_cast<std::size_t>(n)});
}

int finish(int status) {
    flush();
    // A standard output closed from the start is an error only if something
    // was to be written to it.
    if (close(STDOUT_FILENO) != 0 && !buffer.failed && (errno != EBADF || buffer.wrote)) fail(errno);
    return buffer.failed && !buffer.pipe_closed ? IO : status;
}

std::string escaped(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes past ASCII compare above 0x7F instead of as negative numbers.
    for (unsigned char c : text) {
        if (c == '\\' || (quotes && c == '"')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || (quotes && c > 0x7F)) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void error_line(std::string_view text) {
    flush();
    std::string line = escaped(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vt::cli::out
