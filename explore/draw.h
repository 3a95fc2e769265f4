// Pictures: a figure with a plot area, axes with ticks and labels, a title,
// density images, curves and lines, written as PNG, SVG or PDF. Drawn with
// cairo: a PNG on an image surface, SVG and PDF straight onto cairo's vector
// surfaces, so that lines and text stay lines and text.
//
//   Format format;
//   if (!picture_format("out.pdf", format, error)) ...
//   Figure fig(1024, 768, Style::dark, false, format);
//   fig.set_view({0, 1, "lambda"}, {-1, 1, "exponent"});
//   fig.curve(xs, ys, fig.palette(0));
//   fig.hline(0, fig.ink(), true);
//   fig.finish("vt-logistic: exponent against lambda");
//   if (!fig.write("out.pdf", error)) ...
//
// Data coordinates map onto the plot area linearly, y upwards. Images fill
// the plot area pixel for pixel (plot_width() x plot_height()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "host/limits.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vt::explore {

// The kinds of picture file. A vector file's page is the figure's size in
// points; its images (a density, a plane) keep one pixel per bin, unsmoothed.
enum class Format { png, svg, pdf };
// The largest side of a picture or a plane, in pixels.
constexpr int max_side = static_cast<int>(limits::side);
// The format a file name's extension names: .png, .svg or .pdf (in any
// case). False with the reason for any other.
bool picture_format(const std::string& path, Format& out, std::string& error);

// The text with each byte that is no part of valid UTF-8 (or a code point
// cairo refuses) replaced by U+FFFD, so that cairo draws it.
std::string valid_utf8(std::string_view text);

struct Axis {
    double lo = 0, hi = 1;
    std::string label;
};

// Nice tick positions within [lo, hi], about `target` of them, and the
// number of decimals their labels need.
std::vector<double> ticks(double lo, double hi, int target, int& decimals);

class Figure {
public:
    // bare: the plot fills the picture, with no axes, labels or title; so
    // too where the margins of the axes do not fit in the picture.
    Figure(int width, int height, Style style, bool bare, Format format = Format::png);
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The plot area in pixels, inside the margins.
    int plot_left() const { return left_; }
    int plot_top() const { return top_; }
    int plot_width() const { return plot_w_; }
    int plot_height() const { return plot_h_; }

    void set_view(const Axis& x, const Axis& y);
    const Axis& x_axis() const { return x_; }
    const Axis& y_axis() const { return y_; }

    Style style() const { return style_; }
    Colour background() const;
    Colour ink() const;           // text, frame and zero lines
    Colour palette(int k) const;  // distinct colours for curves

    // An image of plot_width() x plot_height() opaque ARGB pixels, row 0 at the top.
    void image(const std::vector<std::uint32_t>& pixels);
    // A polyline in data coordinates; a NaN or infinite point breaks it.
    void curve(const std::vector<double>& xs, const std::vector<double>& ys, Colour c,
               double line_width = 1.5);
    // A small square per point, in data coordinates.
    void dots(const std::vector<double>& xs, const std::vector<double>& ys, Colour c, double size = 2);
    void hline(double y, Colour c, bool dashed);
    void vline(double x, Colour c, bool dashed);
    // A legend of labelled colours in the plot's top right corner.
    void legend(const std::vector<std::pair<std::string, Colour>>& entries);
    // The frame, ticks, tick labels, axis labels and the title line (all
    // left out when bare). Call after drawing the data.
    void finish(const std::string& title);

    // Writes the file in the figure's format, by the rules of files/output.h.
    bool write(const std::string& path, std::string& error) const;
    // The file's bytes in the figure's format ("" when cairo cannot make
    // them). A vector file is finished by it: draw nothing after.
    std::string bytes() const;
    Format format() const { return format_; }

    cairo_t* cairo() const { return cr_; }  // for drawing of one's own

private:
    double px(double x) const;
    double py(double y) const;
    void clip_to_plot();
    void rule(double x0, double y0, double x1, double y1, Colour c, bool dashed);
    int width_, height_;
    Style style_;
    bool bare_;
    bool axes_ = false;  // not bare, and the margins fit
    Format format_;
    int left_ = 0, top_ = 0, plot_w_ = 0, plot_h_ = 0;
    double font_ = 13;
    Axis x_, y_;
    cairo_surface_t* surface_;  // an image (PNG), or an SVG or PDF surface writing into vector_
    cairo_t* cr_;
    std::vector<cairo_surface_t*> images_;  // images painted onto a vector surface, kept to its end
    mutable std::string vector_;
    mutable bool finished_ = false;
};

// A figure whose plot area is width x height pixels (one per cell of a
// grid), the picture grown by the margins of its axes; bare: the plot alone.
std::unique_ptr<Figure> figure_for_grid(int width, int height, const Axis& x, const Axis& y, Style style,
                                        bool bare, Format format);

// Frees the font caches of cairo and fontconfig, which otherwise live to the
// end of the program, so that leak checkers see none. No figure may be alive.
void release_drawing();

}  // namespace vt::explore
