/*
 * Feeds one input to the class-data reader and passes facts that read on through the argument
 * forms, a test sequence and a short exponent run. init() has to come first, since run() picks a
 * name with a remainder by the size of the list that init() fills. What the later steps return is
 * dropped, so they matter only through what stops the program.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "classdata/classdata.h"
#include "explore/lyapunov.h"
#include "targets.h"

namespace vt::fuzz::facts {
namespace {

std::vector<std::string> names;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "vt fuzz facts: %s\n", what.c_str());
    std::abort();
}

void quiet(void*, const char*) {}

}  // namespace

void init() {
    std::string error;
    for (const std::string& n : host::list_classes({VT_PLUGIN_DIR})) names.push_back(n);
    if (names.empty()) fault("no plug-ins in " VT_PLUGIN_DIR);
}

void run(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    const std::string_view first = input.substr(0, nl);
    // Without a newline the whole input is the first line and the class data is empty.
    const std::string text(nl == std::string_view::npos ? std::string_view{} : input.substr(nl + 1));
    std::string name;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : first) h = (h ^ c) * 0x100000001b3ull;
    name = names[h % names.size()];
    // An exact name overrides the hash, so an input can pin its class however the list is ordered.
    for (const std::string& n : names)
        if (first == n) name = n;
    classdata::Facts f;
    std::string error;
    if (!classdata::read_facts_text(name, {VT_PLUGIN_DIR}, text, name + ".facts", f, error)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            fault("a refusal not in one line: " + error);
        return;
    }
    // What the commands do with facts that read.
    for (const classdata::Entry& e : f.entries) classdata::argument_form(f, e, true);
    classdata::test_sequence(f);
    if (!explore::unsupported(f).empty()) return;
    host::set_console_sink(quiet, nullptr);
    std::string ignored;
    host::ClassDef* cls = host::load_class(name, {VT_PLUGIN_DIR}, ignored);
    explore::Options o;
    o.steps = 200;
    o.transient = 10;
    explore::Result r;
    if (cls) explore::lyapunov(*cls, f, {name, {}, {}}, o, r, error);
    host::set_console_sink(nullptr, nullptr);
}

}  // namespace vt::fuzz::facts
