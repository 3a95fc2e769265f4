// Colours and the colour maps of the pictures, apart from drawing: the
// density pictures made elsewhere (in a browser) tone their counts alike.
#pragma once

#include <array>
#include <cstdint>

namespace vt::explore {

struct Colour {
    double r = 0, g = 0, b = 0;  // 0 to 1, sRGB
    std::uint32_t argb() const;  // opaque, for image pixels
};

// A perceptual colour map of 256 colours for values mapped to 0..1:
// light_on_dark and dark_on_white rise or fall evenly in lightness (counts);
// diverging runs from blue through a light grey at 0.5 to red (signed
// values such as exponents, 0 at the middle).
class ColourMap {
public:
    enum Kind { light_on_dark, dark_on_white, diverging };
    explicit ColourMap(Kind kind);
    std::uint32_t at(double t) const;  // t clamped to 0..1; NaN gives the lowest colour
    const std::array<std::uint32_t, 256>& table() const { return table_; }

private:
    std::array<std::uint32_t, 256> table_;
};

enum class Style { dark, white };

// A colour of lightness L, chroma C and hue h (degrees) in Oklch; the
// chroma shrinks until the colour fits sRGB, so that the lightness stays.
Colour oklch(double L, double C, double h);

// The background of a picture in the style.
Colour background_of(Style style);

}  // namespace vt::explore
