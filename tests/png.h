// A PNG read back through cairo, for tests of pictures.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // opaque ARGB, row by row; none when the file does not read
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Png read_png(const std::string& path) {
    Png p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int r = 0; r < p.height; ++r)
            for (int c = 0; c < p.width; ++c)
                p.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + r * stride)[c] |
                                   0xff000000u);
    }
    cairo_surface_destroy(s);
    return p;
}

}  // namespace vt::test
