// vt.render: the samples vt render writes, through audio/render.h.
#include "audio/render.h"
#include "explore/instance.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace {

// The voice's lines (a blow-up's), kept to be warned of once the GIL is back.
void keep_line(void* lines, const char* line) { static_cast<std::vector<std::string>*>(lines)->emplace_back(line); }

// Gathers everything in an audio::Script, then goes in two steps: s.check has to succeed first,
// since the array's shape is read from the script after it, and audio::render then fills that
// array block by block.
py::array_t<float> render(const py::object& name, const std::optional<double>& seconds,
                          const std::optional<py::object>& samples, const py::object& samplerate,
                          const std::optional<double>& freq, const std::string& interp, const py::object& messages,
                          const py::object& args, const py::object& at, const std::optional<py::object>& outlets) {
    const Cls& c = cls_of(name);
    // Only the creation arguments go through setup_of; the messages are added to the script itself
    // further down.
    const explore::Setup setup = setup_of(c, args, py::tuple(), std::nullopt);
    audio::Script s;
    s.cls = c.def;
    std::string error;
    if (!explore::parse_args(setup.args, s.atoms, error)) refuse(c.name + ": " + error);
    s.samplerate = count_of(samplerate, "samplerate", 1, limits::samplerate);
    s.freq = freq;
    if (!audio::interp_of(interp, s.interp)) refuse("interp: none, linear or cubic");
    s.seconds = seconds;
    if (samples && !samples->is_none()) s.samples = count_of(*samples, "samples", 0, limits::samples);
    if (outlets && !outlets->is_none()) {
        // Where the length can be known beforehand, too many channels are refused before any
        // outlet is converted.
        if (PySequence_Check(outlets->ptr()) && PySequence_Size(outlets->ptr()) > limits::channels)
            refuse("outlets: " + std::to_string(PySequence_Size(outlets->ptr())) + " channels, more than " +
                   std::to_string(limits::channels) + ", the most a sound file of vt holds");
        std::vector<int> chosen;
        for (const py::handle& o : py::reinterpret_borrow<py::iterable>(*outlets))
            chosen.push_back(static_cast<int>(count_of(o, "outlets", 0, limits::outlets)));
        s.outlets = chosen;
    }
    for (std::string& text : messages_of(messages)) s.messages.push_back(std::move(text));
    // at: {sample: message} or (sample, message) pairs, delivered before that sample.
    py::object items = py::isinstance<py::dict>(at) ? at.attr("items")() : at;
    // A dict's items and a plain sequence of pairs go through the same loop, in the order they are
    // given: {0: "bang"} becomes one entry for sample 0. A dict's items() is iterable but no
    // sequence, hence the cast to iterable.
    for (const py::handle& item : py::reinterpret_borrow<py::iterable>(items)) {
        if (!PySequence_Check(item.ptr()) || PySequence_Size(item.ptr()) != 2)
            refuse_type("at needs {sample: message} or (sample, message) pairs, not " + py::repr(item).cast<std::string>());
        py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
        // Negative positions get through here, down to -limits::samples.
        s.timed.push_back({count_of(pair[0], "at", -limits::samples, limits::samples), line_of(pair[1], "at")});
    }
    std::vector<std::string> lines;
    // The script holds a pointer to lines, so lines has to outlive both the check and the
    // rendering. keep_line runs without the GIL and touches C++ data only.
    s.post = {&lines, keep_line};
    bool ok;
    {
        // The GIL goes before the host lock is taken, as the lock must not be waited for with the
        // GIL held. At the closing brace the lock is let go first and the GIL taken back after it,
        // in time for refuse.
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = s.check({"samplerate", "seconds", "samples", "at", "outlets"}, error);
    }
    if (!ok) refuse(error);
    // Outlets and samples may both have been left out by the caller, so reading them here relies
    // on s.check having filled them in.
    const std::size_t channels = s.outlets->size();
    py::array_t<float> frames({static_cast<py::ssize_t>(*s.samples), static_cast<py::ssize_t>(channels)});
    Work work;
    ok = work([&] {
        float* next = frames.mutable_data();
        return audio::render(
            s,
            [&](float* block, int n) {
                // A block holds n frames of interleaved channels: 64 frames of 2 channels move
                // next on by 128 floats. The blocks together must not exceed the samples the array
                // was made for.
                next = std::copy(block, block + static_cast<std::size_t>(n) * channels, next);
                return true;
            },
            error);
    });
    if (!ok) refuse(error);
    // Reached only when the rendering succeeded; a failed one raises its error without these
    // warnings.
    for (const std::string& line : lines) warn_blow_up(line);
    return frames;
}

}  // namespace

void add_sound(py::module_& m) {
    m.def("render", &render, "name"_a, "seconds"_a = py::none(), "samples"_a = py::none(), "samplerate"_a = 48000,
          "freq"_a = py::none(), "interp"_a = "none", "messages"_a = py::tuple(), "args"_a = py::tuple(),
          "at"_a = py::tuple(), "outlets"_a = py::none(),
          "The samples vt render writes (before --normalize, --gain and the like): a (samples, channels) float32 "
          "array, one channel per outlet (or per outlets=[...]). A blow-up is a vt.BlowUp warning.");
}

}  // namespace vtpy
