// Sound files through libsndfile: float frames written by the rules of
// files/output.h (a regular file replaced only when complete, a device or a
// FIFO written in place), and files read back as float frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/output.h"

struct sf_private_tag;

namespace vt::audio {

// The libsndfile format for a file name's extension: .wav (32-bit float),
// .flac (24-bit), .ogg (Vorbis). False with a message for any other.
bool format_of(const std::string& path, int& format, std::string& error);
// True when the format stores integers or is lossy: samples past ±1 clip.
bool clips(int format);

// Whether the format holds `frames` frames of `channels` channels at
// `samplerate`, tried on an encoder that writes nowhere, before any work:
// false with the reason (the channels or the rate it refuses, more frames
// than it counts). A WAV file past 4 GiB, which RIFF cannot count, becomes
// RF64 (format is changed). bytes: the file's size where the format fixes
// it (WAV, RF64), else 0.
bool check_format(const std::string& path, int& format, int channels, int samplerate, std::int64_t frames,
                  std::uint64_t& bytes, std::string& error);

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();  // a file not committed is removed

    // Opens the output (files::Output) and the encoder on it.
    bool open(const std::string& path, int format, int channels, int samplerate, std::string& error);
    // Interleaved frames; false with the reason when they are not all written.
    bool write(const float* frames, std::int64_t count, std::string& error);
    // Finishes the encoder and the file.
    bool commit(std::string& error);
    // Closes the encoder and abandons the file.
    void abort();

private:
    sf_private_tag* file_ = nullptr;
    files::Output out_;
    std::string path_;
};

struct Sound {
    int channels = 0, samplerate = 0;
    std::vector<float> frames;  // interleaved
    std::int64_t length() const { return channels ? static_cast<std::int64_t>(frames.size()) / channels : 0; }
};

bool read(const std::string& path, Sound& out, std::string& error);
// The first channel of a sound file, at most `most` frames of it, read in
// blocks: memory for those frames only, whatever the file's header says.
bool read_first_channel(const std::string& path, std::int64_t most, std::vector<float>& out,
                        std::string& error);

}  // namespace vt::audio
