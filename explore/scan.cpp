/*
 * Estimates Lyapunov exponents by running one Estimator for each swept value or each pixel of a
 * plane, shared out over threads, and turns the results into CSV text, a curve or a coloured
 * picture. A plane can be computed in shards, bands of whole rows laid down by shard_rows. A shard
 * file is a short text header, then the values as little-endian doubles. The command line from
 * shard_command goes into that header: merge_shards takes equal text as the sign that shards
 * belong together, and plane_of_command reads the axes back out of it. Functions that can fail
 * return false with a line in error, and those on shard files also set io when the file system
 * failed rather than the content.
 */
#include "scan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <sstream>

#include "explore/density.h"
#include "host/number.h"
#include "explore/draw.h"
#include "explore/work.h"
#include "files/output.h"

namespace vt::explore {
namespace {

// Packs three endings into one double: NaN for a blowup, minus infinity for a collapse, else the
// exponent. plane_colours and the CSV depend on these two special values, so they must stay
// distinct from any finite exponent.
double outcome(const Result& r) {
    if (r.kind == Result::blowup) return std::numeric_limits<double>::quiet_NaN();
    if (r.kind == Result::collapse) return -std::numeric_limits<double>::infinity();
    return r.exponent;
}

// A few pixels per job: enough work to outweigh taking it.
constexpr std::size_t kPixelsPerJob = 8;

}  // namespace

// Runs one estimator per swept value. Piece k writes only out[k] and errors[k], both sized
// beforehand, so the worker threads need no lock.
bool sweep(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const SweepTask& task, int threads, std::vector<SweepPoint>& out, std::string& error) {
    // An end before first counts as an empty sweep; without the clamp the negative count would
    // become a huge size in assign.
    const int count = std::max(0, task.end() - task.first);
    out.assign(static_cast<std::size_t>(count), {});
    std::vector<std::string> errors(out.size());
    run_pieces(count, threads, static_cast<std::uint64_t>(count), "sweep", [&](int k, int, Tally& tally) {
        const std::size_t i = static_cast<std::size_t>(k);
        // The options are copied because the swept value is appended to them, and the original is
        // shared by all the threads.
        Options o = options;
        out[i].value = task.at(task.first + k);
        o.fixed.push_back({task.selector, out[i].value});
        // When make gives nothing, the point keeps its value and a default result, and the message
        // in errors[i] is left for none_failed after the run.
        std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, o, errors[i]);
        if (e) out[i].result = e->run();
        ++tally;
    });
    return none_failed(errors, error);
}

// Draws the exponent against the swept value, with a dashed-in reference at zero that the vertical
// range is made to contain.
bool write_sweep(const std::string& file, const std::string& title, const SweepTask& task,
                 const std::vector<SweepPoint>& points, std::string& error) {
    std::vector<double> xs, ys;
    double lo = 0, hi = 0;
    bool any = false;
    for (const SweepPoint& p : points) {
        xs.push_back(p.value);
        // Blowups and collapses both go in as NaN, so neither can stretch the vertical range found
        // below.
        ys.push_back(p.result.kind == Result::ok ? p.result.exponent : NAN);
        if (std::isfinite(ys.back())) {
            lo = any ? std::min(lo, ys.back()) : ys.back();
            hi = any ? std::max(hi, ys.back()) : ys.back();
            any = true;
        }
    }
    // Zero is brought into the range whatever the sign of the exponents, so that the line drawn at
    // 0 lies inside the view.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // A margin of 5 percent at each end: exponents from -0.4 to 0.6 give a pad of 0.05 and a view
    // from -0.45 to 0.65. If every finite value is 0, or there is none, the pad of 0.5 keeps the
    // view from having no height.
    const double pad = hi > lo ? (hi - lo) * 0.05 : 0.5;
    // A sweep may run downwards, but the axis is given in rising order. Equal ends are widened to
    // a span of 1 so the axis has a width.
    double x0 = std::min(task.from, task.to), x1 = std::max(task.from, task.to);
    if (!(x1 > x0)) x1 = x0 + 1;
    Format format;
    if (!picture_format(file, format, error)) return false;
    Figure fig(900, 560, Style::white, false, format);
    fig.set_view({x0, x1, task.selector}, {lo - pad, hi + pad, "exponent per step"});
    fig.hline(0, fig.ink(), true);
    fig.curve(xs, ys, fig.palette(0));
    fig.finish(title);
    return fig.write(file, error);
}

// Goes through outcome, so a collapse stays distinct from a blowup here, while the curve of
// write_sweep gets NaN for both.
std::string sweep_csv(const std::vector<SweepPoint>& points) {
    std::string s = "value,exponent,error\n";
    for (const SweepPoint& p : points)
        s += host::number_text(p.value) + "," + host::number_text(outcome(p.result)) + "," + host::number_text(p.result.error) +
             "\n";
    return s;
}

// Gives shard index the rows [first, last). A shard's last is the next one's first, computed by
// the same formula, so the shards cover the height without gap or overlap: 10 rows in 3 shards are
// 0-3, 3-6 and 6-10. open_shard recomputes these bounds, so another rounding would make it reject
// shards already written.
void shard_rows(int height, int index, int count, int& first, int& last) {
    first = static_cast<int>(static_cast<long>(height) * index / count);
    last = static_cast<int>(static_cast<long>(height) * (index + 1) / count);
}

// Computes one shard's rows; out holds only those, with its first value belonging to row first of
// the whole picture. Jobs cover separate runs of pixels and have an error slot of their own, so
// threads do not write to the same element.
bool plane(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const PlaneTask& task, int shard, int shards, int threads, std::vector<double>& out,
           std::string& error) {
    int first, last;
    shard_rows(task.height, shard, shards, first, last);
    const std::size_t width = static_cast<std::size_t>(task.width);
    const std::size_t pixels = width * static_cast<std::size_t>(last - first);
    out.assign(pixels, 0.0);
    // Rounded up so that a last, partly filled job is counted: 20 pixels at 8 a job make 3 jobs,
    // the third with 4 pixels.
    const std::size_t jobs = (pixels + kPixelsPerJob - 1) / kPixelsPerJob;
    std::vector<std::string> errors(jobs);
    run_pieces(static_cast<int>(jobs), threads, pixels, "plane", [&](int job, int, Tally& tally) {
        const std::size_t j = static_cast<std::size_t>(job);
        for (std::size_t p = j * kPixelsPerJob; p < std::min(pixels, (j + 1) * kPixelsPerJob); ++p) {
            // p counts within the shard, so only the row needs first added. With a width of 100
            // and first 50, p = 205 is column 5 of row 52.
            const double x = task.x_at(static_cast<int>(p % width));
            const double y = task.y_at(first + static_cast<int>(p / width));
            Options o = options;
            // Without a sequence both values are fixed together for the run. With one, its letters
            // become a list of drives in order, 'A' taking the x value and any other letter the y
            // value.
            if (task.sequence.empty()) {
                o.fixed.push_back({task.x_selector, x});
                o.fixed.push_back({task.y_selector, y});
            } else {
                for (char c : task.sequence)
                    o.sequence.push_back(c == 'A' ? Drive{task.x_selector, x} : Drive{task.y_selector, y});
            }
            std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, o, errors[j]);
            // Ends this job only: its remaining pixels keep 0.0, and the message in errors[j] goes
            // to none_failed.
            if (!e) return;
            const Result r = e->run();
            // Only a run that ended well and is timed is given per unit of time; a blowup or
            // collapse must go through outcome to keep its special value.
            out[p] = r.kind == Result::ok && r.timed ? r.per_time() : outcome(r);
            ++tally;
        }
    });
    return none_failed(errors, error);
}

// Maps values to opaque pixels, alpha in the top byte, then red, green and blue. Both scales start
// from black at zero, so the border between negative and positive exponents shows as a dark line
// between gold and blue.
std::vector<std::uint32_t> plane_colours(const std::vector<double>& exponents) {
    std::vector<std::uint32_t> rgb(exponents.size());
    auto mix = [](double t, double r, double g, double b) {
        // The clamp lets minus infinity through as full brightness. The square root lifts small
        // values: t = 0.25 gives half brightness, not a quarter.
        t = std::sqrt(std::clamp(t, 0.0, 1.0));
        auto c = [&](double v) { return static_cast<std::uint32_t>(std::lround(255 * t * v)); };
        return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
    };
    for (std::size_t k = 0; k < exponents.size(); ++k) {
        const double l = exponents[k];
        // NaN has to be tested first: it fails every comparison, so it would otherwise fall into
        // the last branch and reach lround.
        if (std::isnan(l))
            rgb[k] = 0xFF808080u;
        else if (l <= 0)
            rgb[k] = mix(-l / 2, 1.0, 0.82, 0.2);
        else
            rgb[k] = mix(l, 0.45, 0.75, 1.0);
    }
    return rgb;
}

// The picture alone, without axes or title; exponents must hold width x height values, row by row
// from the top.
bool write_plane(const std::string& file, int width, int height, const std::vector<double>& exponents,
                 std::string& error) {
    Format format;
    if (!picture_format(file, format, error)) return false;
    Figure fig(width, height, Style::dark, true, format);
    fig.image(plane_colours(exponents));
    return fig.write(file, error);
}

bool write_plane(const std::string& file, const PlaneTask& task, const std::string& cls,
                 const std::vector<double>& exponents, std::string& error) {
    const bool sequence = !task.sequence.empty();
    // With a sequence the axis labels also say which letter each message stands for in it.
    const Axis x{task.x0, task.x1, task.x_selector + (sequence ? " (A)" : "")};
    const Axis y{task.y0, task.y1, task.y_selector + (sequence ? " (B)" : "")};
    Format format;
    if (!picture_format(file, format, error)) return false;
    auto figure = figure_for_grid(task.width, task.height, x, y, Style::dark, false, format);
    Figure& fig = *figure;
    std::vector<std::uint32_t> colours = plane_colours(exponents);
    // The plot area may come out at another size than the grid, and image is given one colour per
    // pixel of that area. Scaling the colours by nearest neighbour adds no shades that belong to
    // no computed value.
    if (fig.plot_width() != task.width || fig.plot_height() != task.height)
        colours = scale_nearest(colours, task.width, task.height, fig.plot_width(), fig.plot_height());
    fig.image(colours);
    fig.finish(cls + (sequence ? ", " + task.sequence : "") + ": Lyapunov exponent, gold < 0 < blue");
    return fig.write(file, error);
}

namespace {

// The whole first line of a shard file, compared exactly by open_shard; changing it makes files
// written earlier unreadable.
const char* const kMagic = "vt lyapunov shard 1";

// A word as a shell reads it back: in single quotes, a quote as '\''.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A word as it is where a shell takes it so, else quoted.
std::string word(const std::string& s) {
    // An empty word counts as not plain, since without quotes it would vanish from the command
    // line.
    const bool plain = !s.empty() && s.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789_.,+-=/:@%^") == std::string::npos;
    return plain ? s : quoted(s);
}

// The words of a command line as a shell splits them: spaces apart, '...'
// taken as it is, a backslash taking the next byte.
std::vector<std::string> shell_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that '' yields an empty word while a run of spaces
    // yields none.
    bool in_word = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'') {
            // Quoted parts join whatever touches them: 'it'\''s' is read as it, a quote and s, one
            // word. With no closing quote the rest of the line is taken, and k set to the line's
            // length ends the loop.
            const std::size_t end = line.find('\'', k + 1);
            word += line.substr(k + 1, end == std::string::npos ? end : end - k - 1);
            k = end == std::string::npos ? line.size() : end;
            // A backslash as the very last byte has nothing to take and is kept as an ordinary
            // character by the branch after this one.
            in_word = true;
        } else if (c == '\\' && k + 1 < line.size()) {
            word += line[++k];
            in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// A whole number in plain decimal digits, from lo to hi.
bool whole(std::string_view t, long long lo, long long hi, int& out) {
    long long v = 0;
    // from_chars stops at the first byte that is no digit, so end must be checked to refuse "12x";
    // a number too large for long long comes back in ec. out is written only on success, and lo
    // and hi must fit an int for the cast.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty() || t[0] == '+' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// "KEY A B": two whole numbers from lo to hi.
bool pair_line(std::string_view line, std::string_view key, long long lo, long long hi, int& a, int& b) {
    // The space after the key is required, so a longer word that merely begins with the key does
    // not match.
    if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' ')
        return false;
    line.remove_prefix(key.size() + 1);
    // Splits at the first space; a second one would land in the last number and make whole refuse
    // it. a may already be set when b fails.
    const std::size_t space = line.find(' ');
    return space != std::string_view::npos && whole(line.substr(0, space), lo, hi, a) &&
           whole(line.substr(space + 1), lo, hi, b);
}

// The bytes of a shard file: read whole from where it is, in pieces.
struct Reader {
    // The descriptor belongs to the Reader, which closes it on every way out. A copy would close
    // it a second time, so pass it by reference.
    int fd = -1;
    struct stat st {};
    ~Reader() {
        if (fd >= 0) close(fd);
    }
    // Up to n bytes at offset; how many there were, or -1.
    long long read_at(std::uint64_t offset, char* to, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            // pread may give fewer bytes than asked, so the loop goes on until n bytes or the end
            // of the file. It works at a given offset and leaves the file position alone. On -1
            // errno is still set for the caller's message.
            const ssize_t r = pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        return static_cast<long long>(got);
    }
};

// Bounds the byte buffers to about 512 KiB, however large the shard.
constexpr std::size_t kChunk = 1 << 16;  // doubles read or written at a time

// Writes the bit pattern lowest byte first, using shifts, so the file does not depend on the
// machine's byte order. NaN and minus infinity survive too, which a shard needs for blowups and
// collapses.
void to_le(const double* v, std::size_t n, unsigned char* out) {
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t u = std::bit_cast<std::uint64_t>(v[k]);
        for (int b = 0; b < 8; ++b)
            out[k * 8 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(u >> (8 * b));
    }
}

// Undoes to_le. Each byte is widened before the shift, because a shift by up to 56 does not fit in
// an int.
void from_le(const unsigned char* in, std::size_t n, double* v) {
    for (std::size_t k = 0; k < n; ++k) {
        std::uint64_t u = 0;
        for (int b = 0; b < 8; ++b)
            u |= static_cast<std::uint64_t>(in[k * 8 + static_cast<std::size_t>(b)]) << (8 * b);
        v[k] = std::bit_cast<double>(u);
    }
}

// The values of a shard whose header has been read, into out.
bool read_values(Reader& r, const std::string& file, const Shard& s, double* out, std::string& error,
                 bool& io) {
    // Reads the values in chunks straight into out, which must have room for width x (last -
    // first) doubles.
    const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.last - s.first);
    std::vector<unsigned char> bytes(std::min(n, kChunk) * 8 + 1);
    std::uint64_t at = s.offset;
    for (std::size_t done = 0; done < n;) {
        const std::size_t part = std::min(n - done, kChunk);
        const long long got = r.read_at(at, reinterpret_cast<char*>(bytes.data()), part * 8);
        if (got < 0) {
            io = true;
            error = "cannot read " + file + ": " + std::strerror(errno);
            return false;
        }
        // open_shard has already compared the length, so a short read here means the file shrank
        // in between.
        if (static_cast<std::size_t>(got) != part * 8) {
            error = file + ": holds " + std::to_string(done * 8 + static_cast<std::size_t>(got)) +
                    " bytes of values, not " + std::to_string(n * 8);
            return false;
        }
        from_le(bytes.data(), part, out + done);
        done += part;
        at += part * 8;
    }
    // One byte past the values is tried, to notice a file that has grown since its length was
    // taken.
    char extra = 0;
    const long long more = r.read_at(at, &extra, 1);
    if (more > 0) {
        error = file + ": holds more than the " + std::to_string(n * 8) + " bytes of values its header names";
        return false;
    }
    return true;
}

// Opens the file and checks its header and exact length, leaving r ready for read_values and
// s.offset at the first value. io is true only for system errors; a malformed file leaves it
// false.
bool open_shard(Reader& r, const std::string& file, Shard& s, std::string& error, bool& io) {
    io = false;
    auto cannot = [&](int e) {
        io = true;
        error = "cannot read " + file + ": " + std::strerror(e);
        return false;
    };
    r.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.fd < 0) return cannot(errno);
    if (fstat(r.fd, &r.st) != 0) return cannot(errno);
    if (S_ISDIR(r.st.st_mode)) return cannot(EISDIR);
    if (!S_ISREG(r.st.st_mode)) {
        error = file + ": not a regular file: a shard is read from a file of known length";
        return false;
    }
    auto bad = [&](const std::string& why) {
        error = file + ": " + why;
        return false;
    };
    // The header: six lines, the last empty, within max_shard_header bytes.
    std::string head(std::min<std::uint64_t>(max_shard_header, static_cast<std::uint64_t>(r.st.st_size)),
                     '\0');
    const long long got = r.read_at(0, head.data(), head.size());
    if (got < 0) return cannot(errno);
    head.resize(static_cast<std::size_t>(got));
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    // Stops at the sixth line because head usually reaches into the values, where a newline byte
    // is just data. After the loop, at is the offset of the first value.
    while (lines.size() < 6) {
        const std::size_t nl = head.find('\n', at);
        if (nl == std::string::npos) break;
        lines.push_back(std::string_view(head).substr(at, nl - at));
        at = nl + 1;
    }
    if (lines.empty() || lines[0] != kMagic) return bad("not a shard of vt lyapunov --plane");
    // If head is filled to the limit and still lacks six lines, the header is too long; if it is
    // shorter, the file ended too early.
    if (lines.size() < 6)
        return bad(head.size() == max_shard_header
                       ? "a header longer than " + std::to_string(max_shard_header) + " bytes"
                       : "a damaged header");
    if (lines[1].substr(0, 8) != "command ") return bad("no command line");
    // Copied, since lines only points into head, which is gone on return.
    s.command = std::string(lines[1].substr(8));
    // Shards count from 0, so index must be below count. Refusing more shards than rows means each
    // has at least one row, and so at least one value.
    if (!pair_line(lines[2], "shard", 0, max_side, s.index, s.count) ||
        !pair_line(lines[3], "size", 1, max_side, s.width, s.height) ||
        !pair_line(lines[4], "rows", 0, max_side, s.first, s.last) || !lines[5].empty() || s.count < 1 ||
        s.index >= s.count || s.count > s.height)
        return bad("a damaged header");
    // The row bounds are recomputed rather than believed, because merge_shards uses first to place
    // the values in the whole picture.
    int first, last;
    shard_rows(s.height, s.index, s.count, first, last);
    if (first != s.first || last != s.last) return bad("rows that are not those of its shard");
    s.offset = at;
    // The length must match exactly: a width of 100 and rows 50 to 60 call for 8000 bytes after
    // the header.
    const std::uint64_t want =
        static_cast<std::uint64_t>(s.width) * static_cast<std::uint64_t>(s.last - s.first) * 8;
    const std::uint64_t have = static_cast<std::uint64_t>(r.st.st_size) - at;
    if (have != want)
        return bad("holds " + std::to_string(have) + " bytes of values, not " + std::to_string(want));
    return true;
}

}  // namespace

// Reads back what shard_command writes. The class is the first word that is neither an option nor
// an option's value, and what follows it is not looked at. False if --plane is absent or its
// numbers are bad; task may be partly filled by then.
bool plane_of_command(const std::string& command, PlaneTask& task, std::string& cls) {
    const std::vector<std::string> words = shell_words(command);
    const auto number = [](const std::string& w, double& v) {
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be a number. from_chars also accepts inf and nan, which make no
        // axis, hence isfinite.
        return ec == std::errc() && p == w.data() + w.size() && std::isfinite(v);
    };
    bool plane = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        const std::size_t left = words.size() - k - 1;
        // Two axes of a selector and two numbers each take six words, so k skips them all.
        if (w == "--plane" && left >= 6) {
            task.x_selector = words[k + 1];
            task.y_selector = words[k + 4];
            plane = number(words[k + 2], task.x0) && number(words[k + 3], task.x1) &&
                    number(words[k + 5], task.y0) && number(words[k + 6], task.y1);
            k += 6;
        } else if (w == "--size" && left >= 1) {
            const std::string& size = words[++k];
            const std::size_t x = size.find('x');
            if (x == std::string::npos ||
                !whole(std::string_view(size).substr(0, x), 1, max_side, task.width) ||
                !whole(std::string_view(size).substr(x + 1), 1, max_side, task.height))
                return false;
        } else if (w == "--sequence" && left >= 1) {
            task.sequence = words[++k];
        } else if (w.size() > 1 && w[0] == '-' && left >= 1) {
            // Any other option is taken to have exactly one value. An option without a value, if
            // added to shard_command, would swallow the next word here, perhaps the class.
            ++k;  // -m, --exact, --steps, --transient and their values
        } else {
            cls = w;
            return plane;
        }
    }
    return false;
}

// This text is a shard's identity: merge_shards compares it byte for byte, so the same task must
// always give the same text. The shard's index is not in it, since that would make shards of one
// picture differ.
std::string shard_command(const Setup& setup, const Options& options, const PlaneTask& task) {
    // Options, then the class and its arguments, as the command is typed.
    std::string c;
    for (const std::string& m : setup.messages) c += "-m " + quoted(m) + " ";
    for (const Drive& d : setup.exact)
        c += "--exact " + quoted(d.selector + " " + host::number_text(d.value)) + " ";
    // Values fixed through the options are written just like those of setup.exact, after them, so
    // the text no longer tells the two apart.
    for (const Drive& d : options.fixed)
        c += "--exact " + quoted(d.selector + " " + host::number_text(d.value)) + " ";
    c += "--steps " + std::to_string(options.steps) + " --transient " + std::to_string(options.transient) +
         " --plane " + word(task.x_selector) + " " + host::number_text(task.x0) + " " + host::number_text(task.x1) + " " +
         word(task.y_selector) + " " + host::number_text(task.y0) + " " + host::number_text(task.y1) + " --size " +
         std::to_string(task.width) + "x" + std::to_string(task.height);
    if (!task.sequence.empty()) c += " --sequence " + task.sequence;
    c += " " + word(setup.cls);
    for (const std::string& arg : setup.args) c += " " + word(arg);
    return c;
}

bool write_shard(const std::string& file, const Shard& s, std::string& error, bool& io) {
    io = false;
    // The header is read by lines, so a break in the command would push the later fields out of
    // place. This is a fault of the input, so io stays false.
    if (s.command.find_first_of("\n\r") != std::string::npos) {
        error = file + ": the command line holds a line break, which a shard's header cannot";
        return false;
    }
    char numbers[128];
    // The doubled newline at the end makes the empty sixth line that closes the header. Six ints
    // of at most 11 characters and the words fit well within the buffer.
    std::snprintf(numbers, sizeof numbers, "shard %d %d\nsize %d %d\nrows %d %d\n\n", s.index, s.count,
                  s.width, s.height, s.first, s.last);
    const std::string header = std::string(kMagic) + "\ncommand " + s.command + "\n" + numbers;
    files::Output out;
    // Set ahead so that every failure from here on counts as one of output; it is cleared only
    // once commit has succeeded.
    io = true;
    if (!out.open(file, error) || !out.write(header.data(), header.size(), error)) return false;
    std::vector<unsigned char> bytes(std::min(s.values.size(), kChunk) * 8);
    for (std::size_t k = 0; k < s.values.size(); k += kChunk) {
        const std::size_t n = std::min(kChunk, s.values.size() - k);
        to_le(s.values.data() + k, n, bytes.data());
        if (!out.write(bytes.data(), n * 8, error)) return false;
    }
    if (!out.commit(error)) return false;
    io = false;
    return true;
}

// With values false only the header and the length are checked, which is how merge_shards looks
// over its files cheaply.
bool read_shard(const std::string& file, Shard& s, std::string& error, bool& io, bool values) {
    Reader r;
    // Emptied first, so a reused Shard never shows values left from an earlier file.
    s.values.clear();
    if (!open_shard(r, file, s, error, io)) return false;
    if (!values) return true;
    s.values.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.last - s.first));
    return read_values(r, file, s, s.values.data(), error, io);
}

// Works in two passes. The first reads only headers and settles that the set is complete, before
// room for the whole picture is taken; the second reads each file's values directly into their
// rows. The files may come in any order.
bool merge_shards(const std::vector<std::string>& files, std::vector<double>& values, int& width, int& height,
                  std::string& command, std::string& error, bool& io) {
    io = false;
    if (files.empty()) {
        error = "no shards";
        return false;
    }
    std::vector<Shard> shards(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!read_shard(files[k], shards[k], error, io, false)) return false;
    const Shard& a = shards.front();
    std::vector<std::size_t> seen(static_cast<std::size_t>(a.count), 0);
    for (std::size_t k = 0; k < shards.size(); ++k) {
        const Shard& s = shards[k];
        // This comes before seen is touched: open_shard keeps index below the shard's own count,
        // and only an equal count makes it a valid index into seen.
        if (s.command != a.command || s.count != a.count || s.width != a.width || s.height != a.height) {
            error = files[k] + ": shard " + std::to_string(s.index) + " of " + std::to_string(s.count) +
                    " is of another command than " + files.front();
            return false;
        }
        if (seen[static_cast<std::size_t>(s.index)]++) {
            error = "shard " + std::to_string(s.index) + " of " + std::to_string(s.count) + " is given twice";
            return false;
        }
    }
    std::string missing;
    int absent = 0;
    // absent counts every missing shard, but only the first 8 are named: with 10 missing the
    // message lists eight and adds "and 2 more".
    for (int k = 0; k < a.count; ++k)
        if (!seen[static_cast<std::size_t>(k)] && ++absent <= 8)
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    if (absent) {
        error = "missing shard" + std::string(absent == 1 ? " " : "s ") + missing +
                (absent > 8 ? " and " + std::to_string(absent - 8) + " more" : "") + " of " +
                std::to_string(a.count);
        return false;
    }
    width = a.width;
    height = a.height;
    command = a.command;
    values.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0);
    for (std::size_t k = 0; k < files.size(); ++k) {
        Reader r;
        Shard s;
        if (!open_shard(r, files[k], s, error, io)) return false;
        // The file was closed after the first pass and may have been replaced, so its command and
        // index are compared again before its values are placed.
        if (s.command != a.command || s.index != shards[k].index) {
            error = files[k] + ": changed while being merged";
            return false;
        }
        // Row first begins at first x width in the whole picture: a shard starting at row 50 of a
        // picture 100 wide goes in from value 5000.
        if (!read_values(r, files[k], s,
                         values.data() + static_cast<std::size_t>(s.first) * static_cast<std::size_t>(width),
                         error, io))
            return false;
    }
    return true;
}

}  // namespace vt::explore
