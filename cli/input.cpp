/*
 * Cuts the input of a descriptor into lines inside one buffer. Bytes are appended at end_, lines
 * are taken from begin_, and scanned_ keeps a newline search from going over the same bytes twice.
 * next() alternates line_waiting() and fill() until a line, the limit, the end or an error turns
 * up. The text it hands out points into the buffer or into prefix_, so it holds only until the
 * following call of next().
 */
#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vt::cli {

namespace {
constexpr std::size_t block = 1 << 16;
}

LineReader::LineReader(int fd) : fd_(fd), buf_(new char[max_line + 1 + block]), size_(max_line + 1 + block) {}

bool LineReader::fill() {
    if (eof_ || errno_) return false;
    // next() asks for more with at most max_line bytes pending, so after this move over block
    // bytes are free. A read() of length zero would look like the end of the input.
    if (begin_ > 0 && size_ - end_ < block) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        const ssize_t n = read(fd_, buf_.get() + end_, size_ - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {  // an input left non-blocking
            pollfd ready{fd_, POLLIN, 0};
            poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            errno_ = errno;
            return false;
        }
    }
}

bool LineReader::line_waiting() {
    const void* nl = std::memchr(buf_.get() + scanned_, '\n', end_ - scanned_);
    scanned_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.get()) : end_;
    return nl != nullptr;
}

LineReader::Result LineReader::next(std::string_view& text) {
    for (;;) {
        if (line_waiting()) {
            const std::size_t length = scanned_ - begin_;
            text = {buf_.get() + begin_, length};
            begin_ = scanned_ = scanned_ + 1;
            if (length <= max_line) return line;
            text = text.substr(0, prefix_size);
            return too_long;
        }
        if (end_ - begin_ > max_line) break;
        if (!fill()) {
            if (errno_) return error;
            if (begin_ == end_) return end;
            text = {buf_.get() + begin_, end_ - begin_};
            begin_ = scanned_ = end_;
            return line;
        }
    }
    // Too long and no newline yet: keep a prefix, drop the rest as it comes.
    prefix_.assign(buf_.get() + begin_, prefix_size);
    text = prefix_;
    begin_ = end_ = scanned_ = 0;
    // Should the input end or fail here, the line still counts as too_long; eof_ or errno_ stays
    // set for the next call to report.
    while (fill()) {
        if (line_waiting()) {
            begin_ = scanned_ = scanned_ + 1;
            break;
        }
        begin_ = end_ = scanned_ = 0;
    }
    return too_long;
}

}  // namespace vt::cli
