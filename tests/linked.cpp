// Every class linked into one program, driven through the embedding API:
// prints every value they send, bit for bit, and every refusal.
//   vt_linked linked [CLASS ...]        the classes linked into this program
//   vt_linked plugins DIR [CLASS ...]   the same classes as plug-ins from DIR
//   vt_linked facts                     some linked classes' facts, as the class data reads them
// Both ways must print the same. vt-lorenz, vt-lorenz.e and vt-fibonacci run
// a script as two instances with two sinks, driven in turn; every class (or
// those named) then runs from its defaults.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "host/embed.h"

namespace {

namespace embed = vt::embed;

struct Script {
    const char* cls;
    const char* args;
    std::vector<const char*> lines;
    const char* value;  // a value message's selector, sent with a full double
};

const Script scripts[] = {
    {"vt-lorenz", "1 1 1", {"dt 0.005", "om 1", "r 27.5", "om 0", "set 0.5 0.25", "frob 2", "r foo"}, "dt"},
    {"vt-lorenz.e", "", {"a 11", "12", "reset", "x"}, "c"},
    {"vt-fibonacci", "20", {"10", "46", "tavle 5", "fill 30", "47", "bang"}, "fire"},
};

struct Seen {
    const char* name;  // which of the two instances
};

void on_float(void* context, vt::Object*, int outlet, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::printf("%s %d float %016" PRIx64 "\n", static_cast<Seen*>(context)->name, outlet, bits);
}
void on_int(void* context, vt::Object*, int outlet, std::int32_t v) {
    std::printf("%s %d int %" PRId32 "\n", static_cast<Seen*>(context)->name, outlet, v);
}

// What a fresh instance sends on its first bangs.
void defaults(vt::Class* cls) {
    std::string error;
    Seen seen{embed::class_name(cls)};
    vt::Object* o = embed::create(cls, std::string_view(), {&seen, on_float, on_int}, error);
    if (!o) {
        std::printf("%s\n", error.c_str());
        return;
    }
    for (int k = 0; k < 32 && embed::bang(o, error); ++k) {}
    embed::destroy(o);
}

bool drive(vt::Class* cls, const Script& s) {
    std::string error;
    Seen first{"first"}, second{"second"};
    vt::Object* a = embed::create(cls, s.args, {&first, on_float, on_int}, error);
    vt::Object* b = a ? embed::create(cls, s.args, {&second, on_float, on_int}, error) : nullptr;
    if (!b) {
        std::printf("%s\n", error.c_str());
        embed::destroy(a);
        return false;
    }
    std::printf("%s: %d outlets%s\n", s.cls, embed::outlet_count(a),
                embed::outlet_is_int(a, 0) ? ", int" : "");
    vt::Symbol* value = embed::symbol(s.value);
    for (vt::Object* o : {a, b, a}) {
        for (const char* line : s.lines)
            if (!embed::send(o, line, error)) std::printf("%s\n", error.c_str());
        for (int k = 0; k < 5; ++k) embed::bang(o, error);
        if (!embed::send_value(o, value, 0.1234567890123, error)) std::printf("%s\n", error.c_str());
        const vt::Atom set[] = {embed::float_atom(0.75f), embed::int_atom(2), embed::symbol_atom("x")};
        if (!embed::send(o, embed::symbol("set"), set, error)) std::printf("%s\n", error.c_str());
        for (int k = 0; k < 3; ++k) embed::bang(o, error);
    }
    embed::destroy(a);
    embed::destroy(b);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    embed::set_console([](void*, const char*) {}, nullptr);
    embed::add_linked(embed::linked_classes());
    bool ok = true;
    for (const Script& s : scripts) {
        std::string error;
        vt::Class* cls = nullptr;
        if (mode == "linked" || mode == "facts")
            cls = embed::linked_class(s.cls, error);
        else if (mode == "plugins" && argc > 2)
            cls = embed::load_class(s.cls, {argv[2]}, error);
        else
            return std::fprintf(stderr, "usage: vt_linked linked | plugins DIR | facts\n"), 2;
        if (!cls) {
            std::fprintf(stderr, "vt_linked: %s\n", error.c_str());
            return 1;
        }
        if (mode == "facts") {
            vt::classdata::Facts facts;
            if (!vt::classdata::read_facts(s.cls, {}, facts, error)) {
                std::fprintf(stderr, "vt_linked: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s: %s: %s (%zu entries)\n", s.cls, facts.title.c_str(), facts.about.c_str(),
                        facts.entries.size());
            continue;
        }
        ok = drive(cls, s) && ok;
    }
    if (mode == "facts") return 0;
    std::vector<std::string> names(argv + (mode == "linked" ? 2 : 3), argv + argc);
    if (names.empty())
        for (const embed::LinkedClass& linked : embed::linked_classes()) names.push_back(linked.name);
    for (const std::string& name : names) {
        std::string error;
        vt::Class* cls =
            mode == "linked" ? embed::linked_class(name, error) : embed::load_class(name, {argv[2]}, error);
        if (!cls) {
            std::fprintf(stderr, "vt_linked: %s\n", error.c_str());
            return 1;
        }
        defaults(cls);
    }
    return ok ? 0 : 1;
}
