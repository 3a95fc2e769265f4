// Sound files through libsndfile: float frames written to a temporary name
// beside the destination and renamed into place only when complete, and
// files read back as float frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace vt::audio {

// The libsndfile format for a file name's extension: .wav (32-bit float),
// .flac (24-bit), .ogg (Vorbis). False with a message for any other.
bool format_of(const std::string& path, int& format, std::string& error);
// True when the format stores integers or is lossy: samples past ±1 clip.
bool clips(int format);

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();  // a file not committed is removed

    // Opens a temporary file in the destination's directory.
    bool open(const std::string& path, int format, int channels, int samplerate, std::string& error);
    // Tells the file system how many frames are to come, so that it can
    // allocate the space at once (32-bit float files only; a hint).
    void reserve(std::int64_t frames);
    // Interleaved frames; false with libsndfile's message when they are not all written.
    bool write(const float* frames, std::int64_t count, std::string& error);
    // Closes the file and renames it to the destination.
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void abort();
    // The temporary name while the file is open ("" otherwise).
    const std::string& temp_path() const { return temp_; }

private:
    sf_private_tag* file_ = nullptr;
    int fd_ = -1, bytes_per_frame_ = 0;  // bytes_per_frame_: 0 unless 32-bit float
    std::string path_, temp_;
};

struct Sound {
    int channels = 0, samplerate = 0;
    std::vector<float> frames;  // interleaved
    std::int64_t length() const { return channels ? static_cast<std::int64_t>(frames.size()) / channels : 0; }
};

bool read(const std::string& path, Sound& out, std::string& error);

}  // namespace vt::audio
