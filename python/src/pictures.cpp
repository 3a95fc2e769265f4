// Pictures: vt.plot (what vt plot draws), vt.density (its histogram), and
// the PNG bytes of planes and sweeps. The Python side wraps PNG bytes in
// vt.Picture, which a notebook shows (_repr_png_); _png_pixels reads them
// back into an array.
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "explore/plot.h"
#include "explore/scan.h"
#include "files/output.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace fs = std::filesystem;
// Turns Python arguments into checked drawing tasks, runs them, and hands back PNG bytes or a
// histogram. The picture writers end in png_of, which gives its callback a path in a fresh scratch
// directory, reads the file back and removes the directory, also when the callback throws. plot
// and density both start from task_of and then fill in mode, size, axes, range and orbits; one
// writes a figure, the other takes the bin counts from the report. Both check arguments while the
// GIL is held, before Work releases it for the drawing. png_pixels goes the other way, from PNG
// bytes to an array, with no file between.
py::bytes png_of(const std::function<bool(const std::string& file, std::string& error)>& write) {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char dir[] = "/tmp/vt-python-XXXXXX";
    if (!mkdtemp(dir)) refuse(std::string("cannot make a scratch directory: ") + std::strerror(errno));
    const std::string file = std::string(dir) + "/picture.png";
    std::string error;
    bool ok = false;
    try {
        // Work inside the callback throws on Ctrl-C, hence the catch-all that removes the
        // directory and rethrows. remove_all with an error_code does not report a failed removal
        // by throwing, so the first exception is the one that goes on.
        ok = write(file, error);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        throw;
    }
    std::string bytes;
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    // refuse does not return, so it comes after the directory is removed.
    if (!ok) refuse(error);
    return py::bytes(bytes);
}

namespace {

// Width comes first here, while the arrays of this module have the height first. Both sides are
// held to 1 through limits::side before the cast to int.
std::pair<int, int> size_of(const py::object& size, const char* what = "size") {
    if (!PySequence_Check(size.ptr()) || PySequence_Size(size.ptr()) != 2)
        refuse_type(std::string(what) + " needs (W, H), not " + py::repr(size).cast<std::string>());
    py::sequence s = py::reinterpret_borrow<py::sequence>(size);
    return {static_cast<int>(count_of(s[0], "the width", 1, limits::side)),
            static_cast<int>(count_of(s[1], "the height", 1, limits::side))};
}

// Without a range the task is left as it was, range_given included. The order is x0, x1, y0, y1,
// so (-2, 2, -1, 1) means x from -2 to 2 and y from -1 to 1, not two corners. Whether the ends are
// in order is not tested here: for plot that depends on the mode.
void range_into(explore::PlotTask& task, const std::optional<py::object>& range) {
    if (!range || range->is_none()) return;
    if (!PySequence_Check(range->ptr()) || PySequence_Size(range->ptr()) != 4) refuse("range needs (x0, x1, y0, y1)");
    py::sequence r = py::reinterpret_borrow<py::sequence>(*range);
    task.range_given = true;
    task.x0 = number_of(r[0], "range");
    task.x1 = number_of(r[1], "range");
    task.y0 = number_of(r[2], "range");
    task.y1 = number_of(r[3], "range");
}

void axes_into(explore::PlotTask& task, const std::optional<py::object>& axes) {
    if (!axes || axes->is_none()) return;
    for (const py::handle& a : py::reinterpret_borrow<py::iterable>(*axes))
        task.axes.push_back(static_cast<int>(count_of(a, "axes", 0, limits::outlets)));
}

// The part plot and density have in common; the caller still has to set the mode, the size and the
// rest.
explore::PlotTask task_of(const Cls& c, const py::object& args, const py::object& messages,
                          const std::optional<std::string>& preset, const std::optional<py::object>& points,
                          const std::optional<py::object>& transient, const std::optional<py::object>& threads) {
    explore::PlotTask task;
    task.setup = setup_of(c, args, messages, preset);
    if (preset) {
        task.preset = *preset;
        const classdata::Preset* p = classdata::find_preset(c.facts, *preset);
        // setup_of puts a preset's messages before the given ones, so this count marks where they
        // end: with 3 from the preset and 2 given, the first 3 of 5. A name that is not found
        // counts as 0.
        task.preset_messages = p ? p->messages.size() : 0;
    }
    // -1 stands for "not given". It lies outside both accepted ranges, so transient=0 stays
    // distinct from no transient at all.
    task.points = count_or(points, "points", 1, limits::points).value_or(-1);
    task.transient = count_or(transient, "transient", 0, limits::bangs).value_or(-1);
    task.threads = threads_of(threads);
    return task;
}

// Runs the same explore::plot as plot does, but returns the bins and the ranges they cover, both
// read from the report.
py::tuple density(const py::object& name, const py::object& points, const py::object& transient,
                  const py::object& size, const std::optional<py::object>& axes, const std::optional<py::object>& range,
                  const py::object& orbits, const std::optional<py::object>& threads, const py::object& args,
                  const py::object& messages, const std::optional<std::string>& preset) {
    const Cls& c = cls_of(name);
    explore::PlotTask task = task_of(c, args, messages, preset, points, transient, threads);
    task.mode = explore::PlotTask::Mode::density;
    std::tie(task.width, task.height) = size_of(size);
    axes_into(task, axes);
    range_into(task, range);
    task.orbits = static_cast<int>(count_of(orbits, "orbits", 1, limits::orbits));
    task.bare = true;
    // Asks for the histogram to be left in report.counts, which becomes the returned array below.
    task.keep_counts = true;
    explore::PlotReport report;
    std::string error;
    Work work;
    // Only whether a figure came back matters here. The lambda runs without the GIL, so it must
    // touch no Python object.
    const bool ok = work([&] { return explore::plot(*c.def, c.facts, task, report, error) != nullptr; });
    if (!ok) refuse(error.empty() ? "?" : error);
    // The array takes over the vector without a copy, so report.counts is not to be used
    // afterwards. Rows come first: size (1024, 512) gives an array of shape (512, 1024).
    auto counts = owned(std::move(report.counts), {report.bins_y, report.bins_x});
    return py::make_tuple(counts, py::make_tuple(report.x0, report.x1, report.y0, report.y1));
}

// The mode is settled before columns, orbits and range are looked at, because what is allowed for
// each of them depends on it. All refusals made here come before the scratch directory exists.
py::bytes plot(const py::object& name, const std::optional<py::object>& points,
               const std::optional<py::object>& transient, const py::object& size, const std::optional<py::object>& axes,
               const std::optional<py::object>& range, const py::object& orbits, bool series,
               const std::optional<py::object>& sweep, const std::optional<py::object>& columns, bool bare,
               const std::string& background, const std::optional<py::object>& threads, const py::object& args,
               const py::object& messages, const std::optional<std::string>& preset) {
    const Cls& c = cls_of(name);
    explore::PlotTask task = task_of(c, args, messages, preset, points, transient, threads);
    using Mode = explore::PlotTask::Mode;
    task.mode = series ? Mode::series : Mode::density;
    if (sweep && !sweep->is_none()) {
        if (series) refuse("series and sweep draw different pictures: give one");
        if (!PySequence_Check(sweep->ptr()) || PySequence_Size(sweep->ptr()) != 3)
            refuse("sweep needs (MSG, FROM, TO)");
        py::sequence s = py::reinterpret_borrow<py::sequence>(*sweep);
        task.mode = Mode::sweep;
        task.sweep = line_of(s[0], "sweep");
        task.from = number_of(s[1], "sweep");
        task.to = number_of(s[2], "sweep");
        std::string error;
        // Asked before any drawing, so that a message that takes no float is refused at once, with
        // the host's own error line.
        if (!host::takes_float(*c.def, task.sweep, error)) refuse(error);
    }
    if (columns && !columns->is_none()) {
        if (task.mode != Mode::sweep) refuse("columns goes with sweep");
        task.columns = static_cast<int>(count_of(*columns, "columns", 1, limits::side));
    }
    task.orbits = static_cast<int>(count_of(orbits, "orbits", 1, limits::orbits));
    // The default of 1 passes in every mode; orbits=2 with series or sweep is refused.
    if (task.orbits > 1 && task.mode != Mode::density) refuse("orbits goes with density pictures only");
    std::tie(task.width, task.height) = size_of(size);
    axes_into(task, axes);
    range_into(task, range);
    // A sweep leaves its x ends uncompared, while the y ends are compared in every mode. Equal
    // ends fail like swapped ones: (0, 0, -1, 1) is refused for a density picture but passes for a
    // sweep.
    if (task.range_given && ((task.mode != Mode::sweep && !(task.x0 < task.x1)) || !(task.y0 < task.y1)))
        refuse("range (x0, x1, y0, y1) needs x0 < x1 and y0 < y1");
    if (background != "dark" && background != "white") refuse("background: dark or white");
    task.style = background == "white" ? explore::Style::white : explore::Style::dark;
    task.bare = bare;
    // Capturing by reference works because png_of calls the lambda before it returns. An interrupt
    // raised by Work passes through png_of, which clears the directory on the way.
    return png_of([&](const std::string& file, std::string& error) {
        explore::PlotReport report;
        Work work;
        return work([&] {
            auto fig = explore::plot(*c.def, c.facts, task, report, error);
            // Drawing and writing both happen inside Work. With no figure, write is skipped and
            // the error set by explore::plot is the one refused with.
            return fig && fig->write(file, error);
        });
    });
}

using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Values converts its input to doubles in row order, so integer or transposed arrays arrive here
// in one layout.
py::bytes plane_png(const Values& values, const std::string& name, const std::string& a_msg,
                    std::pair<double, double> a, const std::string& b_msg, std::pair<double, double> b,
                    const std::string& sequence) {
    if (values.ndim() != 2 || values.shape(0) < 1 || values.shape(1) < 1)
        refuse("plane_png needs H rows of W exponents");
    // Checked on the array's own sizes, before the copy and before the casts to int below.
    if (values.shape(0) > limits::side || values.shape(1) > limits::side)
        refuse("plane_png: at most " + std::to_string(limits::side) + " exponents a side");
    // Row by row: in an array of 2 rows and 3 columns, row 1, column 2 is element 1 * 3 + 2 = 5.
    const std::vector<double> v(values.data(), values.data() + values.size());
    const int w = static_cast<int>(values.shape(1)), h = static_cast<int>(values.shape(0));
    // The writer is chosen by the name alone further down, so a set that is only partly filled is
    // stopped here.
    if (name.empty() != a_msg.empty() || name.empty() != b_msg.empty())
        refuse("plane_png needs name, a_msg and b_msg together, or none of them");
    // Filled by position: width before height, the reverse of the array's shape.
    const explore::PlaneTask task{a_msg, b_msg, a.first, a.second, b.first, b.second, w, h, sequence};
    return png_of([&](const std::string& file, std::string& error) {
        return name.empty() ? explore::write_plane(file, w, h, v, error)
                            : explore::write_plane(file, task, name, v, error);
    });
}

py::bytes sweep_png(const std::string& name, const std::string& msg, double lo, double hi, const Values& rows) {
    if (rows.ndim() != 2 || rows.shape(1) != 3) refuse("sweep_png needs rows of (value, exponent, error)");
    explore::SweepTask task{msg, lo, hi, static_cast<int>(rows.shape(0))};
    std::vector<explore::SweepPoint> points;
    for (py::ssize_t k = 0; k < rows.shape(0); ++k) {
        explore::SweepPoint p;
        p.value = rows.at(k, 0);
        const double e = rows.at(k, 1);
        // The kind of result is read back from the exponent: NaN means a blow-up, minus infinity a
        // collapse, anything else an ordinary result. A row (1.4, 0.42, 0.001) is thus ok, with
        // exponent 0.42 and error 0.001.
        p.result.kind = std::isnan(e)            ? explore::Result::blowup
                        : std::isinf(e) && e < 0 ? explore::Result::collapse
                                                 : explore::Result::ok;
        p.result.exponent = e;
        p.result.error = rows.at(k, 2);
        points.push_back(p);
    }
    const std::string title = name + ": the largest Lyapunov exponent over " + msg;
    return png_of([&](const std::string& file, std::string& error) {
        return explore::write_sweep(file, title, task, points, error);
    });
}

// PNG bytes as an (H, W, 4) uint8 array of RGBA.
py::array_t<std::uint8_t> png_pixels(const py::bytes& png) {
    // Feeds cairo from memory. The view only points into the Python bytes, which the caller's
    // reference keeps alive, and each read moves its start forward.
    struct Reader {
        std::string_view data;
        static cairo_status_t read(void* c, unsigned char* out, unsigned int n) {
            auto* r = static_cast<Reader*>(c);
            // Cairo wants exactly n bytes per call. With 3 left and 8 asked for, nothing is copied
            // and the read error makes a cut-off PNG fail below.
            if (r->data.size() < n) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, r->data.data(), n);
            r->data.remove_prefix(n);
            return CAIRO_STATUS_SUCCESS;
        }
    } reader{std::string_view(png)};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(Reader::read, &reader);
    // On failure cairo returns a surface in an error state rather than null, so the status is
    // tested, and that surface is still destroyed before refuse throws.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        refuse("not a PNG that can be read");
    }
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // A row may be padded beyond 4 * w bytes, so rows are found by the stride.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // In CAIRO_FORMAT_RGB24 the top byte of a pixel is unused, so alpha is taken from the pixel
    // for ARGB32 only and is 255 otherwise.
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    py::array_t<std::uint8_t> out({h, w, 4});
    std::uint8_t* o = out.mutable_data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p;
            // Cairo stores a pixel as one 32-bit number in native byte order. Copying it whole and
            // shifting gives the right channels on either byte order.
            std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
            const std::uint32_t a = alpha ? p >> 24 : 255;
            // Cairo's pixels are premultiplied by alpha.
            auto un = [&](std::uint32_t c) { return a == 0 ? 0u : a == 255 ? c : (c * 255 + a / 2) / a; };
            // Undoing the premultiplication rounds to nearest: with a = 128 and a stored 64, (64 *
            // 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids dividing by zero.
            o[0] = static_cast<std::uint8_t>(un((p >> 16) & 255));
            o[1] = static_cast<std::uint8_t>(un((p >> 8) & 255));
            o[2] = static_cast<std::uint8_t>(un(p & 255));
            o[3] = static_cast<std::uint8_t>(a);
            o += 4;
        }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace

void add_pictures(py::module_& m) {
    m.def("density", &density, "name"_a, "points"_a = 1000000, "transient"_a = 1000,
          "size"_a = py::make_tuple(1024, 1024), "axes"_a = py::none(), "range"_a = py::none(), "orbits"_a = 1,
          "threads"_a = py::none(), "args"_a = py::tuple(), "messages"_a = py::tuple(), "preset"_a = py::none(),
          "The histogram of vt plot's density picture (--bare --size W x H): (counts, (x0, x1, y0, y1)), counts an "
          "(H, W) uint32 array, row 0 at the top.");
    // points and transient default to None here and reach the task as -1, whereas density has
    // numbers of its own as defaults.
    m.def("_plot", &plot, "name"_a, "points"_a = py::none(), "transient"_a = py::none(),
          "size"_a = py::make_tuple(1024, 1024), "axes"_a = py::none(), "range"_a = py::none(), "orbits"_a = 1,
          "series"_a = false, "sweep"_a = py::none(), "columns"_a = py::none(), "bare"_a = false,
          "background"_a = "dark", "threads"_a = py::none(), "args"_a = py::tuple(), "messages"_a = py::tuple(),
          "preset"_a = py::none(), "The PNG bytes of vt plot's picture.");
    m.def("_plane_png", &plane_png, "values"_a, "name"_a = "", "a_msg"_a = "", "a"_a = std::pair<double, double>{0, 1},
          "b_msg"_a = "", "b"_a = std::pair<double, double>{0, 1}, "sequence"_a = "");
    m.def("_sweep_png", &sweep_png, "name"_a, "msg"_a, "lo"_a, "hi"_a, "rows"_a);
    m.def(
        "_writable",
        [](const std::string& path) {
            std::string error;
            if (!files::writable(path, error)) refuse(error);
        },
        "path"_a, "Refuses, before the work, an output that the file rules of vt would not write.");
    m.def(
        "_write_file",
        [](const std::string& path, const py::bytes& bytes) {
            const std::string_view data(bytes);
            std::string error;
            bool ok;
            {
                // The view was taken while the GIL was held, and bytes do not change, so the write
                // can read them without it.
                py::gil_scoped_release release;
                ok = files::write_file(path, data, error);
            }
            // Thrown after the block has ended, so the GIL is held again. The os kind sets it
            // apart from refuse's ValueError.
            if (!ok) throw Refused{error, Refused::os};
        },
        "path"_a, "bytes"_a, "Writes a whole file by the file rules of vt (files/output.h): OSError with the line.");
    m.def("_png_pixels", &png_pixels, "png"_a, "PNG bytes as an (H, W, 4) uint8 RGBA array.");
}

}  // namespace vtpy
