// Movies through FFmpeg's libraries: frames of opaque ARGB pixels and an
// optional sound track encoded into an MP4 (H.264, AAC), a WebM (VP9,
// Opus), an animated PNG or a GIF, by the file's extension, in memory; the
// caller writes the bytes by the rules of files/output.h. The same frames
// make the same bytes: the encoders run on a fixed number of threads and
// write no version or date of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt::explore {

enum class MovieFormat { mp4, webm, apng, gif };

struct MovieSpec {
    MovieFormat format = MovieFormat::mp4;
    int width = 1280, height = 720;
    int fps = 30;
    int channels = 0;  // of the sound track: 0 for none, else 1 or 2
    int samplerate = 48000;
    // The colours of a GIF's palette, the first the background (opaque ARGB).
    std::vector<std::uint32_t> palette;
};

// The format a file name's extension names: .mp4, .webm, .png or .apng, .gif
// (any case). False with the reason for any other.
bool movie_format(const std::string& path, MovieFormat& out, std::string& error);
// Whether the format carries sound.
bool has_sound(MovieFormat format);
// The name of the encoder of the format's pictures ("libx264", ...).
const char* video_encoder(MovieFormat format);

class MovieWriter {
public:
    // False with one line when an encoder is missing ("this FFmpeg has no
    // H.264 encoder (libx264) ...") or will not open; encoder: another name
    // for the pictures' encoder (tests), "" for the format's own.
    static std::unique_ptr<MovieWriter> open(const MovieSpec& spec, std::string& error,
                                             const std::string& encoder = "");
    ~MovieWriter();
    // The next frame, width x height pixels, row 0 at the top.
    bool frame(const std::vector<std::uint32_t>& argb, std::string& error);
    // The whole sound track, interleaved frames of the spec's channels,
    // before finish().
    bool sound(const std::vector<float>& samples, std::string& error);
    // Flushes the encoders and the container; the file's bytes.
    bool finish(std::string& bytes, std::string& error);

    struct State;

private:
    explicit MovieWriter(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

// What a movie file holds, read back through libavformat and decoded: for
// the tests and for `vt movie`'s own check.
struct MovieFacts {
    int width = 0, height = 0;
    long long frames = 0;         // decoded video frames
    long long sound_samples = 0;  // decoded samples of one channel
    int channels = 0, samplerate = 0;
    std::string video_codec, audio_codec;
};
bool read_movie(const std::string& bytes, MovieFacts& out, std::string& error);

}  // namespace vt::explore
