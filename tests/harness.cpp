/*
 * Runs plug-in classes through the host library for tests and records what they emit. Loading a
 * class points the host's console sink at one process-wide list of lines, which console() drains.
 * Values sent from outlets go to the list of the Instance whose address was handed to
 * host::create. send() parses and delivers one line; out() and run() empty that list before
 * sending, so they return only what their own lines produced. A failed load or creation throws,
 * while a refused line shows in send()'s result or as a failed expectation.
 */
#include "harness.h"

#include "frame/frame.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vt::test {
namespace {

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

void capture_line(void*, const char* line) { lines().emplace_back(line); }

}  // namespace

// The instance pointer is the context that the Instance constructor gave to host::create, so the
// cast must name that same type.
void capture_float(void* instance, Object*, int outlet, double v) {
    static_cast<Instance*>(instance)->outs_.push_back(F(outlet, v));
}
void capture_int(void* instance, Object*, int outlet, std::int32_t v) {
    static_cast<Instance*>(instance)->outs_.push_back(I(outlet, v));
}

void PrintTo(const Out& o, std::ostream* os) {
    char buf[64];
    if (o.is_int)
        std::snprintf(buf, sizeof buf, "outlet %d int %d", o.outlet, o.i);
    else
        std::snprintf(buf, sizeof buf, "outlet %d float %.17g", o.outlet, o.f);
    *os << buf;
}

host::ClassDef& load(const std::string& name) {
    // The sink goes in before the load, so that lines posted while the class loads are captured
    // too.
    host::set_console_sink(capture_line, nullptr);
    std::string error;
    host::ClassDef* cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
    if (!cls) throw std::runtime_error(error);
    return *cls;
}

classdata::Facts facts(const std::string& name) {
    classdata::Facts f;
    std::string error;
    if (!classdata::read_facts(name, host::SearchPath{VT_PLUGIN_DIR}, f, error)) throw std::runtime_error(error);
    return f;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Throwing here skips the destructor, which is sound because each throw happens while no object is
// held. The host keeps this instance's address as context, so an Instance must not move.
Instance::Instance(const std::string& name, const std::string& creation) {
    host::ClassDef& cls = load(name);
    std::vector<Atom> atoms;
    if (!host::parse_atoms(creation, atoms, error_)) throw std::runtime_error(error_);
    object_ = host::create(cls, atoms, {this, capture_float, capture_int}, error_);
    if (!object_) throw std::runtime_error(error_);
}

Instance::~Instance() { host::destroy(object_); }

bool Instance::send(const std::string& line) {
    host::Message m;
    error_.clear();
    // A line that does not parse is never delivered, and error_ then holds the parser's reason.
    return host::parse_line(line, m, error_) && host::deliver(object_, m, error_);
}

std::vector<Out> Instance::out(const std::string& line) {
    take();
    EXPECT_TRUE(send(line)) << line << ": " << error_;
    return take();
}

std::vector<Out> Instance::run(const std::vector<std::string>& lines) {
    take();
    for (const std::string& line : lines) EXPECT_TRUE(send(line)) << line << ": " << error_;
    return take();
}

std::vector<Out> Instance::take() {
    std::vector<Out> o;
    o.swap(outs_);
    return o;
}

std::string Instance::help(long message, long index) {
    std::string text;
    bool overflow = false;
    host::assist(object_, message, index, text, &overflow);
    EXPECT_FALSE(overflow) << "help text " << message << "/" << index << " overruns the buffer";
    return text;
}

std::vector<std::string> console() {
    std::vector<std::string> l;
    l.swap(lines());
    return l;
}

bool banner_form(const std::string& line, const std::string& name) {
    host::Banner banner;
    return host::read_banner(line, banner) && banner.name == name && banner.credit == banner_credit;
}

std::vector<double> floats(const std::vector<Out>& outs) {
    std::vector<double> v;
    // Int outputs are skipped, so positions in the result match those in outs only when every
    // output is a float.
    for (const Out& o : outs)
        if (!o.is_int) v.push_back(o.f);
    return v;
}

std::string bindings(const std::string& name) {
    std::string s;
    for (const host::Handler& h : load(name).handlers) {
        if (!s.empty()) s += ", ";
        switch (h.kind) {
        case host::Binding::bang: s += "bang"; break;
        case host::Binding::int_: s += "int"; break;
        case host::Binding::float_: s += "float"; break;
        case host::Binding::message: s += h.selector->name + " " + std::to_string(h.code); break;
        }
    }
    return s;
}

}  // namespace vt::test
