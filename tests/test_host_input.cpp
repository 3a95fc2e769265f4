#include <utility>

#include "harness.h"

namespace vt::test {
namespace {

// A handler's atom count is 16 bits wide: a longer message must be refused
// whole, never handed over with a wrapped count.
TEST(HostInput, MessageLongerThanACountCanHoldIsRefused) {
    Instance o("vt-henon");
    std::string set = "set";
    for (int k = 0; k < 65537; ++k) set += " 0.5";
    EXPECT_FALSE(o.send(set));
    EXPECT_NE(o.error().find("65537 atoms is too long"), std::string::npos) << o.error();
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 1.0), F(0, 1.0)}));
    std::string fits = "set";
    for (int k = 0; k < 32767; ++k) fits += " 0.5";
    EXPECT_TRUE(o.send(fits)) << o.error();
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 0.5), F(0, 0.5)}));
}

// A class with many selectors, one bound twice, to check the message table.
namespace many {

constexpr int count = 40;
Class* cls;
int ran = -1;

template <int N>
void handler(Object*, double) {
    ran = N;
}
Object* make(Symbol*, short, Atom*) { return newobject(cls); }

template <int... N>
void bind_all(std::integer_sequence<int, N...>) {
    (addmess(reinterpret_cast<Method>(&handler<N>), ("m" + std::to_string(N)).c_str(), FLOAT), ...);
}

void main_fn() {
    setup(&cls, reinterpret_cast<Method>(&make), nullptr, sizeof(Object), {LIST});
    bind_all(std::make_integer_sequence<int, count>());
    addmess(reinterpret_cast<Method>(&handler<99>), "m7", FLOAT);
}

}  // namespace many

TEST(HostInput, EverySelectorReachesItsOwnHandler) {
    std::string error;
    host::ClassDef* cls = host::register_class("vt-test-many", many::main_fn, error);
    ASSERT_NE(cls, nullptr) << error;
    Object* o = host::create(*cls, {}, {}, error);
    ASSERT_NE(o, nullptr) << error;
    host::Message m;
    for (int k = 0; k < many::count; ++k) {
        many::ran = -1;
        ASSERT_TRUE(host::parse_line("m" + std::to_string(k) + " 1", m, error));
        EXPECT_TRUE(host::deliver(o, m, error)) << error;
        EXPECT_EQ(many::ran, k);  // m7: the first binding wins
    }
    // Selectors unknown to the class, among them many interned after it loaded.
    for (int k = 0; k < 1000; ++k) host::intern("later" + std::to_string(k));
    for (const char* line : {"m40 1", "later500 1", "M1 1", "m 1"}) {
        many::ran = -1;
        ASSERT_TRUE(host::parse_line(line, m, error));
        EXPECT_FALSE(host::deliver(o, m, error)) << line;
        EXPECT_EQ(many::ran, -1);
    }
    host::destroy(o);
}

}  // namespace
}  // namespace vt::test
