#include "scan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "explore/density.h"
#include "explore/draw.h"
#include "explore/work.h"

namespace vt::explore {
namespace {

double outcome(const Result& r) {
    if (r.kind == Result::blowup) return std::numeric_limits<double>::quiet_NaN();
    if (r.kind == Result::collapse) return -std::numeric_limits<double>::infinity();
    return r.exponent;
}

// A few pixels per job: enough work to outweigh taking it.
constexpr std::size_t kPixelsPerJob = 8;

}  // namespace

bool sweep(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const SweepTask& task, int threads, std::vector<SweepPoint>& out, std::string& error) {
    const int count = std::max(0, task.end() - task.first);
    out.assign(static_cast<std::size_t>(count), {});
    std::vector<std::string> errors(out.size());
    run_pieces(count, threads, static_cast<std::uint64_t>(count), "sweep", [&](int k, int, Tally& tally) {
        const std::size_t i = static_cast<std::size_t>(k);
        Options o = options;
        out[i].value = task.at(task.first + k);
        o.fixed.push_back({task.selector, out[i].value});
        std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, o, errors[i]);
        if (e) out[i].result = e->run();
        ++tally;
    });
    return none_failed(errors, error);
}

bool write_sweep(const std::string& file, const std::string& title, const SweepTask& task,
                 const std::vector<SweepPoint>& points, std::string& error) {
    std::vector<double> xs, ys;
    double lo = 0, hi = 0;
    bool any = false;
    for (const SweepPoint& p : points) {
        xs.push_back(p.value);
        ys.push_back(p.result.kind == Result::ok ? p.result.exponent : NAN);
        if (std::isfinite(ys.back())) {
            lo = any ? std::min(lo, ys.back()) : ys.back();
            hi = any ? std::max(hi, ys.back()) : ys.back();
            any = true;
        }
    }
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    const double pad = hi > lo ? (hi - lo) * 0.05 : 0.5;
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

std::string sweep_csv(const std::vector<SweepPoint>& points) {
    std::string s = "value,exponent,error\n";
    for (const SweepPoint& p : points)
        s += number_text(p.value) + "," + number_text(outcome(p.result)) + "," + number_text(p.result.error) +
             "\n";
    return s;
}

void shard_rows(int height, int index, int count, int& first, int& last) {
    first = static_cast<int>(static_cast<long>(height) * index / count);
    last = static_cast<int>(static_cast<long>(height) * (index + 1) / count);
}

bool plane(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const Options& options,
           const PlaneTask& task, int shard, int shards, int threads, std::vector<double>& out,
           std::string& error) {
    int first, last;
    shard_rows(task.height, shard, shards, first, last);
    const std::size_t width = static_cast<std::size_t>(task.width);
    const std::size_t pixels = width * static_cast<std::size_t>(last - first);
    out.assign(pixels, 0.0);
    const std::size_t jobs = (pixels + kPixelsPerJob - 1) / kPixelsPerJob;
    std::vector<std::string> errors(jobs);
    run_pieces(static_cast<int>(jobs), threads, pixels, "plane", [&](int job, int, Tally& tally) {
        const std::size_t j = static_cast<std::size_t>(job);
        for (std::size_t p = j * kPixelsPerJob; p < std::min(pixels, (j + 1) * kPixelsPerJob); ++p) {
            const double x = task.x_at(static_cast<int>(p % width));
            const double y = task.y_at(first + static_cast<int>(p / width));
            Options o = options;
            if (task.sequence.empty()) {
                o.fixed.push_back({task.x_selector, x});
                o.fixed.push_back({task.y_selector, y});
            } else {
                for (char c : task.sequence)
                    o.sequence.push_back(c == 'A' ? Drive{task.x_selector, x} : Drive{task.y_selector, y});
            }
            std::unique_ptr<Estimator> e = Estimator::make(cls, f, setup, o, errors[j]);
            if (!e) return;
            const Result r = e->run();
            out[p] = r.kind == Result::ok && r.timed ? r.per_time() : outcome(r);
            ++tally;
        }
    });
    return none_failed(errors, error);
}

std::vector<std::uint32_t> plane_colours(const std::vector<double>& exponents) {
    std::vector<std::uint32_t> rgb(exponents.size());
    auto mix = [](double t, double r, double g, double b) {
        t = std::sqrt(std::clamp(t, 0.0, 1.0));
        auto c = [&](double v) { return static_cast<std::uint32_t>(std::lround(255 * t * v)); };
        return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
    };
    for (std::size_t k = 0; k < exponents.size(); ++k) {
        const double l = exponents[k];
        if (std::isnan(l))
            rgb[k] = 0xFF808080u;
        else if (l <= 0)
            rgb[k] = mix(-l / 2, 1.0, 0.82, 0.2);
        else
            rgb[k] = mix(l, 0.45, 0.75, 1.0);
    }
    return rgb;
}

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
    const Axis x{task.x0, task.x1, task.x_selector + (sequence ? " (A)" : "")};
    const Axis y{task.y0, task.y1, task.y_selector + (sequence ? " (B)" : "")};
    // The margins depend on the picture's size through its font: grow the
    // picture until the plot inside it has one pixel per exponent.
    Format format;
    if (!picture_format(file, format, error)) return false;
    int width = task.width + 80, height = task.height + 60;
    for (int k = 0; k < 8; ++k) {
        Figure probe(width, height, Style::dark, false, format);
        probe.set_view(x, y);
        const int dw = task.width - probe.plot_width(), dh = task.height - probe.plot_height();
        if (dw == 0 && dh == 0) break;
        width += dw;
        height += dh;
    }
    Figure fig(width, height, Style::dark, false, format);
    fig.set_view(x, y);
    std::vector<std::uint32_t> colours = plane_colours(exponents);
    if (fig.plot_width() != task.width || fig.plot_height() != task.height)
        colours = scale_nearest(colours, task.width, task.height, fig.plot_width(), fig.plot_height());
    fig.image(colours);
    fig.finish(cls + (sequence ? ", " + task.sequence : "") + ": Lyapunov exponent, gold < 0 < blue");
    return fig.write(file, error);
}

bool plane_of_command(const std::string& command, PlaneTask& task, std::string& cls) {
    // The words as the command wrote them: a quoted message is one word.
    std::vector<std::string> words;
    for (std::size_t k = 0; k < command.size();) {
        if (command[k] == ' ') {
            ++k;
            continue;
        }
        std::size_t end = command[k] == '\'' ? command.find("' ", k + 1) : command.find(' ', k);
        if (end == std::string::npos) end = command.size();
        words.push_back(command.substr(k, end - k + (command[k] == '\'' && end < command.size())));
        k = end + 1;
    }
    const auto number = [](const std::string& w, double& v) {
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        return ec == std::errc() && p == w.data() + w.size();
    };
    bool plane = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        const std::size_t left = words.size() - k - 1;
        if (w == "--plane" && left >= 6) {
            task.x_selector = words[k + 1];
            task.y_selector = words[k + 4];
            plane = number(words[k + 2], task.x0) && number(words[k + 3], task.x1) &&
                    number(words[k + 5], task.y0) && number(words[k + 6], task.y1);
            k += 6;
        } else if (w == "--size" && left >= 1) {
            if (std::sscanf(words[k + 1].c_str(), "%dx%d", &task.width, &task.height) != 2) return false;
            ++k;
        } else if (w == "--sequence" && left >= 1) {
            task.sequence = words[++k];
        } else if (w.size() > 1 && w[0] == '-' && left >= 1) {
            ++k;  // -m, --exact, --steps, --transient and their values
        } else {
            cls = w;
            return plane;
        }
    }
    return false;
}

static const char* const kMagic = "vt lyapunov shard 1";

namespace {
std::string quoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

std::string shard_command(const Setup& setup, const Options& options, const PlaneTask& task) {
    // Options, then the class and its arguments, as the command is typed.
    std::string c;
    for (const std::string& m : setup.messages) c += "-m " + quoted(m) + " ";
    for (const Drive& d : setup.exact)
        c += "--exact " + quoted(d.selector + " " + number_text(d.value)) + " ";
    for (const Drive& d : options.fixed)
        c += "--exact " + quoted(d.selector + " " + number_text(d.value)) + " ";
    c += "--steps " + std::to_string(options.steps) + " --transient " + std::to_string(options.transient) +
         " --plane " + task.x_selector + " " + number_text(task.x0) + " " + number_text(task.x1) + " " +
         task.y_selector + " " + number_text(task.y0) + " " + number_text(task.y1) + " --size " +
         std::to_string(task.width) + "x" + std::to_string(task.height);
    if (!task.sequence.empty()) c += " --sequence " + task.sequence;
    c += " " + setup.cls;
    for (const std::string& arg : setup.args) c += " " + arg;
    return c;
}

bool write_shard(const std::string& file, const Shard& s, std::string& error, bool& io) {
    io = false;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        io = true;
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(out, "%s\ncommand %s\nshard %d %d\nsize %d %d\nrows %d %d\n\n", kMagic, s.command.c_str(),
                 s.index, s.count, s.width, s.height, s.first, s.last);
    std::vector<unsigned char> bytes(s.values.size() * 8);
    for (std::size_t k = 0; k < s.values.size(); ++k) {
        std::uint64_t u = std::bit_cast<std::uint64_t>(s.values[k]);
        for (int b = 0; b < 8; ++b)
            bytes[k * 8 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(u >> (8 * b));
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok) {
        io = true;
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool read_shard(const std::string& file, Shard& s, std::string& error, bool& io) {
    io = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        io = true;
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string magic, command, shard, size, rows, blank;
    std::getline(in, magic);
    std::getline(in, command);
    std::getline(in, shard);
    std::getline(in, size);
    std::getline(in, rows);
    std::getline(in, blank);
    auto bad = [&](const std::string& why) {
        error = file + ": " + why;
        return false;
    };
    if (magic != kMagic) return bad("not a shard of vt lyapunov --plane");
    if (command.rfind("command ", 0) != 0) return bad("no command line");
    s.command = command.substr(8);
    if (std::sscanf(shard.c_str(), "shard %d %d", &s.index, &s.count) != 2 ||
        std::sscanf(size.c_str(), "size %d %d", &s.width, &s.height) != 2 ||
        std::sscanf(rows.c_str(), "rows %d %d", &s.first, &s.last) != 2 || !blank.empty())
        return bad("a damaged header");
    int first, last;
    if (s.count < 1 || s.index < 0 || s.index >= s.count || s.width < 1 || s.height < 1)
        return bad("a damaged header");
    shard_rows(s.height, s.index, s.count, first, last);
    if (first != s.first || last != s.last) return bad("rows that are not those of its shard");
    const std::size_t n = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.last - s.first);
    std::vector<unsigned char> bytes(n * 8 + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        io = true;
        return bad("read error");
    }
    if (static_cast<std::size_t>(in.gcount()) != n * 8)
        return bad("holds " + std::to_string(in.gcount()) + " bytes of values, not " + std::to_string(n * 8));
    s.values.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::uint64_t u = 0;
        for (int b = 0; b < 8; ++b)
            u |= static_cast<std::uint64_t>(bytes[k * 8 + static_cast<std::size_t>(b)]) << (8 * b);
        s.values[k] = std::bit_cast<double>(u);
    }
    return true;
}

bool merge_shards(const std::vector<Shard>& shards, std::vector<double>& values, int& width, int& height,
                  std::string& error) {
    if (shards.empty()) {
        error = "no shards";
        return false;
    }
    const Shard& a = shards.front();
    std::vector<int> seen(static_cast<std::size_t>(a.count), 0);
    for (const Shard& s : shards) {
        if (s.command != a.command || s.count != a.count || s.width != a.width || s.height != a.height) {
            error = "shard " + std::to_string(s.index) + " of " + std::to_string(s.count) +
                    " is of another command: \"" + s.command + "\", not \"" + a.command + "\"";
            return false;
        }
        if (seen[static_cast<std::size_t>(s.index)]++) {
            error = "shard " + std::to_string(s.index) + " of " + std::to_string(s.count) + " is given twice";
            return false;
        }
    }
    std::string missing;
    for (int k = 0; k < a.count; ++k)
        if (!seen[static_cast<std::size_t>(k)]) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    if (!missing.empty()) {
        error = "missing shard" + std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing +
                " of " + std::to_string(a.count);
        return false;
    }
    width = a.width;
    height = a.height;
    values.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0);
    for (const Shard& s : shards)
        std::copy(s.values.begin(), s.values.end(),
                  values.begin() + static_cast<std::ptrdiff_t>(s.first) * static_cast<std::ptrdiff_t>(width));
    return true;
}

}  // namespace vt::explore
