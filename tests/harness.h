// Drives real plug-ins from build/plugins through the host library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "host/host.h"

namespace vt::test {

// One value sent out of an outlet.
struct Out {
    int outlet;
    bool is_int;
    double f;
    std::int32_t i;
    bool operator==(const Out&) const = default;
};

inline Out F(int outlet, double v) { return {outlet, false, v, 0}; }
inline Out I(int outlet, std::int32_t v) { return {outlet, true, 0, v}; }

// Prints an Out with every bit of its value, for failure messages.
void PrintTo(const Out& o, std::ostream* os);

host::ClassDef& load(const std::string& name);
// The class data of a class on the plug-in path; throws with the reason.
classdata::Facts facts(const std::string& name);
// A file's bytes; "" where there is none.
std::string file_bytes(const std::string& path);

// One instance of a class, with what it sends and what the console shows.
class Instance {
public:
    explicit Instance(const std::string& name, const std::string& creation = "");
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Delivers one line as vt run would; false (and error()) when it is refused.
    bool send(const std::string& line);
    // Sends a line that must be accepted and returns what it sent out.
    std::vector<Out> out(const std::string& line);
    std::vector<Out> bang() { return out("bang"); }
    // Sends each line in turn (each must be accepted); everything they sent out.
    std::vector<Out> run(const std::vector<std::string>& lines);
    // The values sent since the last take(), cleared.
    std::vector<Out> take();
    // Help text, empty when none is written.
    std::string help(long message, long index);

    Object* object() const { return object_; }
    const std::string& error() const { return error_; }

private:
    Object* object_ = nullptr;
    std::string error_;
    std::vector<Out> outs_;
    friend void capture_float(void*, Object*, int, double);
    friend void capture_int(void*, Object*, int, std::int32_t);
};

// Console lines posted since the last call, cleared.
std::vector<std::string> console();

// True when the line is a banner naming `name`: "Vantrel Lib :: ", the name,
// two spaces, "Mmm dd yyyy hh:mm:ss", 35 spaces and the credit notice.
bool banner_form(const std::string& line, const std::string& name);

// Doubles from float outputs, in the order sent.
std::vector<double> floats(const std::vector<Out>& outs);

// A class's handlers in the order bound, comma separated: "bang", "int",
// "float", or a message's selector and code ("set 8").
std::string bindings(const std::string& name);

}  // namespace vt::test
