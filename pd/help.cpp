// vt-pd-help CLASS PLUGIN_DIR FACTS|- OUT: writes the Pd help patch of a
// class from the class itself and its help facts.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "patch.h"

namespace {

using vt::classdata::Entry;
using vt::classdata::Facts;
using namespace vt::pdhelp;

// Gives the first entry of that kind, or null when the class has none. The pointer leads into
// f.entries, so it holds only as long as f does.
const Entry* find(const Facts& f, Entry::Kind kind) {
    for (const Entry& e : f.entries)
        if (e.kind == kind) return &e;
    return nullptr;
}

// What each kind of number becomes in this object, since Pd has only floats.
std::string number_note(const Facts& f) {
    const Entry* ints = find(f, Entry::int_);
    const bool floats = find(f, Entry::float_);
    bool set = false;
    for (const Entry& e : f.entries) set = set || (e.kind == Entry::message && e.selector == "set");
    std::string s = "Pd has no ints: a whole number such as 4 counts as an int where " + f.name +
                    " takes one (in " + (set ? "set lists and " : "") +
                    "creation arguments too) and any other number is a float.";
    // The float example is made by adding .5 to the text of the int one, so 4 gives 4.5; this
    // relies on the int example being written as a whole number. An object with only a float
    // method gets no extra sentence.
    if (ints && floats)
        s += " So at the inlet " + ints->example + " goes to the int method and " + ints->example +
             ".5 to the float method.";
    else if (ints)
        s += " A number with a fraction at the inlet is cut toward zero.";
    return s;
}

// [pd reference]: the inlet's messages, the outlets and the creation arguments.
Patch reference(const Facts& f, int& height) {
    std::vector<Row> outlets;
    for (std::size_t k = 0; k < f.outlets.size(); ++k)
        outlets.push_back(
            {ordinal(k) + ": float", f.outlets[k].label + (f.outlets[k].is_int ? " (an int)" : "")});
    return vt::pdhelp::reference(f.name, title_of(f),
                                 {{"INLET:", 5, message_rows(f)},
                                  {f.outlets.size() == 1 ? "OUTLET:" : "OUTLETS:", 2, outlets},
                                  {"ARGUMENTS:", 2, argument_rows(f)}},
                                 height);
}

// [pd numbers-in-Pd]: what Pd's floats mean for this object.
Patch numbers_in_pd(const Facts& f) {
    Patch p;
    int y = 20;
    y += p.comment(20, y, number_note(f), 80) + 10;
    // Stays true only if there is at least one outlet and each one is an int; a single float
    // outlet selects the double precision text.
    bool ints = !f.outlets.empty();
    for (const vt::classdata::OutletFact& o : f.outlets) ints = ints && o.is_int;
    // 16777216 is 2 to the 24th, the end of the range in which a 32-bit float holds every whole
    // number: 16777217 would arrive as 16777216.
    const std::string precision =
        ints ? "Values leave the outlets right to left, as Pd floats: an int past 16777216 loses its last "
               "digits on "
               "the way out. The state inside " +
                   f.name + " stays in 32-bit integers, so the sequence itself is exact."
             : "Values leave the outlets right to left, as Pd floats: each is rounded to single precision "
               "(about "
               "7 digits, and ints past 16777216 lose their last digits) on the way out. The state inside " +
                   f.name + " stays in double precision, so the orbit itself is exact.";
    y += p.comment(20, y, precision, 80) + 10;
    p.comment(20, y,
              "Pd shows no help texts when hovering over the outlets: the labels in the patch say what each "
              "carries.",
              80);
    return p;
}

// One message box and what it does; returns the height taken.
int message_row(Patch& p, int x, int y, const Entry& e, std::vector<int>& boxes) {
    // The box number is kept for the caller, which connects the messages only once their target
    // exists.
    boxes.push_back(p.msg(x, y, e.example));
    const int chars = static_cast<int>(e.example.size());
    // Up to 22 characters leave room for the text beside the box. The row is then at least 22 high
    // plus a gap of 8, so a short text cannot pull the next box up into this one.
    if (chars <= 22) return std::max(p.comment(x + 170, y, entry_about(e), 50), 22) + 8;
    // A long message box (Pd wraps it at 60 characters) has its text below it.
    const int box = 20 * ((chars + 59) / 60);
    // The division rounds up to whole lines of 20: 60 characters take one line, 61 take two and
    // make the box 40 high.
    return box + 4 + p.comment(x + 20, y + box + 4, entry_about(e), 70) + 8;
}

// The help patch with the first `shown` messages in the patch itself and the
// rest in [pd more-messages]; returns its height through `height`.
std::string layout(const Facts& f, std::size_t shown, int& height) {
    // Built before anything else because the header takes both the finished subpatch and its
    // height.
    int reference_height = 0;
    const Patch ref = reference(f, reference_height);
    Patch p;
    int y = header(p, f.name, title_of(f), ref, reference_height);
    const std::string about =
        f.generic
            ? "No help facts were written for this object yet (objects/" + f.name + "/" + f.name +
                  ".facts): what follows comes from the class itself. On bang it sends its state out of its "
                  "outlets, right to left, then steps."
            : f.about;
    y += p.comment(20, y, about, 100) + 8;
    std::string args;
    for (const vt::classdata::Argument& a : f.arguments) args += (args.empty() ? "" : ", ") + a.name;
    y += p.comment(20, y,
                   args.empty() ? creation_text(f) + " More in [pd reference]."
                                : "Creation arguments: " + args + " (their defaults are in [pd reference]).",
                   100) +
         10;

    // The demonstration: a metro drives the object, with bangs or with a
    // count into its inlet.
    const int run = p.obj(20, y, "tgl 19 0 empty empty empty 17 7 0 10 #dfdfdf #000000 #000000 0 1");
    // With a count of 0 this is "-1", but the text below then takes its other branch and leaves it
    // out.
    const std::string last = std::to_string(f.count - 1);
    p.comment(46, y,
              f.count ? "click to run: every 100 ms the next number of 0 to " + last + " goes to the inlet"
                      : "click to run: a bang every 100 ms",
              80);
    const int metro = p.obj(20, y + 28, "metro 100");
    p.connect(run, 0, metro, 0);
    int driver = metro;
    // A counter in a loop: each bang sends the stored number, and the next one returns through + 1
    // and mod to the right inlet of f, which stores without sending, so the loop does not run
    // away. A count of 3 gives 0, 1, 2, 0.
    if (f.count) {
        const int n = p.obj(110, y + 28, "f");
        const int plus = p.obj(150, y + 28, "+ 1");
        const int wrap = p.obj(190, y + 28, "mod " + std::to_string(f.count));
        p.connect(metro, 0, n, 0);
        p.connect(n, 0, plus, 0);
        p.connect(plus, 0, wrap, 0);
        p.connect(wrap, 0, n, 1);
        driver = n;
    }
    const int y_messages = y + 62;
    int y_object = y_messages;
    std::vector<int> messages;
    for (std::size_t k = 0; k < f.entries.size() && k < shown; ++k)
        y_object += message_row(p, 20, y_object, f.entries[k], messages);
    // The remaining messages share one outlet of the subpatch. Its box joins the list of messages,
    // so the loop below connects it to the object like any message box.
    if (shown < f.entries.size()) {
        Patch more;
        std::vector<int> inner;
        int y_more = 20;
        for (std::size_t k = shown; k < f.entries.size(); ++k)
            y_more += message_row(more, 20, y_more, f.entries[k], inner);
        const int out = more.obj(20, y_more + 10, "outlet");
        for (int m : inner) more.connect(m, 0, out, 0);
        messages.push_back(p.subpatch(20, y_object, "more-messages", more, 640, y_more + 60));
        p.comment(190, y_object,
                  "<= " + std::to_string(f.entries.size() - shown) + " more messages: click to open");
        y_object += 30;
    }
    y_object += 12;
    const std::string object_text = f.name + (f.args.empty() ? "" : " " + f.args);
    const int object = p.obj(20, y_object, object_text);
    // With a plot, the trigger further down bangs the object; a direct connection too would step
    // it twice a tick.
    if (!f.plot) p.connect(driver, 0, object, 0);
    for (int m : messages) p.connect(m, 0, object, 0);

    // Pd wraps a box at 60 characters.
    const int y_numbers = y_object + 20 + 20 * ((static_cast<int>(object_text.size()) + 59) / 60);
    // The tallest label decides where the next row starts, since labels wrap at different heights.
    int label_height = 0;
    for (std::size_t k = 0; k < f.outlets.size(); ++k) {
        const int x = 20 + 150 * static_cast<int>(k);
        const int box = p.number(x, y_numbers);
        p.connect(object, static_cast<int>(k), box, 0);
        label_height = std::max(
            label_height,
            p.comment(x, y_numbers + 26, "outlet " + std::to_string(k) + ": " + f.outlets[k].label, 20));
    }
    y = y_numbers + 26 + label_height + 10;

    if (f.plot && !f.outlets.empty()) {
        // Outlet 0 into an array, one point a bang, 200 points round.
        const int gx = 580, gy = y_messages;
        // A trigger fires from right to left: outlet 1 first moves the counter, which sets the
        // write index, then outlet 0 bangs the object, whose value is stored at that index.
        // Swapped, each value would land at the previous index.
        const int t = p.obj(gx, gy, "t b b");
        const int count = p.obj(gx + 60, gy + 30, "f");
        const int plus = p.obj(gx + 100, gy + 30, "+ 1");
        const int wrap = p.obj(gx + 140, gy + 30, "mod 200");
        const int write = p.obj(gx, gy + 190, "tabwrite \\$0-orbit");
        p.connect(metro, 0, t, 0);
        p.connect(t, 0, object, 0);
        p.connect(t, 1, count, 0);
        p.connect(count, 0, plus, 0);
        p.connect(plus, 0, wrap, 0);
        p.connect(wrap, 0, count, 1);
        p.connect(count, 0, write, 1);
        p.connect(object, 0, write, 0);
        // The graph is written as raw patch text. The doubled backslash leaves \$0 in the file,
        // which Pd replaces with a number of its own for each open patch, so two copies do not
        // share an array. The coords run from plot_hi at the top to plot_lo at the bottom over
        // points 0 to 199.
        p.text << "#N canvas 0 50 450 250 (subpatch) 0;\n#X array \\$0-orbit 200 float 2;\n#X coords 0 "
               << f.plot_hi << " 199 " << f.plot_lo << " 300 140 1 0 0;\n#X restore " << gx << ' '
               << gy + 30 + 30 << " graph;\n";
        // Connections name boxes by their number in the patch, and the raw text above adds one box
        // without going through p. Without this step, boxes added later would be numbered one too
        // low.
        p.boxes++;
        p.comment(gx, gy - 26, "the orbit of outlet 0 (" + f.outlets[0].label + ")", 40);
    }

    p.subpatch(20, y, "numbers-in-Pd", numbers_in_pd(f), 700, 260);
    p.comment(150, y, "<= how Pd's floats meet " + f.name + "'s ints and doubles", 80);
    y += 34;
    footer(p, y, f.see);
    // Known only after the footer is placed, which is why the canvas line holding it is put
    // together last. Connections follow the boxes because Pd can only connect boxes it has already
    // read.
    height = y + footer_height;
    return "#N canvas 40 40 " + std::to_string(patch_width) + " " + std::to_string(height) + " 12;\n" +
           p.text.str() + p.connections.str();
}

// As many messages in the patch itself as fit a laptop's screen, the rest in
// a subpatch.
std::string write(const Facts& f) {
    int height = 0;
    // Starts with all messages shown and lays the whole patch out again with one fewer until it
    // fits. The floor of 3 ends the search even if the patch is still too tall, and keeps the
    // unsigned count from going below zero: a class with two entries returns on the first pass.
    for (std::size_t shown = f.entries.size();; --shown) {
        std::string patch = layout(f, shown, height);
        if (height <= laptop_height || shown <= 3) return patch;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return generate(argc, argv, "vt-pd-help", "", 0, [](const Facts& f, char**) { return write(f); });
}
