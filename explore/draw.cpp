#include "draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vt::explore {
namespace {

bool save(cairo_surface_t* s, const std::string& file, std::string& error) {
    cairo_surface_flush(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + file + ": " + cairo_status_to_string(st);
        return false;
    }
    return true;
}

// Steps of 1, 2 or 5 times a power of ten, about n of them over the range.
double tick_step(double span, int n) {
    const double raw = span / n;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

std::string number(double v, double step) {
    char buf[32];
    const int digits = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    std::snprintf(buf, sizeof buf, "%.*f", digits, std::fabs(v) < step * 1e-6 ? 0.0 : v);
    return buf;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double ax, double ay) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - e.x_bearing - ax * e.width, y - e.y_bearing - ay * e.height);
    cairo_show_text(cr, s.c_str());
}

}  // namespace

bool write_image(const std::string& file, int width, int height, const std::vector<std::uint32_t>& rgb,
                 std::string& error) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) row[x] = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
    }
    cairo_surface_mark_dirty(s);
    return save(s, file, error);
}

bool write_curve(const std::string& file, const Curve& c, std::string& error) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, c.height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);

    double x0 = c.x.empty() ? 0 : c.x.front(), x1 = c.x.empty() ? 1 : c.x.back();
    if (x0 > x1) std::swap(x0, x1);
    double y0 = 0, y1 = 0;
    bool any = false;
    for (double v : c.y)
        if (std::isfinite(v)) {
            y0 = any ? std::min(y0, v) : v;
            y1 = any ? std::max(y1, v) : v;
            any = true;
        }
    if (!(x1 > x0)) x1 = x0 + 1;
    if (!(y1 > y0)) {
        y0 -= 0.5;
        y1 += 0.5;
    }
    const double pad = (y1 - y0) * 0.05;
    y0 -= pad;
    y1 += pad;
    const double left = 70, right = c.width - 20.0, top = 40, bottom = c.height - 50.0;
    auto px = [&](double v) { return left + (v - x0) / (x1 - x0) * (right - left); };
    auto py = [&](double v) { return bottom - (v - y0) / (y1 - y0) * (bottom - top); };

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left + 0.5, top + 0.5, right - left, bottom - top);
    cairo_stroke(cr);
    const double xs = tick_step(x1 - x0, 8), ys = tick_step(y1 - y0, 6);
    for (double t = std::ceil(x0 / xs) * xs; t <= x1 + xs * 1e-9; t += xs) {
        const double x = std::round(px(t)) + 0.5;
        cairo_move_to(cr, x, bottom);
        cairo_line_to(cr, x, bottom + 5);
        cairo_stroke(cr);
        text(cr, x, bottom + 8, number(t, xs), 0.5, 0);
    }
    for (double t = std::ceil(y0 / ys) * ys; t <= y1 + ys * 1e-9; t += ys) {
        const double y = std::round(py(t)) + 0.5;
        cairo_move_to(cr, left - 5, y);
        cairo_line_to(cr, left, y);
        cairo_stroke(cr);
        text(cr, left - 8, y, number(t, ys), 1, 0.5);
    }
    text(cr, (left + right) / 2, c.height - 18.0, c.x_label, 0.5, 0);
    cairo_save(cr);
    cairo_move_to(cr, 16, (top + bottom) / 2);
    cairo_rotate(cr, -M_PI / 2);
    cairo_text_extents_t e;
    cairo_text_extents(cr, c.y_label.c_str(), &e);
    cairo_rel_move_to(cr, -e.width / 2, 0);
    cairo_show_text(cr, c.y_label.c_str());
    cairo_restore(cr);
    cairo_set_font_size(cr, 15);
    text(cr, (left + right) / 2, 12, c.title, 0.5, 0);

    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    if (y0 < 0 && y1 > 0) {
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_move_to(cr, left, std::round(py(0)) + 0.5);
        cairo_line_to(cr, right, std::round(py(0)) + 0.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_set_source_rgb(cr, 0.1, 0.25, 0.7);
    cairo_set_line_width(cr, 1.2);
    bool drawing = false;
    for (std::size_t k = 0; k < c.x.size() && k < c.y.size(); ++k) {
        if (!std::isfinite(c.y[k])) {
            drawing = false;
            continue;
        }
        if (drawing)
            cairo_line_to(cr, px(c.x[k]), py(c.y[k]));
        else
            cairo_move_to(cr, px(c.x[k]), py(c.y[k]));
        drawing = true;
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    return save(s, file, error);
}

bool write_density(const std::string& file, const Density& d, std::string& error) {
    const std::size_t w = static_cast<std::size_t>(d.width), h = static_cast<std::size_t>(d.height);
    std::vector<std::uint32_t> count(w * h, 0);
    std::uint32_t most = 0;
    for (std::size_t k = 0; k < d.x.size() && k < d.y.size(); ++k) {
        const double fx = (d.x[k] - d.x0) / (d.x1 - d.x0), fy = (d.y1 - d.y[k]) / (d.y1 - d.y0);
        if (!(fx >= 0 && fx < 1 && fy >= 0 && fy < 1)) continue;
        std::uint32_t& n = count[static_cast<std::size_t>(fy * static_cast<double>(h)) * w +
                                 static_cast<std::size_t>(fx * static_cast<double>(w))];
        most = std::max(most, ++n);
    }
    std::vector<std::uint32_t> rgb(w * h, 0xFFFFFF);
    const double top = std::log1p(static_cast<double>(most));
    for (std::size_t k = 0; k < w * h; ++k) {
        if (!count[k]) continue;
        const double t = std::log1p(static_cast<double>(count[k])) / top;
        const auto v = static_cast<std::uint32_t>(std::lround(215 * (1 - t)));
        rgb[k] = (v << 16) | (v << 8) | v;
    }
    return write_image(file, d.width, d.height, rgb, error);
}

}  // namespace vt::explore
