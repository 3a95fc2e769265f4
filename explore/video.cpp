/*
 * Encodes pictures and an optional sound track into a movie held in memory through FFmpeg, and
 * decodes such bytes again to report what they hold. MovieWriter::open sets up the encoders, the
 * muxer and the pixel conversion, all kept in one State. The sound, if there is a track, is handed
 * over whole before the pictures; each frame call then encodes one picture and the sound that
 * plays up to its end. finish drains the encoders, writes the trailer and moves the bytes out, so
 * it comes last and once. read_movie works apart from the writer and counts frames and samples by
 * decoding them.
 */
#include "video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "draw.h"

namespace vt::explore {
namespace {

// The encoders' threads: fixed, so that the bytes do not depend on the machine.
constexpr int encoder_threads = 4;

// One row for each format. The video and audio strings are FFmpeg encoder names, looked up by name
// in open, and a null audio means that the format carries no sound track.
struct Kind {
    MovieFormat format;
    const char* muxer;
    const char* video;
    const char* what;  // the pictures' codec, for errors
    const char* audio;
};
constexpr Kind formats[] = {
    {MovieFormat::mp4, "mp4", "libx264", "H.264", "aac"},
    {MovieFormat::webm, "webm", "libvpx-vp9", "VP9", "libopus"},
    {MovieFormat::apng, "apng", "apng", "animated PNG", nullptr},
    {MovieFormat::gif, "gif", "gif", "GIF", nullptr},
};
// A value with no row falls back to the first one, mp4.
const Kind& format_of(MovieFormat f) {
    for (const Kind& x : formats)
        if (x.format == f) return x;
    return formats[0];
}

std::string av_text(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// A file in memory that the muxer writes and seeks in, and the demuxer reads.
struct Memory {
    std::string bytes;
    std::int64_t at = 0;
    // Writes at the present place, which need not be the end: a muxer may seek back to fill in
    // sizes it learns late. With 100 bytes held and at = 40, writing 8 bytes replaces 40 to 47,
    // keeps the size at 100 and leaves at = 48. The string grows only when the write runs past its
    // end.
    static int write(void* opaque, std::uint8_t* buf, int size) {
        Memory* m = static_cast<Memory*>(opaque);
        const std::size_t end = static_cast<std::size_t>(m->at) + static_cast<std::size_t>(size);
        if (m->bytes.size() < end) m->bytes.resize(end);
        std::memcpy(&m->bytes[static_cast<std::size_t>(m->at)], buf, static_cast<std::size_t>(size));
        m->at = static_cast<std::int64_t>(end);
        return size;
    }
    static int read(void* opaque, std::uint8_t* buf, int size) {
        Memory* m = static_cast<Memory*>(opaque);
        const std::int64_t left = static_cast<std::int64_t>(m->bytes.size()) - m->at;
        // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
        if (left <= 0) return AVERROR_EOF;
        const int n = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buf, m->bytes.data() + m->at, static_cast<std::size_t>(n));
        m->at += n;
        return n;
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        Memory* m = static_cast<Memory*>(opaque);
        const std::int64_t size = static_cast<std::int64_t>(m->bytes.size());
        // AVSEEK_FORCE is a hint that may be added to whence, so it is masked off before the
        // comparison. AVSEEK_SIZE asks for the size and must not move the place.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: m->at = offset; break;
        case SEEK_CUR: m->at += offset; break;
        case SEEK_END: m->at = size + offset; break;
        default: return -1;
        }
        return m->at;
    }
};

// The context keeps the address of m, so m must stay where it is and outlive the context. Writing
// leaves out the read callback and reading the write callback; both can seek.
AVIOContext* memory_io(Memory& m, bool writing) {
    const int size = 1 << 16;
    auto* buf = static_cast<unsigned char*>(av_malloc(size));
    return avio_alloc_context(buf, size, writing ? 1 : 0, &m, writing ? nullptr : Memory::read,
                              writing ? Memory::write : nullptr, Memory::seek);
}

void free_io(AVIOContext*& io) {
    if (!io) return;
    // avio_context_free does not free the buffer, and FFmpeg may have replaced the one first given
    // to it, so the buffer is freed through the context's own pointer and before the context.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

}  // namespace

// The extension alone decides, and .png means an animated PNG just as .apng does. On failure out
// is left untouched.
bool movie_format(const std::string& path, MovieFormat& out, std::string& error) {
    const std::string ext = extension_of(path);
    if (ext == ".mp4")
        out = MovieFormat::mp4;
    else if (ext == ".webm")
        out = MovieFormat::webm;
    else if (ext == ".png" || ext == ".apng")
        out = MovieFormat::apng;
    else if (ext == ".gif")
        out = MovieFormat::gif;
    else {
        error = path + ": " + (ext.empty() ? "no extension" : "unknown extension " + ext) +
                ": a movie is .mp4 (H.264), .webm (VP9), .png or .apng (animated PNG) or .gif";
        return false;
    }
    return true;
}

bool has_sound(MovieFormat format) { return format_of(format).audio != nullptr; }
const char* video_encoder(MovieFormat format) { return format_of(format).video; }

// Owns every FFmpeg object of one movie. It lives behind a unique_ptr because io points at memory
// inside it: moving the writer moves the pointer and leaves that address valid. frames counts
// pictures sent so far, and sound_at the samples of one channel already sent.
struct MovieWriter::State {
    MovieSpec spec;
    Memory memory;
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vstream = nullptr;
    AVStream* astream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t frames = 0, sound_at = 0;
    std::vector<float> sound;
    bool header = false;

    // Also cleans up after an open that gave up halfway: the pointers start null, and the FFmpeg
    // calls here accept null. The format context does not free an I/O context supplied from
    // outside, so io is freed separately, after it.
    ~State() {
        sws_freeContext(sws);
        av_frame_free(&picture);
        av_frame_free(&samples);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (fmt) avformat_free_context(fmt);
        free_io(io);
    }

    // Sends a frame (nullptr: the end) and writes the packets that come out.
    bool encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame, std::string& error) {
        int r = avcodec_send_frame(ctx, frame);
        if (r < 0) {
            error = std::string("cannot encode: ") + av_text(r);
            return false;
        }
        // One frame in may yield no packet or several, since encoders hold frames back, so packets
        // are taken until the encoder has none left.
        while ((r = avcodec_receive_packet(ctx, packet)) >= 0) {
            // The encoder counts in its own time base, but the muxer may have chosen another for
            // the stream when the header was written. Without this step the movie would play at
            // the wrong speed.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, ready for the
            // next receive without an unref.
            r = av_interleaved_write_frame(fmt, packet);
            if (r < 0) {
                error = std::string("cannot write the movie: ") + av_text(r);
                return false;
            }
        }
        // EAGAIN means that the encoder wants more input, and EOF that it is fully drained after a
        // null frame. Both are the normal end of the loop.
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
            error = std::string("cannot encode: ") + av_text(r);
            return false;
        }
        return true;
    }

    // The sound up to sample `until` (of one channel), in the encoder's frames.
    bool sound_until(std::int64_t until, bool last, std::string& error) {
        if (!audio) return true;
        const int ch = spec.channels;
        // sound holds the channels interleaved, so 96000 floats in stereo are 48000 samples.
        // Limiting until to this total lets the pictures run on after the sound has ended.
        const std::int64_t total = static_cast<std::int64_t>(sound.size()) / ch;
        until = std::min(until, total);
        // A frame_size of 0 means that the encoder takes any size; 1024 is then used, as when the
        // buffer was allocated in open.
        const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
        // Sends full frames and leaves the remainder for a later call; only with last does a short
        // frame go out. With a size of 1024 and until = 1600, one frame is sent and 576 samples
        // wait.
        while (sound_at < until && (until - sound_at >= size || last)) {
            const int n = static_cast<int>(std::min<std::int64_t>(size, until - sound_at));
            samples->nb_samples = n;
            // The encoder may still hold a reference to the buffer of the previous frame. This
            // gives the frame a buffer of its own in that case, so that the data being encoded is
            // not overwritten.
            int r = av_frame_make_writable(samples);
            if (r < 0) {
                error = "cannot make a sound frame: " + av_text(r);
                return false;
            }
            const float* from = sound.data() + sound_at * ch;
            // Planar float wants one array per channel, so the interleaved samples are pulled
            // apart; packed float has the layout of sound already and is copied as it is.
            if (audio->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                for (int c = 0; c < ch; ++c) {
                    float* to = reinterpret_cast<float*>(samples->data[c]);
                    for (int k = 0; k < n; ++k) to[k] = from[k * ch + c];
                }
            } else {
                std::memcpy(samples->data[0], from, static_cast<std::size_t>(n) * ch * sizeof(float));
            }
            samples->pts = sound_at;
            sound_at += n;
            if (!encode(audio, astream, samples, error)) return false;
        }
        return true;
    }
};

MovieWriter::MovieWriter(std::unique_ptr<State> s) : s_(std::move(s)) {}
MovieWriter::~MovieWriter() = default;

// Builds everything up to and including the file header, and returns null with a message at the
// first step that fails. Whatever was made by then is released by State's destructor. A non-empty
// encoder replaces the format's usual picture encoder, while the muxer and the options still
// follow the format.
std::unique_ptr<MovieWriter> MovieWriter::open(const MovieSpec& spec, std::string& error,
                                               const std::string& encoder) {
    const Kind& f = format_of(spec.format);
    // The level is global to the process, not to this movie.
    av_log_set_level(AV_LOG_ERROR);
    auto s = std::make_unique<State>();
    s->spec = spec;
    const std::string name = encoder.empty() ? f.video : encoder;
    const AVCodec* vcodec = avcodec_find_encoder_by_name(name.c_str());
    if (!vcodec) {
        error = std::string("this FFmpeg has no ") + f.what + " encoder (" + name +
                "): install one, or write another kind of movie (.mp4, .webm, .png, .gif)";
        return nullptr;
    }
    const bool yuv = spec.format == MovieFormat::mp4 || spec.format == MovieFormat::webm;
    // YUV 4:2:0 keeps one colour sample for each 2 x 2 block of pixels, so an odd width or height
    // would leave half a block.
    if (yuv && (spec.width % 2 || spec.height % 2)) {
        error = std::string("an ") + f.what + " movie has an even width and height";
        return nullptr;
    }
    const AVCodec* acodec = nullptr;
    if (spec.channels > 0) {
        if (!f.audio) {
            error = std::string("an ") + f.what + " has no sound track: write .mp4 or .webm for --sound";
            return nullptr;
        }
        acodec = avcodec_find_encoder_by_name(f.audio);
        if (!acodec) {
            error = std::string("this FFmpeg has no sound encoder ") + f.audio + " for the sound track";
            return nullptr;
        }
    }
    int r = avformat_alloc_output_context2(&s->fmt, nullptr, f.muxer, nullptr);
    if (r < 0 || !s->fmt) {
        error = std::string("this FFmpeg cannot write ") + f.muxer + " files";
        return nullptr;
    }
    // Keeps library version strings and the like out of the file, so that equal input can give
    // equal bytes.
    s->fmt->flags |= AVFMT_FLAG_BITEXACT;
    s->packet = av_packet_alloc();

    s->video = avcodec_alloc_context3(vcodec);
    AVCodecContext* v = s->video;
    v->width = spec.width;
    v->height = spec.height;
    // One tick is one frame, which is why frame can use a plain counter as the timestamp.
    v->time_base = {1, spec.fps};
    v->framerate = {spec.fps, 1};
    v->flags |= AV_CODEC_FLAG_BITEXACT;
    // Formats such as mp4 store the codec's headers once at the front of the file instead of in
    // the stream. The encoder has to know this before it is opened.
    if (s->fmt->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (yuv) {
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least every two seconds, for example every 60 frames at 30 fps, bounds
        // how far a player must decode after a seek.
        v->gop_size = spec.fps * 2;
        v->thread_count = encoder_threads;
        // These four tags tell a player how to turn YUV back into RGB. They must agree with the
        // conversion set up for sws below, or the colours shift.
        v->color_range = AVCOL_RANGE_MPEG;
        v->colorspace = AVCOL_SPC_BT709;
        v->color_primaries = AVCOL_PRI_BT709;
        v->color_trc = AVCOL_TRC_BT709;
        if (spec.format == MovieFormat::mp4) {
            av_dict_set(&opts, "preset", "fast", 0);
            av_dict_set(&opts, "crf", "18", 0);
        } else {
            // With libvpx, a bit rate of 0 beside crf selects constant quality; another rate would
            // act as a cap.
            v->bit_rate = 0;
            av_dict_set(&opts, "crf", "30", 0);
            av_dict_set(&opts, "deadline", "good", 0);
            av_dict_set(&opts, "cpu-used", "5", 0);
        }
    } else {
        v->pix_fmt = spec.format == MovieFormat::apng ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_PAL8;
        v->thread_count = 1;
    }
    r = avcodec_open2(v, vcodec, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        error = std::string("cannot open the ") + f.what + " encoder: " + av_text(r);
        return nullptr;
    }
    s->vstream = avformat_new_stream(s->fmt, nullptr);
    s->vstream->time_base = v->time_base;
    s->vstream->avg_frame_rate = v->framerate;
    // Copied after the encoder is opened, because opening is what fills in the codec headers that
    // the muxer needs.
    avcodec_parameters_from_context(s->vstream->codecpar, v);

    if (acodec) {
        s->audio = avcodec_alloc_context3(acodec);
        AVCodecContext* a = s->audio;
        a->sample_rate = spec.samplerate;
        av_channel_layout_default(&a->ch_layout, spec.channels);
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        if (acodec->sample_fmts) {
            // Starts from the encoder's first format and takes the first float one in the list, if
            // there is one. Otherwise the check below refuses the encoder, since sound_until can
            // supply nothing but floats.
            a->sample_fmt = acodec->sample_fmts[0];
            for (const AVSampleFormat* p = acodec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
                if (*p == AV_SAMPLE_FMT_FLTP || *p == AV_SAMPLE_FMT_FLT) {
                    a->sample_fmt = *p;
                    break;
                }
        }
        if (a->sample_fmt != AV_SAMPLE_FMT_FLTP && a->sample_fmt != AV_SAMPLE_FMT_FLT) {
            error = std::string("the sound encoder ") + f.audio + " takes no float samples";
            return nullptr;
        }
        // The rate grows with the channels: 96000 for mono, 192000 for stereo.
        a->bit_rate = 96000 * spec.channels;
        a->time_base = {1, spec.samplerate};
        a->flags |= AV_CODEC_FLAG_BITEXACT;
        a->thread_count = 1;
        if (s->fmt->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(a, acodec, nullptr);
        if (r < 0) {
            error = std::string("cannot open the sound encoder ") + f.audio + ": " + av_text(r);
            return nullptr;
        }
        s->astream = avformat_new_stream(s->fmt, nullptr);
        s->astream->time_base = a->time_base;
        avcodec_parameters_from_context(s->astream->codecpar, a);
        s->samples = av_frame_alloc();
        s->samples->format = a->sample_fmt;
        av_channel_layout_copy(&s->samples->ch_layout, &a->ch_layout);
        s->samples->sample_rate = a->sample_rate;
        // Room for the largest frame that sound_until sends. The fallback of 1024 has to match the
        // one there.
        s->samples->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
        if (av_frame_get_buffer(s->samples, 0) < 0) {
            error = "cannot make a sound frame";
            return nullptr;
        }
    }

    s->picture = av_frame_alloc();
    s->picture->format = v->pix_fmt;
    s->picture->width = v->width;
    s->picture->height = v->height;
    if (av_frame_get_buffer(s->picture, 0) < 0) {
        error = "cannot make a picture frame";
        return nullptr;
    }
    if (yuv) {
        // BGRA names the order of the bytes in memory, which is how a 32-bit ARGB number lies on a
        // little-endian machine.
        s->sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                nullptr, nullptr);
        if (!s->sws) {
            error = "cannot convert the pictures to YUV";
            return nullptr;
        }
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // The 1 marks the source as full range and the 0 the result as limited range, matching the
        // encoder's tags. Brightness is 0, and contrast and saturation are 1.0 in 16.16 fixed
        // point.
        sws_setColorspaceDetails(s->sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    s->io = memory_io(s->memory, true);
    s->fmt->pb = s->io;
    AVDictionary* mux = nullptr;
    // For both options 0 means repeat without end; the APNG muxer calls it plays and the GIF muxer
    // loop.
    if (!yuv) av_dict_set(&mux, spec.format == MovieFormat::apng ? "plays" : "loop", "0", 0);
    r = avformat_write_header(s->fmt, &mux);
    av_dict_free(&mux);
    if (r < 0) {
        error = std::string("cannot start the movie: ") + av_text(r);
        return nullptr;
    }
    s->header = true;
    return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(s)));
}

// Takes the whole track, interleaved by channel, and replaces any earlier one. Nothing is encoded
// here: frame and finish draw on it as the pictures advance, so it should be set before the first
// frame.
bool MovieWriter::sound(const std::vector<float>& samples, std::string& error) {
    if (!s_->audio) {
        error = "this movie has no sound track";
        return false;
    }
    s_->sound = samples;
    return true;
}

// Pixels come row by row, one 0xAARRGGBB number each, and the count must match the size given to
// open.
bool MovieWriter::frame(const std::vector<std::uint32_t>& argb, std::string& error) {
    State& s = *s_;
    const int w = s.spec.width, h = s.spec.height;
    if (argb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        error = "a frame of the wrong size";
        return false;
    }
    // The encoder may still be using the last picture, so drawing into a shared buffer would
    // change a frame already sent.
    int r = av_frame_make_writable(s.picture);
    if (r < 0) {
        error = "cannot make a picture frame: " + av_text(r);
        return false;
    }
    if (s.sws) {
        const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(argb.data())};
        const int stride[1] = {w * 4};
        sws_scale(s.sws, src, stride, 0, h, s.picture->data, s.picture->linesize);
    } else if (s.spec.format == MovieFormat::apng) {
        for (int y = 0; y < h; ++y) {
            // Rows are found through linesize, which may be larger than the row's pixels need
            // because FFmpeg pads rows for alignment.
            std::uint8_t* row = s.picture->data[0] + static_cast<std::ptrdiff_t>(y) * s.picture->linesize[0];
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
                row[3 * x] = (p >> 16) & 255;
                row[3 * x + 1] = (p >> 8) & 255;
                row[3 * x + 2] = p & 255;
            }
        }
    } else {
        // The nearest colour of the palette, found once for each colour met.
        const std::vector<std::uint32_t>& pal = s.spec.palette;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> seen;
        // Picks the entry with the smallest squared distance in red, green and blue, ignoring
        // alpha; on a tie the lower index wins. For 0x102030, black is at 256 + 1024 + 2304 = 3584
        // and white at 149699, so black is taken. Entries past 256 are not considered, as an index
        // is one byte.
        auto index = [&](std::uint32_t p) -> std::uint8_t {
            for (const auto& e : seen)
                if (e.first == p) return e.second;
            int best = 0;
            long long best_d = -1;
            for (std::size_t k = 0; k < pal.size() && k < 256; ++k) {
                const long long dr = static_cast<long long>((p >> 16) & 255) - ((pal[k] >> 16) & 255);
                const long long dg = static_cast<long long>((p >> 8) & 255) - ((pal[k] >> 8) & 255);
                const long long db = static_cast<long long>(p & 255) - (pal[k] & 255);
                const long long d = dr * dr + dg * dg + db * db;
                if (best_d < 0 || d < best_d) best_d = d, best = static_cast<int>(k);
            }
            // New colours go to the front, so recent ones are found soonest. Past 4096 colours the
            // search still works but its result is no longer kept, which bounds the list.
            if (seen.size() < 4096) seen.insert(seen.begin(), {p, static_cast<std::uint8_t>(best)});
            return static_cast<std::uint8_t>(best);
        };
        // In PAL8 the second plane is the palette, 256 numbers of 32 bits, and the first holds one
        // index per pixel. Unused entries become opaque black.
        std::uint32_t* palette = reinterpret_cast<std::uint32_t*>(s.picture->data[1]);
        for (std::size_t k = 0; k < 256; ++k) palette[k] = k < pal.size() ? pal[k] : 0xff000000u;
        std::uint32_t last = ~0u;
        std::uint8_t last_index = 0;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = s.picture->data[0] + static_cast<std::ptrdiff_t>(y) * s.picture->linesize[0];
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
                if (p != last) last = p, last_index = index(p);
                row[x] = last_index;
            }
        }
    }
    s.picture->pts = s.frames++;
    if (!s.encode(s.video, s.vstream, s.picture, error)) return false;
    // The sound that plays up to the end of this frame.
    return s.sound_until(s.frames * s.spec.samplerate / s.spec.fps, false, error);
}

// The order matters: each encoder must give up its delayed packets before the trailer closes the
// file. Sound left after the last picture is written too, so the track can outlast the pictures.
// No frame may follow, as a drained encoder takes no more input.
bool MovieWriter::finish(std::string& bytes, std::string& error) {
    State& s = *s_;
    if (!s.encode(s.video, s.vstream, nullptr, error)) return false;
    if (s.audio) {
        if (!s.sound_until(static_cast<std::int64_t>(s.sound.size()), true, error)) return false;
        if (!s.encode(s.audio, s.astream, nullptr, error)) return false;
    }
    const int r = av_write_trailer(s.fmt);
    if (r < 0) {
        error = std::string("cannot finish the movie: ") + av_text(r);
        return false;
    }
    // The I/O context has a buffer of its own, and bytes still in it would be missing from the
    // string moved out next.
    avio_flush(s.io);
    bytes = std::move(s.memory.bytes);
    return true;
}

// The sizes and codec names come from the stream headers, while the frame and sample counts come
// from decoding everything. With several streams of one kind the last one opened sets the header
// facts and the counts add up.
bool read_movie(const std::string& bytes, MovieFacts& out, std::string& error) {
    out = {};
    Memory m;
    m.bytes = bytes;
    AVIOContext* io = memory_io(m, false);
    AVFormatContext* fmt = avformat_alloc_context();
    // Setting pb before opening makes FFmpeg read through these callbacks, which is why no file
    // name is given below.
    fmt->pb = io;
    int r = avformat_open_input(&fmt, nullptr, nullptr, nullptr);
    if (r < 0) {
        // A failed open has already freed the format context, but not an I/O context supplied by
        // the caller.
        free_io(io);
        error = "not a movie: " + av_text(r);
        return false;
    }
    bool ok = avformat_find_stream_info(fmt, nullptr) >= 0;
    std::vector<AVCodecContext*> decoders(fmt->nb_streams, nullptr);
    for (unsigned k = 0; ok && k < fmt->nb_streams; ++k) {
        const AVCodecParameters* par = fmt->streams[k]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        // A stream without a usable decoder keeps its null entry and is left out of the facts; it
        // does not make the call fail.
        if (!codec) continue;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, par);
        if (avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            continue;
        }
        decoders[k] = c;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.width = par->width;
            out.height = par->height;
            out.video_codec = codec->name;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.channels = par->ch_layout.nb_channels;
            out.samplerate = par->sample_rate;
            out.audio_codec = codec->name;
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, frame) >= 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) ++out.frames;
            // nb_samples counts one channel, so a stereo second at 48000 Hz adds 48000.
            if (c->codec_type == AVMEDIA_TYPE_AUDIO) out.sound_samples += frame->nb_samples;
        }
    };
    while (ok && av_read_frame(fmt, packet) >= 0) {
        AVCodecContext* c = decoders[static_cast<std::size_t>(packet->stream_index)];
        if (c && avcodec_send_packet(c, packet) >= 0) drain(c);
        av_packet_unref(packet);
    }
    for (AVCodecContext* c : decoders)
        if (c) {
            // A null packet marks the end of the stream and releases the frames that the decoder
            // was holding back; without it the counts could fall short.
            avcodec_send_packet(c, nullptr);
            drain(c);
        }
    for (AVCodecContext*& c : decoders) avcodec_free_context(&c);
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Closing leaves a caller's I/O context alone, so io is still valid here and is freed after
    // it.
    avformat_close_input(&fmt);
    free_io(io);
    if (!ok) error = "cannot read the movie's streams";
    return ok;
}

}  // namespace vt::explore
