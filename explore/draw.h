// Pictures as PNG files, drawn with cairo: an image of given pixels, a curve
// over axes, a density of points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::explore {

// Pixels as 0xRRGGBB, row by row from the top. False with the reason when
// the file cannot be written.
bool write_image(const std::string& file, int width, int height, const std::vector<std::uint32_t>& rgb,
                 std::string& error);

// y over x as a line with dots, framed by axes with ticks and labels; a dashed
// zero line when 0 lies within the y range. NaN points leave gaps.
struct Curve {
    std::vector<double> x, y;
    std::string title, x_label, y_label;
    int width = 800, height = 500;
};
bool write_curve(const std::string& file, const Curve& c, std::string& error);

// The density of points (x, y) over a range, darker where more points fall.
struct Density {
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    int width = 500, height = 500;
    std::vector<double> x, y;
};
bool write_density(const std::string& file, const Density& d, std::string& error);

}  // namespace vt::explore
