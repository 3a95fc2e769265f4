// vt-pd-signal-help CLASS PLUGIN_DIR FACTS|- OUT: writes the help patch of
// the signal object CLASS~ from the class and its facts: the object, its
// frequency and interpolation, a scope, and outlets 0 and 1 scaled into
// [clip~ -1 1] and a volume on the way to the sound card. DSP stays off
// until the user turns it on.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"

namespace {

using vt::classdata::Facts;

// Patch-file text: commas, semicolons and dollars escaped, printable ASCII only.
std::string pd_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ',' || c == ';')
            out += std::string(" \\") + c;
        else if (c == '$')
            out += "\\$";
        else
            out += (c >= 0x20 && c <= 0x7E && c != '{' && c != '}') ? c : ' ';
    }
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

// Where each outlet moves, from the class data: the plot range of outlet 0
// and the picture's ranges of its two outlets.
std::vector<Range> ranges(const Facts& f) {
    std::vector<Range> r(f.outlets.size());
    if (f.picture.given) {
        if (static_cast<std::size_t>(f.picture.x) < r.size()) r[static_cast<std::size_t>(f.picture.x)] = {true, f.picture.x0, f.picture.x1};
        if (static_cast<std::size_t>(f.picture.y) < r.size()) r[static_cast<std::size_t>(f.picture.y)] = {true, f.picture.y0, f.picture.y1};
    }
    if (f.plot && !r.empty()) r[0] = {true, f.plot_lo, f.plot_hi};
    return r;
}

struct Patch {
    std::ostringstream boxes, wires;
    int count = 0;
    int add(const std::string& line) {
        boxes << line << ";\n";
        return count++;
    }
    int obj(int x, int y, const std::string& what) { return add("#X obj " + at(x, y) + what); }
    int msg(int x, int y, const std::string& what) { return add("#X msg " + at(x, y) + what); }
    int text(int x, int y, const std::string& what, int width = 80) {
        add("#X text " + at(x, y) + pd_text(what) + ", f " + std::to_string(width));
        return 18 * static_cast<int>((what.size() + width - 1) / width) + 6;
    }
    void wire(int from, int outlet, int to, int inlet) {
        wires << "#X connect " << from << ' ' << outlet << ' ' << to << ' ' << inlet << ";\n";
    }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " "; }
};

std::string write(const Facts& f) {
    const std::string name = f.name + "~";
    const std::vector<Range> range = ranges(f);
    Patch p;
    int y = 14;
    y += p.text(20, y, name + " - " + (f.generic ? f.name : f.title) + " at audio rate");
    y += p.text(20, y,
                "The object " + f.name +
                    " (see its help for its creation arguments and messages, which this object takes too) "
                    "banged by a phase accumulator at the iteration frequency. Each outlet of " + f.name +
                    " is a signal outlet here, in the same order: it holds the values the last step sent, or "
                    "interpolates between the last ones. Messages at the left inlet reach the object between DSP "
                    "blocks.",
                78) + 8;

    // DSP, off until the user turns it on.
    p.text(20, y, "DSP is off: turn it on and off here.", 40);
    p.msg(360, y, "\\; pd dsp 1");
    p.msg(450, y, "\\; pd dsp 0");
    y += 40;

    // Frequency and interpolation.
    const int freq = p.add("#X floatatom " + Patch::at(20, y) + "8 0 0 0 - - - 0");
    p.text(110, y,
           "iteration frequency in Hz (a float or a signal at the right inlet): steps per second, default half "
           "the sample rate, at most 64 steps a sample. 0 or less holds the output.", 66);
    // The box shows the default once the patch is open.
    const int freq_load = p.obj(110, y + 62, "loadbang");
    const int rate = p.obj(190, y + 62, "samplerate~");
    const int half = p.obj(300, y + 62, "/ 2");
    const int shown = p.msg(350, y + 62, "set \\$1");
    p.wire(freq_load, 0, rate, 0);
    p.wire(rate, 0, half, 0);
    p.wire(half, 0, shown, 0);
    p.wire(shown, 0, freq, 0);
    y += 100;
    std::vector<int> into_left;
    const char* interp_text[] = {"interp 0: none, hold the latest values (no lag)",
                                 "interp 1: linear from the previous value to the latest (one step late)",
                                 "interp 2: cubic (Catmull-Rom) through the last four values (two steps late)"};
    for (int k = 0; k < 3; ++k) {
        into_left.push_back(p.msg(20, y, "interp " + std::to_string(k)));
        p.text(110, y, interp_text[k], 80);
        y += 26;
    }
    for (const char* hz : {"freq 20", "freq 440", "freq 6000"}) {
        into_left.push_back(p.msg(20 + 90 * static_cast<int>(into_left.size() - 3), y, hz));
    }
    y += 30;
    for (const vt::classdata::Preset& pre : f.presets) {
        std::string text;
        for (const std::string& m : pre.messages) text += (text.empty() ? "" : " \\, ") + pd_text(m);
        into_left.push_back(p.msg(20, y, text));
        if (text.size() <= 36) {
            p.text(380, y, pre.name + ": " + pre.about, 50);
            y += 30;
        } else {
            // Pd wraps a message box at 60 characters: its text goes below it.
            y += 20 * static_cast<int>((text.size() + 59) / 60) + 4;
            y += p.text(40, y, pre.name + ": " + pre.about, 70) + 4;
        }
    }
    bool reset = false;
    for (const vt::classdata::Entry& e : f.entries) reset = reset || (e.kind == vt::classdata::Entry::message && e.selector == "reset");
    if (reset) {
        into_left.push_back(p.msg(20, y, "reset"));
        y += 30;
    }
    y += 10;
    const std::string object_text = name + (f.args.empty() ? "" : " " + f.args);
    const int object = p.obj(20, y, object_text);
    for (int m : into_left) p.wire(m, 0, object, 0);
    p.wire(freq, 0, object, 1);
    y += 20 * static_cast<int>((object_text.size() + 59) / 60) + 20;

    // Outlets 0 and 1 (or 0 twice) to the left and right channels, each
    // moved and scaled into -1 .. 1 by its range, then clipped.
    const int volume = p.add("#X floatatom " + Patch::at(380, y + 60) + "6 0 1 0 - - - 0");
    p.text(440, y + 60, "volume (0 to 1)", 20);
    const int load = p.obj(380, y + 20, "loadbang");
    const int start = p.msg(380, y + 40, "0.1");
    p.wire(load, 0, start, 0);
    p.wire(start, 0, volume, 0);
    const int dac = p.obj(20, y + 150, "dac~");
    std::string scaling = "Scaling: ";
    for (int side = 0; side < 2; ++side) {
        const std::size_t outlet = side == 1 && f.outlets.size() > 1 ? 1 : 0;
        const Range& r = range[outlet];
        const double centre = r.known ? (r.lo + r.hi) / 2 : 0, scale = r.known ? 2 / (r.hi - r.lo) : 1;
        const int x = 20 + 170 * side;
        const int minus = p.obj(x, y, "-~ " + number(centre));
        const int times = p.obj(x, y + 30, "*~ " + number(scale));
        const int clip = p.obj(x, y + 60, "clip~ -1 1");
        const int gain = p.obj(x, y + 90, "*~ 0");
        p.wire(object, static_cast<int>(outlet), minus, 0);
        p.wire(minus, 0, times, 0);
        p.wire(times, 0, clip, 0);
        p.wire(clip, 0, gain, 0);
        p.wire(volume, 0, gain, 1);
        p.wire(gain, 0, dac, side);
    }
    for (std::size_t k = 0; k < f.outlets.size(); ++k) {
        const Range& r = range[k];
        scaling += "outlet " + std::to_string(k) + " (" + f.outlets[k].label + ") ";
        scaling += r.known ? "moves in about " + number(r.lo) + " to " + number(r.hi) + ": [-~ " +
                                 number((r.lo + r.hi) / 2) + "] then [*~ " + number(2 / (r.hi - r.lo)) +
                                 "] bring it into -1 to 1 for [clip~]"
                           : "has no range in the class data: watch the scope and scale it to taste";
        scaling += ". ";
    }
    y += 190;
    y += p.text(20, y, scaling + "Left channel: outlet 0, right channel: outlet " +
                           std::string(f.outlets.size() > 1 ? "1" : "0") + " (each scaled as above)", 90);

    // The scope: outlet 0 into an array, every 50 ms.
    const int gx = 680, gy = 140;
    const Range& r0 = range.empty() ? Range{} : range[0];
    const double lo = r0.known ? r0.lo : -1, hi = r0.known ? r0.hi : 1;
    p.text(gx, gy - 30, "scope: outlet 0, 441 samples every 50 ms", 44);
    const int scope_load = p.obj(gx, gy + 170, "loadbang");
    const int metro = p.obj(gx, gy + 195, "metro 50");
    const int scope = p.obj(gx, gy + 220, "tabwrite~ \\$0-scope");
    p.wire(scope_load, 0, metro, 0);
    p.wire(metro, 0, scope, 0);
    p.wire(object, 0, scope, 0);
    p.boxes << "#N canvas 0 50 450 250 (subpatch) 0;\n#X array \\$0-scope 441 float 2;\n#X coords 0 " << number(hi)
            << " 440 " << number(lo) << " 260 140 1 0 0;\n#X restore " << gx << ' ' << gy << " graph;\n";
    p.count++;
    p.text(gx, gy + 145, number(lo) + " to " + number(hi), 30);
    return "#N canvas 40 40 980 " + std::to_string(std::max(y, 420) + 30) + " 12;\n" + p.boxes.str() + p.wires.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vt-pd-signal-help CLASS PLUGIN_DIR FACTS|- OUT\n");
        return 2;
    }
    Facts f;
    std::string error;
    if (!vt::classdata::read_facts(argv[1], argv[2], argv[3] == std::string("-") ? "" : argv[3], f, error)) {
        std::fprintf(stderr, "vt-pd-signal-help: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[4]);
    out << write(f);
    if (!out.flush()) {
        std::fprintf(stderr, "vt-pd-signal-help: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
