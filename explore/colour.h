// Colours and the colour maps of the pictures, apart from drawing: the
// density pictures made elsewhere (in a browser) tone their counts alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    explicit ColourMap(const std::array<std::uint32_t, 256>& table) : table_(table) {}
    std::uint32_t at(double t) const;  // t clamped to 0..1; NaN gives the lowest colour
    const std::array<std::uint32_t, 256>& table() const { return table_; }
    // The same colours the other way round.
    ColourMap reversed() const;

private:
    std::array<std::uint32_t, 256> table_;
};

enum class Style { dark, white };

// The named colour maps for counts (`--colours NAME`), each from its dark
// end to its light end. On a dark background the fewest counts take the
// dark end; on a white one the light end.
struct NamedMap {
    const char* name;
    const char* about;
};
const std::vector<NamedMap>& colour_maps();
// The map of that name for the background ("" for the background's own:
// night on dark, paper on white). False with the reason, naming the maps,
// for a name that is none of them.
bool colour_map(const std::string& name, Style style, ColourMap& out, std::string& error);

// A colour of lightness L, chroma C and hue h (degrees) in Oklch; the
// chroma shrinks until the colour fits sRGB, so that the lightness stays.
Colour oklch(double L, double C, double h);

// The background of a picture in the style.
Colour background_of(Style style);

}  // namespace vt::explore
