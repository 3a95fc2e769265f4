#include "drive.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vt::fuzz {
namespace {

std::vector<host::ClassDef*> classes;
Object* target;
long sent;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "vt fuzz: %s\n", what);
    std::abort();
}

// A value sent from any instance but the one being driven is a fault.
void check_from(Object* from) {
    if (from != target) fault("a value was sent from another instance");
    ++sent;
}
void on_float(void*, Object* from, int, double) { check_from(from); }
void on_int(void*, Object* from, int, std::int32_t) { check_from(from); }

// A refused message sends nothing and says why in one line; a message too
// long for a handler's 16-bit count is always refused.
void deliver(Object* o, const host::Message& m) {
    std::string error;
    const long before = sent;
    if (host::deliver(o, m, error)) {
        if (m.atoms.size() > 32767) fault("a message too long for a 16-bit count was delivered");
        return;
    }
    if (sent != before) fault("a refused message sent values");
    if (error.empty() || error.find('\n') != std::string::npos)
        fault("a refusal does not say why in one line");
}
void quiet(void*, const char*) {}

host::ClassDef* choose(std::string_view line) {
    for (host::ClassDef* c : classes)
        if (c->name == line) return c;
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char ch : line) h = (h ^ ch) * 0x100000001b3ull;
    return classes[h % classes.size()];
}

std::string_view next_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
}

// A line that starts with the byte 1 and a 16-bit count n (low byte first)
// stands for the rest of it with the part after its first '|' repeated n
// times, up to 128 KB (past 65536 atoms of one digit): "\x01\x10\x80set| 1" is
// "set" and 32784 times " 1". Short inputs reach the checks of long messages
// this way; only the first such line of an input is expanded, so that long
// lines do not take up the whole run.
std::string_view expand(std::string_view line, std::string& storage) {
    if (line.size() < 3 || line[0] != '\x01' || !storage.empty()) return line;
    const std::size_t n = static_cast<unsigned char>(line[1]) |
                          static_cast<std::size_t>(static_cast<unsigned char>(line[2])) << 8;
    std::string_view rest = line.substr(3), head, tail = rest;
    if (const std::size_t bar = rest.find('|'); bar != std::string_view::npos) {
        head = rest.substr(0, bar);
        tail = rest.substr(bar + 1);
    }
    constexpr std::size_t limit = 1 << 17;
    storage.assign(head);
    for (std::size_t k = 0; k < n && storage.size() + tail.size() <= limit; ++k) storage += tail;
    return storage;
}

}  // namespace

bool init(const host::SearchPath& path) {
    host::set_console_sink(quiet, nullptr);
    std::string error;
    for (const std::string& name : host::list_classes(path)) {
        if (host::ClassDef* c = host::load_class(name, path, error))
            classes.push_back(c);
        else
            std::fprintf(stderr, "vt fuzz: %s\n", error.c_str());
    }
    return !classes.empty();
}

void run(const std::uint8_t* data, std::size_t size) {
    if (classes.empty()) return;
    host::set_console_sink(quiet, nullptr);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    host::ClassDef* cls = choose(next_line(rest));
    std::vector<Atom> atoms;
    std::string error;
    if (!host::parse_atoms(next_line(rest), atoms, error)) atoms.clear();
    Object* o = host::create(*cls, atoms, {nullptr, on_float, on_int}, error);
    if (!o) return;
    target = o;
    host::Message m;
    std::string long_line;
    while (!rest.empty())
        if (host::parse_line(expand(next_line(rest), long_line), m, error)) deliver(o, m);
    host::destroy(o);
}

}  // namespace vt::fuzz
