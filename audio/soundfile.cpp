#include "soundfile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vt::audio {

namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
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

bool clips(int format) { return (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT; }

Writer::~Writer() { abort(); }

bool Writer::open(const std::string& path, int format, int channels, int samplerate, std::string& error) {
    abort();
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) {
        close(fd);
        unlink(temp.c_str());
        error = path + ": this format cannot hold " + std::to_string(channels) + " channels at " +
                std::to_string(samplerate) + " Hz";
        return false;
    }
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
        error = path + ": cannot write: " + sf_strerror(nullptr);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    if (clips(format)) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    path_ = path;
    temp_ = temp;
    fd_ = fd;
    bytes_per_frame_ = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 4 * channels : 0;
    return true;
}

void Writer::reserve(std::int64_t frames) {
    if (!file_ || bytes_per_frame_ == 0 || frames <= 0) return;
    // After the header libsndfile wrote on opening; the size stays what is written.
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at >= 0) fallocate(fd_, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(frames) * bytes_per_frame_);
}

bool Writer::write(const float* frames, std::int64_t count, std::string& error) {
    if (sf_writef_float(file_, frames, count) == count) return true;
    error = sf_strerror(file_);
    return false;
}

bool Writer::commit(std::string& error) {
    const int closed = sf_close(file_);
    file_ = nullptr;
    fd_ = -1;
    if (closed != 0) {
        error = sf_error_number(closed);
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(errno);
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void Writer::abort() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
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
    if (got != info.frames) {
        error = path + ": read " + std::to_string(got) + " of " + std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

}  // namespace vt::audio
