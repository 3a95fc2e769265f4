/*
 * Turns positions from 0 to 1 into opaque 32-bit pixels through tables of 256 colours. A colour
 * starts as lightness, chroma and hue, goes through Oklab to linear sRGB with its chroma cut to
 * fit, and is then gamma encoded and packed into bytes. The named maps sit in one list of
 * factories whose tables run from dark to light; the lookup by name runs the chosen factory and
 * turns its table round for a white background.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

#include "colour_tables.h"

namespace vt::explore {
namespace {

std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

double gamma_encode(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }

// Oklab to linear sRGB; false when the colour lies outside the gamut.
bool oklab_to_rgb(double L, double a, double b, double rgb[3]) {
    const double l = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
    rgb[0] = 4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3;
    rgb[1] = -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3;
    rgb[2] = -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3;
    // The slack of 1e-9 lets rounding at the gamut's edge pass. rgb has been written either way,
    // so after false it holds values out of range.
    for (int k = 0; k < 3; ++k)
        if (rgb[k] < -1e-9 || rgb[k] > 1 + 1e-9) return false;
    return true;
}

}  // namespace

Colour oklch(double L, double C, double h) {
    const double rad = h * 3.14159265358979323846 / 180;
    double rgb[3];
    double lo = 0, hi = 1;
    if (!oklab_to_rgb(L, C * std::cos(rad), C * std::sin(rad), rgb)) {
        // Bisects the share of C that fits: lo is a share that does, hi one that does not. It
        // starts from 0, a grey, which fits for L from 0 to 1; 30 halvings leave a gap of about
        // 1e-9.
        for (int k = 0; k < 30; ++k) {
            const double mid = (lo + hi) / 2;
            (oklab_to_rgb(L, mid * C * std::cos(rad), mid * C * std::sin(rad), rgb) ? lo : hi) = mid;
        }
        // The last share tried may be one that did not fit, so rgb is worked out again at lo.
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
        // side is 1 at both ends and 0 in the middle, so the diverging map's chroma is next to
        // nothing where its hue jumps from 255 to 30, which hides the jump. Hues may pass 360:
        // light_on_dark ends at 460, the same angle as 100.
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
    // Written as a negated test so that NaN lands here too; with t >= 1 taken next, the index
    // below stays within the table: 0.5 gives 128.
    if (!(t > 0)) return table_[0];
    if (t >= 1) return table_[255];
    return table_[static_cast<std::size_t>(t * 255 + 0.5)];
}

ColourMap ColourMap::reversed() const {
    std::array<std::uint32_t, 256> t;
    for (std::size_t k = 0; k < 256; ++k) t[k] = table_[255 - k];
    return ColourMap(t);
}

namespace {

ColourMap from_table(const std::uint32_t (&rgb)[256]) {
    std::array<std::uint32_t, 256> t;
    for (std::size_t k = 0; k < 256; ++k) t[k] = 0xff000000u | rgb[k];
    return ColourMap(t);
}

// A map over Oklch: lightness from l0 to l1, hue from h0 to h1, the chroma
// rising to c at the middle.
ColourMap oklch_ramp(double l0, double l1, double c0, double c, double h0, double h1) {
    std::array<std::uint32_t, 256> t;
    for (int k = 0; k < 256; ++k) {
        // c0 is the chroma at both ends and c is added to it at the middle: fire's 0.04 and 0.16
        // ask for 0.20 there, before oklch() cuts what does not fit.
        const double f = k / 255.0;
        t[static_cast<std::size_t>(k)] =
            oklch(l0 + (l1 - l0) * f, c0 + c * std::sin(3.14159265358979323846 * f), h0 + (h1 - h0) * f).argb();
    }
    return ColourMap(t);
}

struct Entry {
    NamedMap named;
    ColourMap (*make)();
};

// make must return a table from dark to light, as colour_map() relies on it; that is why paper,
// whose kind runs from light to dark, is reversed here.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = {
        {{"night", "violet to gold, even in lightness: the default on dark"},
         [] { return ColourMap(ColourMap::light_on_dark); }},
        {{"paper", "blue-violet to pale yellow, even in lightness: the default on white"},
         [] { return ColourMap(ColourMap::dark_on_white).reversed(); }},
        {{"viridis", "perceptually uniform, blue to green to yellow"}, [] { return from_table(tables::viridis); }},
        {{"magma", "perceptually uniform, black to red to pale yellow"}, [] { return from_table(tables::magma); }},
        {{"inferno", "perceptually uniform, black to red to yellow"}, [] { return from_table(tables::inferno); }},
        {{"plasma", "perceptually uniform, blue to magenta to yellow"}, [] { return from_table(tables::plasma); }},
        {{"cividis", "perceptually uniform, blue to yellow, for colour-blind eyes too"},
         [] { return from_table(tables::cividis); }},
        {{"grey", "black to white, even in lightness"}, [] { return oklch_ramp(0.08, 1.0, 0, 0, 0, 0); }},
        {{"fire", "dark red to orange to white, even in lightness"},
         [] { return oklch_ramp(0.18, 0.99, 0.04, 0.16, 20, 100); }},
        {{"ice", "deep blue to cyan to white, even in lightness"},
         [] { return oklch_ramp(0.18, 0.99, 0.04, 0.12, 265, 195); }},
    };
    return all;
}

}  // namespace

const std::vector<NamedMap>& colour_maps() {
    static const std::vector<NamedMap> names = [] {
        std::vector<NamedMap> n;
        for (const Entry& e : entries()) n.push_back(e.named);
        return n;
    }();
    return names;
}

bool colour_map(const std::string& name, Style style, ColourMap& out, std::string& error) {
    if (name.empty()) {
        out = style == Style::dark ? ColourMap(ColourMap::light_on_dark) : ColourMap(ColourMap::dark_on_white);
        return true;
    }
    for (const Entry& e : entries())
        if (name == e.named.name) {
            // On white, paper is reversed a second time and so equals the table the empty name
            // gives. out stays as it was when no name matches.
            out = style == Style::dark ? e.make() : e.make().reversed();
            return true;
        }
    error = "no colour map \"" + name + "\" (there are";
    for (const Entry& e : entries()) error += std::string(" ") + e.named.name;
    error += ")";
    return false;
}

Colour background_of(Style style) {
    return style == Style::dark ? Colour{0.03, 0.03, 0.05} : Colour{1, 1, 1};
}

}  // namespace vt::explore
