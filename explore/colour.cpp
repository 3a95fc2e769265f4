/*
 * Turns lightness, chroma and hue into sRGB and fills tables of 256 pixels from them. oklch
 * converts by way of Oklab and linear light, reducing the chroma of colours that do not fit. The
 * ColourMap constructor calls it once per entry and stores packed opaque pixels, so a lookup only
 * picks an index.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace vt::explore {
namespace {

std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

double gamma_encode(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }

// Oklab to linear sRGB; false when the colour lies outside the gamut.
bool oklab_to_rgb(double L, double a, double b, double rgb[3]) {
    // Oklab is built on cube roots of cone responses, hence the cubes before the matrix to linear
    // RGB.
    const double l = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    rgb[0] = 4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3;
    rgb[1] = -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3;
    rgb[2] = -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3;
    // The tolerance keeps colours on the edge, such as white, from failing by rounding; oklch
    // clamps what it lets through.
    for (int k = 0; k < 3; ++k)
        if (rgb[k] < -1e-9 || rgb[k] > 1 + 1e-9) return false;
    return true;
}

}  // namespace

Colour oklch(double L, double C, double h) {
    const double rad = h * 3.14159265358979323846 / 180;
    double rgb[3];
    // Bisects the share of chroma kept: lo fits, starting from plain grey, and hi does not. Thirty
    // halvings narrow the gap to about 1e-9.
    double lo = 0, hi = 1;
    if (!oklab_to_rgb(L, C * std::cos(rad), C * std::sin(rad), rgb)) {
        for (int k = 0; k < 30; ++k) {
            const double mid = (lo + hi) / 2;
            (oklab_to_rgb(L, mid * C * std::cos(rad), mid * C * std::sin(rad), rgb) ? lo : hi) = mid;
        }
        // The last trial may have been a miss that left its own values in rgb, so the fitting
        // colour is computed again.
        oklab_to_rgb(L, lo * C * std::cos(rad), lo * C * std::sin(rad), rgb);
    }
    return {gamma_encode(std::clamp(rgb[0], 0.0, 1.0)), gamma_encode(std::clamp(rgb[1], 0.0, 1.0)),
            gamma_encode(std::clamp(rgb[2], 0.0, 1.0))};
}

std::uint32_t Colour::argb() const {
    return 0xff000000u | (std::uint32_t(byte(r)) << 16) | (std::uint32_t(byte(g)) << 8) | byte(b);
}

ColourMap::ColourMap(Kind kind) {
    for (int k = 0; k < 256; ++k) {
        const double t = k / 255.0;
        const double pi = 3.14159265358979323846;
        // Distance from the middle, 1 at both ends: the diverging map goes from lightness 0.40
        // there towards 0.95 at the centre.
        const double side = std::fabs(2 * t - 1);
        Colour c = kind == light_on_dark
                       ? oklch(0.24 + 0.73 * t, 0.05 + 0.13 * std::sin(pi * 0.9 * t), 300 + 160 * t)
                   : kind == dark_on_white
                       ? oklch(0.90 - 0.66 * t, 0.05 + 0.10 * std::sin(pi * t), 110 + 190 * t)
                       : oklch(0.95 - 0.55 * side, 0.16 * std::pow(side, 0.8), t < 0.5 ? 255 : 30);
        table_[static_cast<std::size_t>(k)] = c.argb();
    }
}

std::uint32_t ColourMap::at(double t) const {
    // Written so that NaN is caught as well, since converting it to an index would be undefined.
    if (!(t > 0)) return table_[0];
    if (t >= 1) return table_[255];
    return table_[static_cast<std::size_t>(t * 255 + 0.5)];
}

Colour background_of(Style style) {
    return style == Style::dark ? Colour{0.03, 0.03, 0.05} : Colour{1, 1, 1};
}

}  // namespace vt::explore
