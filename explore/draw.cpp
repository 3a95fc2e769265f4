/*
 * Draws plots through cairo, with one context and one surface per Figure. The constructor sets up
 * the font and the background, then set_view fixes the margins and the plot rectangle that px, py
 * and the drawing methods share, so a new view must be set before the data is drawn. Data goes
 * down in call order, finish adds frame and labels around it, and bytes or write encodes the
 * result. PNG pixels stay in the surface until they are encoded, while SVG and PDF output flows
 * through append into vector_. The same ticks and format_tick serve both the measuring of the
 * margins and the drawing of the labels, which keeps the two in step.
 */
#include "draw.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/output.h"

namespace vt::explore {
namespace {

// A tick's label: `decimals` places, or in exponent notation with the
// significant digits that tell neighbouring ticks `step` apart.
std::string format_tick(double v, int decimals, bool scientific, double step) {
    char buf[64];
    // Zero has no logarithm for the digit count below, and this also prints -0 as plain 0.
    if (v == 0) return "0";
    if (scientific) {
        // The size of v counted in steps gives the digits needed: v = 1234500 with step 500 is
        // 2469 steps, log10 is about 3.4, so 4 + 1 = 5 digits and the label 1.2345e+06. At least 3
        // digits are kept, and 17 are enough to tell any two doubles apart. A step of 0 makes the
        // count infinite and falls back to 3.
        const double digits = std::ceil(std::log10(std::fabs(v) / step)) + 1;
        const int p = std::isfinite(digits) ? std::clamp(static_cast<int>(digits), 3, 17) : 3;
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    }
    return buf;
}

// One choice for the whole axis, made from its bounds and not from each tick, so that its labels
// share a notation. Large values would make fixed labels too wide, and a span below 1e-4 would
// need many decimals.
bool scientific(const Axis& a) {
    const double m = std::max(std::fabs(a.lo), std::fabs(a.hi));
    return m >= 1e6 || (a.hi - a.lo) < 1e-4;
}

// The tick step ticks() chose, for the labels' digits.
double tick_step(const std::vector<double>& ticks, double lo, double hi) {
    // With fewer than two ticks there is no gap to measure, so the whole range stands in for the
    // step.
    return ticks.size() > 1 ? ticks[1] - ticks[0] : hi - lo;
}

// Refuses values past U+10FFFF, the surrogates D800 to DFFF (the mask drops their low 11 bits),
// and the noncharacters: FDD0 to FDEF and the last two code points of each plane, such as 1FFFE.
bool valid_code_point(std::uint32_t c) {
    return c < 0x110000 && (c & 0xFFFFF800u) != 0xD800 && (c < 0xFDD0 || c > 0xFDEF) &&
           (c & 0xFFFE) != 0xFFFE;
}

}  // namespace

std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        // The lead byte's high bits give the sequence length. 0 marks a byte that cannot start a
        // sequence: a stray continuation byte, or F8 and above.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && k + n <= s.size();
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t j = 1; ok && j < n; ++j) {
            const unsigned char d = static_cast<unsigned char>(s[k + j]);
            ok = (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        // The smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0
        // 80 decodes to 0, which is below 0x80.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= least[n] && valid_code_point(cp);
        if (ok) {
            out.append(s.substr(k, n));
            k += n;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD in place of the byte
            // Only one byte is skipped, so that decoding resumes at the next possible start: E2 82
            // 41 gives two replacement characters and then A, and the letter is not lost.
            ++k;
        }
    }
    return out;
}

namespace {

// The write callback for cairo's stream functions: closure is the std::string that collects the
// output, which arrives in pieces.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<double> ticks(double lo, double hi, int target, int& decimals) {
    std::vector<double> out;
    decimals = 0;
    const double span = hi - lo;
    // Written as a negation so that a NaN bound is refused along with an empty or reversed range.
    // The caller then gets no ticks and decimals of 0.
    if (!(span > 0) || !std::isfinite(span)) return out;
    const double raw = span / std::max(target, 1);
    // The power of ten at or below the raw step. The loop then takes the first round multiple that
    // is no smaller: for 0 to 10 with target 4, raw is 2.5 and mag is 1, so the step is 2.5, the
    // labels get 1 decimal and the ticks are 0, 2.5, 5, 7.5 and 10.
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    if (!(mag > 0) || !std::isfinite(mag)) return out;
    double step = mag;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * mag >= raw) {
            step = f * mag;
            break;
        }
    // The 1e-9 keeps a step such as 0.001 from falling to the next lower power of ten when its
    // logarithm rounds down. A step of 2.5 times a power of ten needs one more decimal than its
    // magnitude shows.
    decimals =
        std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)) + (step / mag == 2.5 ? 1 : 0));
    // Counted in whole steps, so that a window narrower than the spacing of
    // doubles far from 0 still ends: ticks that round to the same double are one.
    const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
    // Bounds the loop and the size of the result. The negated test also refuses a NaN count.
    if (!(last - first < 4.0 * std::max(target, 1) + 8)) return out;
    for (double k = 0; first + k <= last; ++k) {
        const double v = (first + k) * step;
        if (out.empty() || v != out.back()) out.push_back(v);
    }
    return out;
}

bool picture_format(const std::string& path, Format& out, std::string& error) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means that the dot belongs to a directory, so out.d/plot has no
    // extension.
    std::string ext =
        dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot);
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png")
        out = Format::png;
    else if (ext == ".svg")
        out = Format::svg;
    else if (ext == ".pdf")
        out = Format::pdf;
    else {
        error = path + ": " + (ext.empty() ? "no extension" : "unknown extension " + ext) +
                ": a picture is .png, .svg or .pdf";
        return false;
    }
    return true;
}

Figure::Figure(int width, int height, Style style, bool bare, Format format)
    : width_(width), height_(height), style_(style), bare_(bare), format_(format) {
    if (format == Format::png) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    } else if (format == Format::svg) {
        // Cairo keeps the address of vector_ for as long as the surface lives, so the Figure must
        // stay where it was built; its copy operations are deleted. The size is in points here,
        // not pixels.
        surface_ = cairo_svg_surface_create_for_stream(append, &vector_, width, height);
    } else {
        surface_ = cairo_pdf_surface_create_for_stream(append, &vector_, width, height);
        // No date of its own, so that the same command writes the same bytes.
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "vt");
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00Z");
    }
    cr_ = cairo_create(surface_);
    // A 64th of the shorter side, held between 9 and 15: 1024 x 768 gives 12, and 640 x 480 would
    // give 7.5 and is raised to 9. Margins, ticks and legend are all multiples of this size.
    font_ = std::clamp(std::min(width, height) / 64.0, 9.0, 15.0);
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, font_);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, glyph shapes and advances are not snapped to whole pixels, so measured
    // widths scale smoothly with the font size.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, fo);
    cairo_font_options_destroy(fo);
    const Colour bg = background();
    cairo_set_source_rgb(cr_, bg.r, bg.g, bg.b);
    cairo_paint(cr_);
    // Gives px, py and the plot rectangle usable values before the caller sets a view. It must
    // follow the font setup, since set_view measures text with cr_ and font_.
    set_view({0, 1, ""}, {0, 1, ""});
}

Figure::~Figure() {
    // The surface goes before the images painted into it, because a vector surface may still read
    // them while it writes its end. That writing also goes to vector_, which is still alive here
    // since members are destroyed after this body.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    for (cairo_surface_t* i : images_) cairo_surface_destroy(i);
}

Colour Figure::background() const { return background_of(style_); }
Colour Figure::ink() const {
    return style_ == Style::dark ? Colour{0.82, 0.82, 0.85} : Colour{0.15, 0.15, 0.18};
}

Colour Figure::palette(int k) const {
    // Hues a golden angle apart, at one lightness that reads on the background.
    const double L = style_ == Style::dark ? 0.78 : 0.55;
    // fmod wraps the hue into one turn: k = 0, 1, 2, 3 give 35, 172.508, 310.016 and 87.524
    // degrees.
    return oklch(L, 0.15, std::fmod(35 + 137.508 * k, 360));
}

// Lays out the picture for these axes. Only later drawing uses the new layout; what is already on
// the surface stays where it is. The labels are cleaned once here, so measuring and drawing see
// the same text.
void Figure::set_view(const Axis& x, const Axis& y) {
    x_ = {x.lo, x.hi, valid_utf8(x.label)};
    y_ = {y.lo, y.hi, valid_utf8(y.label)};
    axes_ = !bare_;
    if (axes_) {
        // The left margin holds the widest y tick label and the rotated y
        // label: the labels of as many ticks as finish() draws.
        top_ = static_cast<int>(std::ceil(font_ * 2.4));
        const int right = static_cast<int>(std::ceil(font_ * 1.6));
        const int bottom = static_cast<int>(std::ceil(font_ * (x_.label.empty() ? 2.2 : 3.6)));
        // Equals the plot height set below whenever the axes fit, so finish() asks ticks() for the
        // same target. With font 12, height 768 and an x label, the margins are 29 and 44, which
        // leaves 695 rows and a target of 695 / 48 = 14.
        const int rows = std::max(1, height_ - top_ - bottom);
        int decimals;
        double widest = 0;
        const std::vector<double> at =
            ticks(y_.lo, y_.hi, std::max(2, rows / static_cast<int>(font_ * 4)), decimals);
        for (double v : at) {
            cairo_text_extents_t e;
            cairo_text_extents(
                cr_, format_tick(v, decimals, scientific(y_), tick_step(at, y_.lo, y_.hi)).c_str(), &e);
            widest = std::max(widest, e.x_advance);
        }
        // The part beside the widest label leaves room for the tick mark and its gap, and for the
        // rotated y label when there is one.
        left_ = static_cast<int>(std::ceil(widest + font_ * (y_.label.empty() ? 1.2 : 2.8)));
        plot_w_ = width_ - left_ - right;
        plot_h_ = height_ - top_ - bottom;
        // A picture too small for its margins is drawn bare.
        axes_ = plot_w_ >= 1 && plot_h_ >= 1;
    }
    // Also reached when the margins left no room, so it has to replace the values computed above.
    if (!axes_) {
        left_ = top_ = 0;
        plot_w_ = width_;
        plot_h_ = height_;
    }
}

// Maps lo to the left edge and hi to the right edge, without clamping. An axis with lo equal to hi
// divides by zero, and the callers that draw data or lines skip the infinite or NaN result.
double Figure::px(double x) const { return left_ + (x - x_.lo) / (x_.hi - x_.lo) * plot_w_; }
// Measured down from hi, because cairo's y grows downwards.
double Figure::py(double y) const { return top_ + (y_.hi - y) / (y_.hi - y_.lo) * plot_h_; }

// The clip stays in force until the context is restored, so callers wrap it in cairo_save and
// cairo_restore.
void Figure::clip_to_plot() {
    cairo_rectangle(cr_, left_, top_, plot_w_, plot_h_);
    cairo_clip(cr_);
}

void Figure::image(const std::vector<std::uint32_t>& pixels) {
    // A buffer of any other size draws nothing; the copies below rely on exactly plot_w_ pixels
    // per row.
    if (pixels.size() != static_cast<std::size_t>(plot_w_) * static_cast<std::size_t>(plot_h_)) return;
    if (format_ != Format::png) {
        // An image of its own, painted pixel for pixel into the vector surface.
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, plot_w_, plot_h_);
        cairo_surface_flush(img);
        unsigned char* data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        // Copied row by row because cairo's stride may be longer than the pixels of a row.
        for (int r = 0; r < plot_h_ && data; ++r)
            std::memcpy(data + static_cast<std::size_t>(r) * stride,
                        pixels.data() + static_cast<std::size_t>(r) * plot_w_,
                        static_cast<std::size_t>(plot_w_) * 4);
        cairo_surface_mark_dirty(img);
        images_.push_back(img);
        cairo_save(cr_);
        cairo_set_source_surface(cr_, img, left_, top_);
        // The filter belongs to the source pattern, so it can be set only after the source is.
        // Nearest keeps the cells sharp when a viewer enlarges the page.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr_, left_, top_, plot_w_, plot_h_);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return;
    }
    // Direct access to the pixels needs a flush before and mark_dirty after, so that cairo neither
    // holds back earlier drawing nor uses stale contents. The copy replaces what the plot area
    // held, so the image comes before curves and lines.
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // The plot lies inside the surface (set_view); a surface cairo could not make has no data.
    if (!data || left_ + plot_w_ > cairo_image_surface_get_width(surface_) ||
        top_ + plot_h_ > cairo_image_surface_get_height(surface_))
        return;
    for (int r = 0; r < plot_h_; ++r)
        std::memcpy(data + static_cast<std::size_t>(top_ + r) * stride + static_cast<std::size_t>(left_) * 4,
                    pixels.data() + static_cast<std::size_t>(r) * plot_w_,
                    static_cast<std::size_t>(plot_w_) * 4);
    cairo_surface_mark_dirty(surface_);
}

void Figure::curve(const std::vector<double>& xs, const std::vector<double>& ys, Colour c,
                   double line_width) {
    cairo_save(cr_);
    clip_to_plot();
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_set_line_width(cr_, line_width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // Stroked some segments at a time, each piece starting `overlap`
    // segments back: one stroke of a long zigzag costs cairo time that grows
    // with the square of its crossings, and the segments near a seam are in
    // both pieces, so that the pixels there are covered as by one stroke.
    constexpr std::size_t piece = 64, overlap = 16;
    std::vector<std::pair<double, double>> run;  // the open polyline's last vertices
    std::size_t segments = 0;
    // Surplus values in the longer of the two vectors are ignored.
    for (std::size_t k = 0; k < std::min(xs.size(), ys.size()); ++k) {
        const double x = px(xs[k]), y = py(ys[k]);
        // Far outside points are pulled in so that cairo's fixed point does not wrap.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            // With run empty, the next finite point starts a new subpath. The part before the gap
            // stays in cairo's path and goes out with the next stroke.
            run.clear();
            continue;
        }
        const double cx = std::clamp(x, -1e6, 1e6), cy = std::clamp(y, -1e6, 1e6);
        if (run.empty()) {
            cairo_move_to(cr_, cx, cy);
            segments = 0;
        } else {
            // The stroke empties the path, which is then rebuilt from the vertices in run. These
            // are 17 points, or 16 segments, so each further full piece adds 48 new segments to
            // reach 64.
            if (segments == piece) {
                cairo_stroke(cr_);
                cairo_move_to(cr_, run.front().first, run.front().second);
                for (std::size_t j = 1; j < run.size(); ++j) cairo_line_to(cr_, run[j].first, run[j].second);
                segments = run.size() - 1;
            }
            cairo_line_to(cr_, cx, cy);
            ++segments;
        }
        run.emplace_back(cx, cy);
        // One vertex more than the overlap, since n segments need n + 1 points.
        if (run.size() > overlap + 1) run.erase(run.begin());
    }
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Figure::dots(const std::vector<double>& xs, const std::vector<double>& ys, Colour c, double size) {
    cairo_save(cr_);
    clip_to_plot();
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    for (std::size_t k = 0; k < std::min(xs.size(), ys.size()); ++k) {
        const double x = px(xs[k]), y = py(ys[k]);
        // Unlike curve(), which pulls far points in, a dot that far out is simply left out, as no
        // neighbour needs its position.
        if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e6 && std::fabs(y) < 1e6)
            cairo_rectangle(cr_, x - size / 2, y - size / 2, size, size);
    }
    // One fill for all the squares: under cairo's default winding rule, overlapping squares merge
    // instead of cancelling out.
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Takes surface coordinates, already mapped by px or py, unlike the public drawing methods.
void Figure::rule(double x0, double y0, double x1, double y1, Colour c, bool dashed) {
    cairo_save(cr_);
    clip_to_plot();
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_set_line_width(cr_, 1);
    const double dash[] = {font_ * 0.5, font_ * 0.35};
    if (dashed) cairo_set_dash(cr_, dash, 2, 0);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Figure::hline(double y, Colour c, bool dashed) {
    // The half puts a line of width 1 on the centre of a pixel row: 100.3 becomes 100.5 and covers
    // row 100 fully, where a line at 100 would smear over two rows.
    const double at = std::round(py(y)) + 0.5;
    if (std::isfinite(at)) rule(left_, at, left_ + plot_w_, at, c, dashed);
}

void Figure::vline(double x, Colour c, bool dashed) {
    const double at = std::round(px(x)) + 0.5;
    if (std::isfinite(at)) rule(at, top_, at, top_ + plot_h_, c, dashed);
}

void Figure::legend(const std::vector<std::pair<std::string, Colour>>& entries) {
    if (entries.empty()) return;
    double widest = 0;
    std::vector<std::string> names;
    // The first pass only cleans and measures the names, because the box is painted before its
    // entries and needs the widest one.
    for (const auto& e : entries) {
        names.push_back(valid_utf8(e.first));
        cairo_text_extents_t t;
        cairo_text_extents(cr_, names.back().c_str(), &t);
        widest = std::max(widest, t.x_advance);
    }
    const double line = font_ * 1.4, swatch = font_ * 1.6;
    const double w = widest + swatch + font_ * 1.5, h = line * entries.size() + font_ * 0.6;
    // Anchored at the right edge of the plot, half a font size in, so the box grows to the left
    // with longer names.
    const double x = left_ + plot_w_ - w - font_ * 0.5, y = top_ + font_ * 0.5;
    const Colour bg = background(), fg = ink();
    cairo_save(cr_);
    // Slightly transparent, so that curves drawn earlier still show faintly beneath. Curves drawn
    // later would run over the legend.
    cairo_set_source_rgba(cr_, bg.r, bg.g, bg.b, 0.8);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const double row = y + font_ * 0.3 + line * (k + 0.5);
        const Colour& c = entries[k].second;
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_set_line_width(cr_, 2);
        cairo_move_to(cr_, x + font_ * 0.5, row);
        cairo_line_to(cr_, x + font_ * 0.5 + swatch - font_ * 0.4, row);
        cairo_stroke(cr_);
        cairo_set_source_rgb(cr_, fg.r, fg.g, fg.b);
        // cairo places text by its baseline; the shift of about a third of the font size centres
        // the letters on the swatch line.
        cairo_move_to(cr_, x + font_ * 0.5 + swatch, row + font_ * 0.35);
        cairo_show_text(cr_, names[k].c_str());
    }
    cairo_restore(cr_);
}

void Figure::finish(const std::string& title) {
    if (!axes_) return;
    const Colour fg = ink();
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, fg.r, fg.g, fg.b);
    cairo_set_line_width(cr_, 1);
    // Inset by half a pixel so that the stroke covers exactly the outermost pixels of the plot:
    // left 50 and width 100 give a line from 50.5 to 149.5.
    cairo_rectangle(cr_, left_ + 0.5, top_ + 0.5, plot_w_ - 1, plot_h_ - 1);
    cairo_stroke(cr_);
    const double tick = font_ * 0.4;
    int decimals;
    cairo_text_extents_t e;
    const std::vector<double> xs =
        ticks(x_.lo, x_.hi, std::max(2, plot_w_ / static_cast<int>(font_ * 5)), decimals);
    for (double v : xs) {
        const double x = std::round(px(v)) + 0.5;
        cairo_move_to(cr_, x, top_ + plot_h_);
        cairo_line_to(cr_, x, top_ + plot_h_ + tick);
        cairo_stroke(cr_);
        const std::string text = format_tick(v, decimals, scientific(x_), tick_step(xs, x_.lo, x_.hi));
        cairo_text_extents(cr_, text.c_str(), &e);
        cairo_move_to(cr_, x - e.x_advance / 2, top_ + plot_h_ + tick + font_ * 1.1);
        cairo_show_text(cr_, text.c_str());
    }
    // The same target formula as in set_view, which reserved the left margin for exactly these
    // labels. Change both together, or labels may run off the picture.
    const std::vector<double> ys =
        ticks(y_.lo, y_.hi, std::max(2, plot_h_ / static_cast<int>(font_ * 4)), decimals);
    for (double v : ys) {
        const double y = std::round(py(v)) + 0.5;
        cairo_move_to(cr_, left_ - tick, y);
        cairo_line_to(cr_, left_, y);
        cairo_stroke(cr_);
        const std::string text = format_tick(v, decimals, scientific(y_), tick_step(ys, y_.lo, y_.hi));
        cairo_text_extents(cr_, text.c_str(), &e);
        // Right-aligned against the tick marks by taking off the label's own width.
        cairo_move_to(cr_, left_ - tick - font_ * 0.3 - e.x_advance, y + font_ * 0.35);
        cairo_show_text(cr_, text.c_str());
    }
    if (!x_.label.empty()) {
        cairo_text_extents(cr_, x_.label.c_str(), &e);
        cairo_move_to(cr_, left_ + plot_w_ / 2.0 - e.x_advance / 2, top_ + plot_h_ + tick + font_ * 2.6);
        cairo_show_text(cr_, x_.label.c_str());
    }
    if (!y_.label.empty()) {
        cairo_text_extents(cr_, y_.label.c_str(), &e);
        cairo_save(cr_);
        // The start point is set before the rotation, in unrotated coordinates. The text then runs
        // upwards, so starting half its width below the middle centres it.
        cairo_move_to(cr_, font_ * 1.2, top_ + plot_h_ / 2.0 + e.x_advance / 2);
        cairo_rotate(cr_, -3.14159265358979323846 / 2);
        cairo_show_text(cr_, y_.label.c_str());
        cairo_restore(cr_);
    }
    cairo_move_to(cr_, left_, font_ * 1.5);
    cairo_show_text(cr_, valid_utf8(title).c_str());
    cairo_restore(cr_);
}

// Const for the caller, yet the first call for a vector format finishes the surface and sets the
// mutable members; later calls return the same stored bytes. A PNG is encoded afresh by each call
// and can still be drawn on afterwards.
std::string Figure::bytes() const {
    std::string bytes;
    cairo_surface_flush(surface_);
    if (format_ == Format::png) {
        if (cairo_surface_write_to_png_stream(surface_, append, &bytes) != CAIRO_STATUS_SUCCESS)
            bytes.clear();
        return bytes;
    }
    // A vector file is complete when its surface is finished; nothing can be drawn after.
    if (!finished_) {
        cairo_surface_finish(surface_);
        finished_ = true;
        // On an error, what was already written to vector_ is dropped, so that a partial file is
        // not taken for a complete one.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) vector_.clear();
    }
    return vector_;
}

bool Figure::write(const std::string& path, std::string& error) const {
    const std::string bytes = this->bytes();
    // Empty bytes are how bytes() reports failure, so no file is written then.
    if (bytes.empty()) {
        error = path + ": cannot encode the picture";
        return false;
    }
    return files::write_file(path, bytes, error);
}

void release_drawing() {
    // Cairo goes first because its font caches hold fontconfig objects, which must be released
    // before FcFini.
    cairo_debug_reset_static_data();
    FcFini();
}

std::unique_ptr<Figure> figure_for_grid(int width, int height, const Axis& x, const Axis& y, Style style,
                                        bool bare, Format format) {
    // The margins depend on the picture's size through its font: grow the
    // picture until the plot inside it has the grid's size.
    int w = bare ? width : width + 80, h = bare ? height : height + 60;
    for (int k = 0; k < 8 && !bare; ++k) {
        // A full figure is built for each try, since the left margin depends on text measured in
        // the font of that size. For a 600 x 400 grid with an x label, the first try is 680 x 460
        // with font 9; its plot is 460 - 22 - 33 = 405 high, so the next try is 455 high.
        Figure probe(w, h, style, false, format);
        probe.set_view(x, y);
        const int dw = width - probe.plot_width(), dh = height - probe.plot_height();
        if (dw == 0 && dh == 0) break;
        w += dw;
        h += dh;
    }
    auto fig = std::make_unique<Figure>(w, h, style, bare, format);
    fig->set_view(x, y);
    return fig;
}

}  // namespace vt::explore
