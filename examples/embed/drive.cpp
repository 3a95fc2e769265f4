// Two instances of vt-lorenz in a program of your own, each sending its
// values to a sink of its own, driven through vt's embedding API.
#include <vt/embed.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace embed = vt::embed;

// What one instance sent: one line per value, as `vt run` prints it.
struct Lines {
    std::vector<std::string> lines;
};

void on_float(void* context, vt::Object*, int outlet, double value) {
    char text[64];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
    static_cast<Lines*>(context)->lines.push_back(std::to_string(outlet) + " " + text);
}

int fail(const std::string& error) {
    std::fprintf(stderr, "drive: %s\n", error.c_str());
    return 1;
}

int main(int argc, char** argv) {
    const std::string plugins = argc > 1 ? argv[1] : VT_PLUGIN_DIR;
    std::string error;
    embed::set_console([](void*, const char*) {}, nullptr);  // no banner
    vt::Class* lorenz = embed::load_class("vt-lorenz", {plugins}, error);
    if (!lorenz) return fail(error);

    Lines first, second;
    vt::Object* a = embed::create(lorenz, "1 1 1", {&first, on_float, nullptr}, error);
    if (!a) return fail(error);
    vt::Object* b = embed::create(lorenz, "0.5 0.5 0.5", {&second, on_float, nullptr}, error);
    if (!b) return fail(error);

    // Text as typed in `vt run`, a value as a full double, and bangs, in turn.
    if (!embed::send(b, "r 20", error)) return fail(error);
    vt::Symbol* dt = embed::symbol("dt");
    for (int k = 0; k < 4; ++k) {
        if (!embed::bang(a, error) || !embed::bang(b, error)) return fail(error);
        if (k == 1 && !embed::send_value(a, dt, 0.015625, error)) return fail(error);
    }
    embed::destroy(a);
    embed::destroy(b);

    for (const std::string& line : first.lines) std::printf("first %s\n", line.c_str());
    for (const std::string& line : second.lines) std::printf("second %s\n", line.c_str());
    return 0;
}
