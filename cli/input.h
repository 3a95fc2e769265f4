// Lines of a file descriptor, read in large blocks into one buffer that
// never grows: a line longer than the limit is skipped as it is read, and
// only a short prefix of it is kept to report.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vt::cli {

class LineReader {
public:
    // The longest line taken, newline excluded: room for a 16-bit count of
    // atoms of up to 31 characters each.
    static constexpr std::size_t max_line = 1 << 20;
    static constexpr std::size_t prefix_size = 40;

    enum Result { line, too_long, end, error };

    explicit LineReader(int fd);
    // The next line (without its newline; a last line may lack one). For
    // too_long, text is the line's first prefix_size bytes; for error,
    // error_number() says why.
    Result next(std::string_view& text);
    // True when a whole line is already buffered: next() will not wait.
    bool line_waiting();
    int error_number() const { return errno_; }

private:
    bool fill();  // reads once more; false at the end or on an error
    int fd_;
    std::unique_ptr<char[]> buf_;  // not zeroed: pages are touched as lines need them
    std::size_t size_;
    std::size_t begin_ = 0, end_ = 0, scanned_ = 0;  // scanned_: no newline in [begin_, scanned_)
    bool eof_ = false;
    int errno_ = 0;
    std::string prefix_;
};

}  // namespace vt::cli
