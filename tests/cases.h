// Table-driven suites shared by the object tests. Each test file instantiates
// them with its own rows (INSTANTIATE_TEST_SUITE_P); the bodies are in
// test_cases.cpp.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace vt::test {

// A class's registration: its handlers in the order bound, as bindings()
// gives them; its creation codes; whether it binds a free function; and its
// banner, one line posted at load naming `banner` (the class by default).
struct Registration {
    const char* cls;
    const char* bindings;
    std::vector<Code> creation = {LIST};
    bool frees = false;
    const char* banner = nullptr;
};
class Registers : public testing::TestWithParam<Registration> {};

// The inlet text (for any index) and the outlet texts by index; no text past them.
struct Help {
    const char* cls;
    std::string inlet;
    std::vector<std::string> outlets;
};
class Helps : public testing::TestWithParam<Help> {};

// Lines sent one after another to a new instance and everything they send.
// With a tolerance, values need only agree to within it.
struct Script {
    const char* name;
    const char* cls;
    const char* creation;
    std::vector<std::string> lines;
    std::vector<Out> sent;
    double tolerance = 0;
};
class Scripts : public testing::TestWithParam<Script> {};

// Creation arguments that have the same effect as a list of messages: after
// each, the lines of `then` send the same values.
struct Equivalence {
    const char* name;
    const char* cls;
    const char* creation;
    std::vector<std::string> messages;
    std::vector<std::string> then;
};
class Equivalent : public testing::TestWithParam<Equivalence> {};

// Rows print as their class or name in failure messages.
inline void PrintTo(const Registration& r, std::ostream* os) { *os << r.cls; }
inline void PrintTo(const Help& h, std::ostream* os) { *os << h.cls; }
inline void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }
inline void PrintTo(const Equivalence& e, std::ostream* os) { *os << e.name; }

// Test names from the rows: the class name with '_' for '-', or the row's name.
std::string identifier(std::string text);
template <class Row>
std::string class_name(const testing::TestParamInfo<Row>& info) {
    return identifier(info.param.cls);
}
template <class Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

}  // namespace vt::test
