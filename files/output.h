// Output files, by the rules every writer of vt follows (PNG, SVG, PDF,
// WAV, FLAC, Ogg, shards):
//
// - a regular file is replaced atomically: the new one is written beside it
//   (an unnamed file where the file system makes them, else a hidden name)
//   and renamed over it when complete, with the old file's mode;
// - a character device, a FIFO or a standard stream (/dev/stdout, /dev/fd/N)
//   is written in place; a directory, a socket or a block device is refused,
//   and so is a regular file whose mode forbids writing;
// - a symlink is followed to its target, which is written; the link stays;
// - a write that fails, or a signal that ends the program, leaves the old
//   file as it was and no temporary file;
// - no space is reserved ahead of the data.
//
//   files::Output out;
//   if (!out.open("x.png", error) || !out.write(bytes.data(), bytes.size(), error) || !out.commit(error))
//       ... error: "x.png: No space left on device"
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::files {

// Checks before the work that path can be written by these rules: the
// target resolved, refused or not, and its directory taking a new file.
// False with the reason.
bool writable(const std::string& path, std::string& error);

class Output {
public:
    // unnamed: the temporary file has no name until it is complete, where
    // the file system makes such files (off: always a hidden name, which a
    // signal handler removes).
    struct Options {
        bool unnamed = true;
    };

    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();  // an output not committed is abandoned, as abort()

    bool open(const std::string& path, std::string& error) { return open(path, error, Options{}); }
    bool open(const std::string& path, std::string& error, Options options);
    // The descriptor to write to (for libraries that write themselves).
    int fd() const { return fd_; }
    // Writes all of it; false with "PATH: reason".
    bool write(const void* data, std::size_t size, std::string& error);
    // Finishes the file: renamed over the target, or closed in place.
    bool commit(std::string& error);
    // Closes and removes the temporary file; an in-place target keeps what
    // was written.
    void abort();

    // Written in place (a device, a FIFO, a standard stream), not replaced.
    bool in_place() const { return in_place_; }
    // The name of the temporary file while it has one, for tests.
    const std::string& temporary() const { return named_; }

private:
    bool fail(std::string& error, const std::string& why);
    void close_all();
    std::string path_;   // as given, for messages
    std::string name_;   // the target's name in its directory
    std::string named_;  // the temporary's name in that directory, once it has one
    int fd_ = -1, dir_ = -1;
    bool in_place_ = false, open_ = false;
};

// The bytes the file system that a replaced or new file at path goes to
// can still take; -1 when unknown or written in place.
long long room(const std::string& path);

// The whole file at once, by the rules.
bool write_file(const std::string& path, std::string_view bytes, std::string& error);

// "4.4 GB", "300 MB", "12 kB": a size for messages.
std::string size_text(std::uint64_t bytes);

}  // namespace vt::files
