// vt-pd-signal-help CLASS PLUGIN_DIR FACTS|- OUT SIGNAL_CLASSES: writes the
// help patch of the signal object CLASS~ from the class and its facts: the
// object, its frequency and interpolation, presets, a scope, every outlet
// scaled into -1 .. 1 from its range, two of them to the sound card through
// [hip~ 5] and a volume, with [pd reference] and see also (SIGNAL_CLASSES,
// comma-separated, are the classes with a signal object). DSP stays off
// until the user turns it on.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "patch.h"

namespace {

using vt::classdata::Facts;
using namespace vt::pdhelp;

// The names in a comma-separated list.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) out.push_back(name);
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

struct Range {
    bool known = false;
    double lo = 0, hi = 0;
};

// Where each outlet moves: its range in the class data, else the plot range
// of outlet 0 and the picture's ranges of its two outlets.
std::vector<Range> ranges(const Facts& f) {
    std::vector<Range> r(f.outlets.size());
    bool all = !f.outlets.empty();
    for (std::size_t k = 0; k < f.outlets.size(); ++k) {
        r[k] = {f.outlets[k].ranged, f.outlets[k].lo, f.outlets[k].hi};
        all = all && f.outlets[k].ranged;
    }
    if (all) return r;
    r.assign(f.outlets.size(), {});
    if (f.picture.given) {
        if (static_cast<std::size_t>(f.picture.x) < r.size())
            r[static_cast<std::size_t>(f.picture.x)] = {true, f.picture.x0, f.picture.x1};
        if (static_cast<std::size_t>(f.picture.y) < r.size())
            r[static_cast<std::size_t>(f.picture.y)] = {true, f.picture.y0, f.picture.y1};
    }
    if (f.plot && !r.empty()) r[0] = {true, f.plot_lo, f.plot_hi};
    return r;
}

bool has_message(const Facts& f, const std::string& selector) {
    for (const vt::classdata::Entry& e : f.entries)
        if (e.kind == vt::classdata::Entry::message && e.selector == selector) return true;
    return false;
}

// [pd reference]: the left inlet's messages with freq and interp, the right
// inlet, the signal outlets and the creation arguments.
Patch reference(const Facts& f, int& height) {
    std::vector<Row> left = message_rows(f);
    left.push_back({"freq <float>", "the iteration frequency in Hz, as a float at the right inlet"});
    left.push_back(
        {"interp <float>",
         "0: none, the latest values (no lag); 1: linear from the previous value to the latest (one step "
         "late); 2: cubic (Catmull-Rom) through the last four values (two steps late). 0 by default"});
    const std::vector<Row> right = {
        {"float",
         "the iteration frequency in Hz: steps per second, half the sample rate by default, at most 64 "
         "steps a sample, and 0 or less holds the output"},
        {"signal", "the frequency sample by sample, while a signal is connected"}};
    std::vector<Row> outlets;
    for (std::size_t k = 0; k < f.outlets.size(); ++k)
        outlets.push_back({ordinal(k) + ": signal",
                           f.outlets[k].label + (f.outlets[k].is_int ? " (an int, as a float)" : "") +
                               ", the value the last step sent or interpolated between the last ones"});
    Patch p = vt::pdhelp::reference(f.name + "~", title_of(f) + " at audio rate",
                                    {{"INLETS:", 5, {}},
                                     {"1st:", 1, left},
                                     {"2nd:", 1, right},
                                     {f.outlets.size() == 1 ? "OUTLET:" : "OUTLETS:", 2, outlets},
                                     {"ARGUMENTS:", 2, argument_rows(f)}},
                                    height);
    // The object above is a label: it never runs.
    p.obj(20, height - 20, "switch~");
    p.comment(90, height - 20, "<= DSP stays off in this window");
    height += 24;
    return p;
}

// One preset's message box and what it is; returns the height taken.
int preset_row(Patch& p, int y, const vt::classdata::Preset& pre, std::vector<int>& boxes) {
    std::string text;
    for (const std::string& m : pre.messages) text += (text.empty() ? "" : ", ") + m;
    boxes.push_back(p.msg(20, y, text));
    if (text.size() <= 36) return std::max(p.comment(300, y, pre.name + ": " + pre.about, 40), 22) + 8;
    // Pd wraps a message box at 60 characters: its text goes below it.
    const int box = 20 * static_cast<int>((text.size() + 59) / 60);
    return box + 4 + p.comment(40, y + box + 4, pre.name + ": " + pre.about, 76) + 8;
}

// The help patch with the first `shown` presets in the patch itself and the
// rest in [pd more-presets]; returns its height through `height`.
std::string layout(const Facts& f, const std::vector<std::string>& see, std::size_t shown, int& height) {
    const std::string name = f.name + "~";
    const std::vector<Range> range = ranges(f);
    int reference_height = 0;
    const Patch ref = reference(f, reference_height);
    Patch p;
    int y = header(p, name, title_of(f) + " at audio rate", ref, reference_height);
    // The object at the top left is a label: it holds still (freq 0) and
    // says nothing while the patch runs.
    const int label_load = p.obj(20, y, "loadbang");
    const int label_still = p.msg(20, y + 24, "freq 0");
    p.connect(label_load, 0, label_still, 0);
    p.connect(label_still, 0, 0, 0);
    y += p.comment(110, y,
                   "The object " + f.name +
                       " banged by a phase accumulator at the iteration frequency: each of its "
                       "outlets is a signal outlet here, holding the values the last step sent or "
                       "interpolating between "
                       "the last ones. It takes " +
                       f.name +
                       "'s arguments and messages (see [pd reference]), which "
                       "reach it between DSP blocks.",
                   96) +
         8;

    // DSP, off until the user turns it on.
    const int top = y;
    p.msg(20, y, "; pd dsp 1");
    p.msg(110, y, "; pd dsp 0");
    p.comment(200, y, "<= DSP on and off (off when the patch opens)", 50);
    y += 46;

    // The frequency box shows the default once the patch is open.
    Patch half;
    const int load = half.obj(20, 20, "loadbang");
    const int rate = half.obj(20, 45, "samplerate~");
    const int divide = half.obj(20, 70, "/ 2");
    const int set = half.msg(20, 95, "set $1");
    const int out = half.obj(20, 120, "outlet");
    half.connect(load, 0, rate, 0);
    half.connect(rate, 0, divide, 0);
    half.connect(divide, 0, set, 0);
    half.connect(set, 0, out, 0);
    const int defaults = p.subpatch(20, y, "default-freq", half, 300, 180);
    std::vector<int> into_left;
    int x = 160;
    for (const char* hz : {"freq 20", "freq 440", "freq 6000"}) {
        into_left.push_back(p.msg(x, y, hz));
        x += 75;
    }
    const int freq = p.number(20, y + 30, 8);
    p.connect(defaults, 0, freq, 0);
    y += 30 +
         std::max(p.comment(100, y + 30,
                            "<= frequency in Hz at the right inlet (default: half the sample rate)", 70),
                  22) +
         8;
    for (int k = 0; k < 3; ++k) into_left.push_back(p.msg(20 + 70 * k, y, "interp " + std::to_string(k)));
    p.comment(240, y, "none, linear (one step late), cubic (two late)", 50);
    y += 30;

    for (std::size_t k = 0; k < f.presets.size() && k < shown; ++k)
        y += preset_row(p, y, f.presets[k], into_left);
    if (shown < f.presets.size()) {
        Patch more;
        std::vector<int> inner;
        int y_more = 20;
        for (std::size_t k = shown; k < f.presets.size(); ++k)
            y_more += preset_row(more, y_more, f.presets[k], inner);
        const int outlet = more.obj(20, y_more + 10, "outlet");
        for (int m : inner) more.connect(m, 0, outlet, 0);
        into_left.push_back(
            p.subpatch(20, y, "more-presets", more, 640, std::min(y_more + 60, laptop_height)));
        const std::size_t more_count = f.presets.size() - shown;
        p.comment(150, y,
                  "<= " + std::to_string(more_count) + (more_count == 1 ? " more preset" : " more presets") +
                      ": click to open");
        y += 30;
    }
    if (has_message(f, "reset")) {
        into_left.push_back(p.msg(20, y, "reset"));
        y += 30;
    }
    y += 6;
    const std::string object_text = name + (f.args.empty() ? "" : " " + f.args);
    const int object = p.obj(20, y, object_text);
    for (int m : into_left) p.connect(m, 0, object, 0);
    p.connect(freq, 0, object, 1);
    y += 20 * static_cast<int>((object_text.size() + 59) / 60) + 16;

    // Every outlet moved and scaled into -1 .. 1 by its range, each into a
    // [send~] of its own; the left and right channels [receive~] the outlet
    // a number box names (0 and 1 to begin with), remove its DC with
    // [hip~ 5] as Pd users expect, clip, and go through a volume that starts
    // low. The scaling line, right of them, starts below the scope.
    const int gx = 600, gy = top + 26;
    // The chains fit left of the scope; the volume and the scaling line go
    // right of the channels, below the scope's objects.
    const std::size_t outlets = f.outlets.size();
    const int column = outlets > 4 ? 115 : 140;
    for (std::size_t k = 0; k < outlets; ++k) {
        const Range& r = range[k];
        const int cx = 20 + column * static_cast<int>(k);
        const int minus = p.obj(cx, y, "-~ " + number(r.known ? (r.lo + r.hi) / 2 : 0));
        const int times = p.obj(cx, y + 25, "*~ " + number(r.known ? 2 / (r.hi - r.lo) : 1));
        const int send = p.obj(cx, y + 50, "send~ \\$0-out-" + std::to_string(k));
        p.connect(object, static_cast<int>(k), minus, 0);
        p.connect(minus, 0, times, 0);
        p.connect(times, 0, send, 0);
    }
    y += 82;
    const int right = std::max(y, gy + 248);
    const int volume_load = p.obj(380, right, "loadbang");
    const int start = p.msg(455, right, "0.1");
    const int volume = p.add("#X floatatom " + Patch::at(505, right) + "6 0 1 0 - - - 0");
    p.comment(565, right, "<= volume (0 to 1)");
    p.connect(volume_load, 0, start, 0);
    p.connect(start, 0, volume, 0);
    const int dac = p.obj(20, y + 104, "dac~");
    // A number box's outlet number as "set <name of its send~>" for a [receive~].
    Patch choose;
    const int c_in = choose.obj(20, 20, "inlet");
    const int c_name = choose.obj(20, 45, "makefilename \\$0-out-%d");
    const int c_set = choose.msg(20, 70, "set $1");
    const int c_out = choose.obj(20, 95, "outlet");
    choose.connect(c_in, 0, c_name, 0);
    choose.connect(c_name, 0, c_set, 0);
    choose.connect(c_set, 0, c_out, 0);
    for (int side = 0; side < 2; ++side) {
        const std::size_t first = side == 1 && outlets > 1 ? 1 : 0;
        const int cx = 20 + 170 * side;
        // An IEM number box from 0 to the last outlet that sends its value at load.
        const int chosen = p.obj(cx, y,
                                 "nbx 3 14 0 " + std::to_string(outlets - 1) +
                                     " 0 1 empty empty empty 0 -8 0 10 #fcfcfc #000000 #000000 " +
                                     std::to_string(first) + " 256");
        const int pick = p.subpatch(cx + 45, y, "choose", choose, 300, 150);
        const int receive = p.obj(cx, y + 26, "receive~ \\$0-out-" + std::to_string(first));
        const int dc = p.obj(cx, y + 52, "hip~ 5");
        const int gain = p.obj(cx, y + 78, "*~ 0");
        p.connect(chosen, 0, pick, 0);
        p.connect(pick, 0, receive, 0);
        p.connect(receive, 0, dc, 0);
        p.connect(dc, 0, gain, 0);
        p.connect(volume, 0, gain, 1);
        p.connect(gain, 0, dac, side);
    }
    p.comment(70, y + 104, "<= left and right: the outlets the boxes above name", 54);
    std::string scaling = "Scaling: ";
    std::string unknown;
    std::size_t unknowns = 0;
    for (std::size_t k = 0; k < outlets; ++k) {
        const Range& r = range[k];
        const std::string outlet = std::to_string(k) + " (" + f.outlets[k].label + ")";
        if (!r.known) {
            unknown += (unknowns++ ? ", " : "") + outlet;
            continue;
        }
        scaling += "outlet " + outlet + " moves in " + number(r.lo) + " to " + number(r.hi) + ": [-~ " +
                   number((r.lo + r.hi) / 2) + "] [*~ " + number(2 / (r.hi - r.lo)) + "]. ";
    }
    if (unknowns == 1)
        scaling +=
            "Outlet " + unknown + " has no range in the class data: watch the scope and scale it to taste. ";
    else if (unknowns > 1)
        scaling += "Outlets " + unknown +
                   " have no range in the class data: watch the scope and scale them to taste. ";
    const int said = p.comment(
        380, right + 30, scaling + "(Ranges measured from long orbits of the defaults and presets.)", 74);
    // The signal objects in see also hold still too; their [loadbang] goes
    // right of the sound card's box when there is room.
    const int right_end = right + 30 + said + 8;
    const int still_y = std::max(y + 104, right_end);
    y = std::max(y + 134, right_end + (see.size() > 1 ? 30 : 0));

    // The scope: outlet 0 into an array, every 50 ms.
    const Range& r0 = range.empty() ? Range{} : range[0];
    const double lo = r0.known ? r0.lo : -1, hi = r0.known ? r0.hi : 1;
    p.comment(gx, gy - 26, "scope: outlet 0, 441 samples every 50 ms", 44);
    const int scope_load = p.obj(gx, gy + 168, "loadbang");
    const int metro = p.obj(gx, gy + 193, "metro 50");
    const int scope = p.obj(gx, gy + 218, "tabwrite~ \\$0-scope");
    p.connect(scope_load, 0, metro, 0);
    p.connect(metro, 0, scope, 0);
    p.connect(object, 0, scope, 0);
    p.text << "#N canvas 0 50 450 250 (subpatch) 0;\n#X array \\$0-scope 441 float 10;\n#X coords 0 "
           << number(hi) << " 440 " << number(lo) << " 260 140 1 0 0;\n#X restore " << gx << ' ' << gy
           << " graph;\n";
    p.boxes++;
    p.comment(gx, gy + 144, number(lo) + " to " + number(hi), 30);

    int still = -1;
    if (see.size() > 1) {
        const int still_load = p.obj(560, still_y, "loadbang");
        still = p.msg(640, still_y, "freq 0");
        p.comment(710, still_y, "<= see also holds still", 24);
        p.connect(still_load, 0, still, 0);
    }
    const std::vector<int> also = footer(p, y, see);
    for (std::size_t k = 1; k < also.size(); ++k) p.connect(still, 0, also[k], 0);
    height = y + footer_height;
    return "#N canvas 40 40 " + std::to_string(patch_width) + " " + std::to_string(height) + " 12;\n" +
           p.text.str() + p.connections.str();
}

// See also: the control object and the signal objects of the classes its
// facts name. As many presets in the patch itself as fit a laptop's screen.
std::string write(const Facts& f, char** extra) {
    const std::vector<std::string> signal = split(extra[0]);
    std::vector<std::string> see{f.name};
    for (const std::string& s : f.see)
        if (std::find(signal.begin(), signal.end(), s) != signal.end()) see.push_back(s + "~");
    int height = 0;
    for (std::size_t shown = f.presets.size();; --shown) {
        std::string patch = layout(f, see, shown, height);
        if (height <= laptop_height || shown == 0) return patch;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return generate(argc, argv, "vt-pd-signal-help", " SIGNAL_CLASSES", 1, write);
}
