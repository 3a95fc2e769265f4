/*
 * Chooses, tries, writes and reads sound files through libsndfile. format_of picks a format from
 * the name, and check_format runs the real encoder on an in-memory sink that only counts bytes; it
 * may change the format to RF64, so its result is the one to pass to Writer::open. A Writer joins
 * an encoder to a files::Output: open, any number of writes, then commit, with abort on every
 * other way out. The two read functions load either a whole file or a bounded part of its first
 * channel.
 */
#include "soundfile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vt::audio {

namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "a/c.WAV" gives "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// An encoder's output that goes nowhere, for trying a format before the work.
struct Nowhere {
    sf_count_t at = 0, length = 0;
};
sf_count_t nowhere_length(void* n) { return static_cast<Nowhere*>(n)->length; }
sf_count_t nowhere_seek(sf_count_t offset, int whence, void* p) {
    Nowhere& n = *static_cast<Nowhere*>(p);
    n.at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? n.at : n.length) + offset;
    return n.at;
}
sf_count_t nowhere_read(void*, sf_count_t, void*) { return 0; }
sf_count_t nowhere_write(const void*, sf_count_t count, void* p) {
    Nowhere& n = *static_cast<Nowhere*>(p);
    n.at += count;
    // Writing over earlier bytes must not change the length: after 100 bytes, a seek to 4 and a
    // write of 4 leave at = 8 and length = 100.
    n.length = std::max(n.length, n.at);
    return count;
}
sf_count_t nowhere_tell(void* n) { return static_cast<Nowhere*>(n)->at; }

// The largest data chunk a RIFF header counts, with room for the chunks before it.
constexpr std::uint64_t kRiffMost = 0xFFFFFFFFull - (1 << 16);
// The frames a FLAC stream's header counts (36 bits).
constexpr std::int64_t kFlacMost = std::int64_t{1} << 36;

std::string format_name(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: return "WAV";
    case SF_FORMAT_RF64: return "RF64";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_OGG: return "Ogg Vorbis";
    }
    return "this format";
}

}  // namespace

bool format_of(const std::string& path, int& format, std::string& error) {
    const std::string ext = lower_extension(path);
    if (ext == "wav")
        format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    else if (ext == "flac")
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    else if (ext == "ogg")
        format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else {
        error = path + ": unknown extension" + (ext.empty() ? "" : " ." + ext) + " (use .wav, .flac or .ogg)";
        return false;
    }
    return true;
}

// Looks at the sample encoding alone, so float WAV and float RF64 both give false.
bool clips(int format) { return (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT; }

// Goes from cheap tests to the costly one: the shape, the frame limits, then a trial encoding.
// format may already have changed to RF64 when a later test fails.
bool check_format(const std::string& path, int& format, int channels, int samplerate, std::int64_t frames,
                  std::uint64_t& bytes, std::string& error) {
    bytes = 0;
    const std::string cannot = path + ": " + format_name(format) + " cannot hold ";
    const std::string shape = std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " at " +
                              std::to_string(samplerate) + " Hz";
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = format;
    if (channels < 1 || samplerate < 1 || !sf_format_check(&info)) {
        error = cannot + shape;
        return false;
    }
    // Four bytes a sample, as in the float WAV that format_of chooses; a negative frame count is
    // taken as 0. In stereo, 536862719 frames still fit a WAV and one more makes it RF64.
    const std::uint64_t data = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0)) *
                               static_cast<std::uint64_t>(channels) * 4;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && data > kRiffMost)
        format = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && frames > kFlacMost) {
        error = cannot + std::to_string(frames) + " frames: its header counts at most " +
                std::to_string(kFlacMost);
        return false;
    }
    // The encoder itself, on a few frames that go nowhere.
    info.format = format;
    SF_VIRTUAL_IO io{nowhere_length, nowhere_seek, nowhere_read, nowhere_write, nowhere_tell};
    Nowhere sink;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!f) {
        error = cannot + shape + ": " + sf_strerror(nullptr);
        return false;
    }
    // Taken before any sample is written, so that the trial's 64 frames are not counted as header.
    const sf_count_t header = sink.length;
    std::vector<float> silence(static_cast<std::size_t>(channels) * 64, 0.0f);
    const bool wrote = sf_writef_float(f, silence.data(), 64) == 64;
    // Copied now, because the text belongs to a handle that the next line closes.
    const std::string why = sf_strerror(f);
    // Closed even after a failed write, to release the encoder. Closing can fail by itself, since
    // an encoder may hold data back until then.
    const int closed = sf_close(f);
    if (!wrote || closed != 0) {
        error = cannot + shape + ": " + (wrote ? sf_error_number(closed) : why);
        return false;
    }
    // The other formats compress, so their size depends on the sound and bytes stays 0.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV || (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        bytes = static_cast<std::uint64_t>(header) + data;
    return true;
}

Writer::~Writer() { abort(); }

bool Writer::open(const std::string& path, int format, int channels, int samplerate, std::string& error) {
    // Drops an output still in progress, so one Writer can serve several files in turn.
    abort();
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = format;
    // Tested before the output is opened, so a refused shape does not touch the path.
    if (!sf_format_check(&info)) {
        error = path + ": this format cannot hold " + std::to_string(channels) + " channels at " +
                std::to_string(samplerate) + " Hz";
        return false;
    }
    if (!out_.open(path, error)) return false;
    // SF_FALSE leaves the descriptor open when the encoder closes: out_ owns it and still has to
    // commit or abandon the file.
    file_ = sf_open_fd(out_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
        error = path + ": " + sf_strerror(nullptr);
        out_.abort();
        return false;
    }
    // Without clipping, libsndfile lets samples past full scale wrap round in the integer
    // conversion, which turns a loud peak into a jump to the opposite sign.
    if (clips(format)) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk carries a time stamp, so with it the same samples would give different files
    // from one second to the next. It has to be turned off before the first samples are written.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    path_ = path;
    return true;
}

bool Writer::write(const float* frames, std::int64_t count, std::string& error) {
    // count is in frames, not samples. After a failure the encoder stays open, and the caller ends
    // it with abort or by destroying the Writer.
    if (file_ && sf_writef_float(file_, frames, count) == count) return true;
    error = path_ + ": " + (file_ ? sf_strerror(file_) : "not open");
    return false;
}

bool Writer::commit(std::string& error) {
    if (!file_) {
        error = path_ + ": not open";
        return false;
    }
    // The encoder must close before out_ commits, because closing writes the last data and the
    // final header through the descriptor.
    const int closed = sf_close(file_);
    // sf_close frees the handle even when it reports an error; clearing the pointer keeps abort
    // and the destructor from closing it twice.
    file_ = nullptr;
    if (closed != 0) {
        error = path_ + ": " + sf_error_number(closed);
        out_.abort();
        return false;
    }
    return out_.commit(error);
}

// May be called at any time and more than once. The encoder goes first, as it can still write to
// out_'s descriptor while closing.
void Writer::abort() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    out_.abort();
}

bool read(const std::string& path, Sound& out, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    out.channels = info.channels;
    out.samplerate = info.samplerate;
    out.frames.assign(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(f, out.frames.data(), info.frames);
    sf_close(f);
    // On a short read out keeps its full size, with zeros after the frames that were read, and the
    // result is false.
    if (got != info.frames) {
        error = path + ": read " + std::to_string(got) + " of " + std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

bool read_first_channel(const std::string& path, std::int64_t most, std::vector<float>& out,
                        std::string& error) {
    out.clear();
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    constexpr sf_count_t block = 4096;
    std::vector<float> frames(static_cast<std::size_t>(block) * static_cast<std::size_t>(info.channels));
    while (static_cast<std::int64_t>(out.size()) < most) {
        // For most = 5000 the reads are 4096 and 904 frames. With most at 0 or below the loop does
        // not run, and an empty result counts as success.
        const sf_count_t want = std::min<sf_count_t>(block, most - static_cast<std::int64_t>(out.size()));
        const sf_count_t got = sf_readf_float(f, frames.data(), want);
        // Frames are interleaved, so a stereo file gives samples 0, 2, 4 and so on.
        for (sf_count_t k = 0; k < got; ++k)
            out.push_back(frames[static_cast<std::size_t>(k * info.channels)]);
        if (got < want) break;
    }
    // A short read ends the loop both at the end of the file and on an error; only the status
    // tells them apart, and it must be fetched before the handle is closed.
    const int status = sf_error(f);
    sf_close(f);
    if (status != SF_ERR_NO_ERROR) {
        error = path + ": " + sf_error_number(status);
        return false;
    }
    return true;
}

}  // namespace vt::audio
