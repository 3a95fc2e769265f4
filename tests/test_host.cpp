// The host library: parsing, argument conversion, dispatch errors, outlets,
// creation codes and the free function, through a probe class built here.
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "frame/frame.h"
#include "harness.h"
#include "host/internal.h"
#include "host/number.h"

namespace vt::test {
namespace {

// ---- parsing --------------------------------------------------------------------

struct Token {
    const char* text;
    // Which reader the loop below uses and which field it compares against; the value column
    // counts only for ints and floats.
    short type;
    double value;  // int or float value; ignored for symbols
};

// A token is an int only when it is all digits after an optional sign. A point or a complete
// exponent makes it a float, so "1." and "1e3" are floats, and whatever is not wholly a number
// stays a symbol: "1e", "inf", "3x". Float values are listed as the double equal to the nearest
// float, hence 0.10000000149011612 for "0.1".
TEST(Parse, TokensBecomeAtomsAsAMessageBoxReadsThem) {
    const Token cases[] = {
        {"0", ATOM_INT, 0},
        {"-17", ATOM_INT, -17},
        {"+5", ATOM_INT, 5},
        {"2147483647", ATOM_INT, 2147483647.0},
        {"-2147483648", ATOM_INT, -2147483648.0},
        {"0.5", ATOM_FLOAT, 0.5},
        {"1.", ATOM_FLOAT, 1.0},
        {".5", ATOM_FLOAT, 0.5},
        {"-2.3e-4", ATOM_FLOAT, static_cast<double>(-2.3e-4f)},
        {"1e3", ATOM_FLOAT, 1000.0},
        {"0.1", ATOM_FLOAT, 0.10000000149011612},
        {"1E+2", ATOM_FLOAT, 100.0},
        {"abc", ATOM_SYMBOL, 0},
        {"1e", ATOM_SYMBOL, 0},
        {".", ATOM_SYMBOL, 0},
        {"-", ATOM_SYMBOL, 0},
        {"1.2.3", ATOM_SYMBOL, 0},
        {"inf", ATOM_SYMBOL, 0},
        {"y'", ATOM_SYMBOL, 0},
        {"3x", ATOM_SYMBOL, 0},
    };
    for (const Token& c : cases) {
        Atom a;
        std::string error;
        ASSERT_TRUE(host::parse_atom(c.text, a, error)) << c.text << ": " << error;
        EXPECT_EQ(atom_type(&a), c.type) << c.text;
        // The comparison with a double is exact, since a double holds every 32-bit integer.
        if (c.type == ATOM_INT) {
            EXPECT_EQ(atom_int(&a), c.value) << c.text;
        } else if (c.type == ATOM_FLOAT) {
            EXPECT_EQ(static_cast<double>(atom_float(&a)), c.value) << c.text;
        } else {
            // A symbol atom carries an id, not its text; looking the id up must give the token
            // back unchanged.
            EXPECT_EQ(host::symbol_by_id(atom_symbol(&a))->name, c.text);
        }
    }
}

// The first two tokens are one past each end of the 32-bit range, and 1e39 is past the largest
// float, about 3.4e38. They must fail, neither clamped nor kept as symbols, and the message must
// quote the token.
TEST(Parse, NumbersOutOfRangeAreErrors) {
    for (const char* t : {"2147483648", "-2147483649", "99999999999999999999", "1e39", "-3.5e38"}) {
        Atom a;
        std::string error;
        EXPECT_FALSE(host::parse_atom(t, a, error)) << t;
        EXPECT_NE(error.find(t), std::string::npos) << error;
    }
}

TEST(Parse, FloatsAreCorrectlyRoundedToSinglePrecision) {
    // Halfway and near-halfway cases between neighbouring floats.
    const char* texts[] = {"16777217.0", "0.30000001192092896", "3.4028235e38", "1e-45", "8e-46"};
    // 16777217 is 2^24 + 1, midway between the floats 16777216 and 16777218, and the tie goes to
    // the even one. The smallest positive float is about 1.4e-45; 8e-46 is more than half of it,
    // so it rounds up to it and not down to 0.
    const float expected[] = {16777216.0f, 0.3f, 3.4028235e38f, 1e-45f, 1e-45f};
    for (int k = 0; k < 5; ++k) {
        Atom a;
        std::string error;
        ASSERT_TRUE(host::parse_atom(texts[k], a, error)) << texts[k];
        EXPECT_EQ(atom_float(&a), expected[k]) << texts[k];
    }
}

// Each value's text through printf as std::to_chars writes it, and through
// number_text() or float_text().
template <class T>
void expect_printf_as_to_chars(const std::vector<T>& values) {
    // Both arms of the later choice on this flag are compiled for either type, which is why the
    // float arm casts its argument.
    constexpr bool single = std::is_same_v<T, float>;
    int differ = 0;
    for (T v : values) {
        char buf[64];
        // std::to_chars writes no terminating zero, so the string ends at the pointer it returns.
        // Its text is the shortest that reads back as the same value, well within 64 characters.
        const std::string expected(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        const std::string got = host::number_text_by_printf(v, single);
        // The count rises for each mismatch, but only the first ten are printed, so a broken
        // printer does not flood the log; the check after the loop gives the total.
        if (got != expected && ++differ <= 10) ADD_FAILURE() << expected << " printed as " << got;
        // The function callers use must give this text as well, whichever way it was built to
        // print.
        EXPECT_EQ(single ? host::float_text(static_cast<float>(v)) : host::number_text(v), expected);
    }
    EXPECT_EQ(differ, 0) << "of " << values.size();
}

// Where the C++ library has no floating-point to_chars (emscripten's), the
// host prints numbers through printf and strtof or strtod: the same text. Every sign and
// binade, at its ends (where the gaps to the neighbours differ) and in
// between; whole numbers, where the fixed form may be exact; and a sweep.
TEST(Parse, FloatTextWithoutToCharsIsTheSame) {
    std::vector<std::uint32_t> bits;
    // Exponent 255 is left out because it holds the infinities and NaNs. Exponent 0 brings in both
    // zeros and the subnormals. Mantissa 0 is a power of two, where the gap to the float below is
    // half the gap above; 0x7fffff is the last float before the next power.
    for (std::uint32_t sign : {0u, 0x80000000u})
        for (std::uint32_t e = 0; e < 255; ++e)
            for (std::uint32_t m : {0u, 1u, 2u, 0x400000u, 0x7ffffeu, 0x7fffffu, 0x2aaaaau, 0x555555u})
                bits.push_back(sign | e << 23 | m);
    // Positive patterns up to just below infinity, about 53,000 of them; the step is odd, so the
    // low mantissa bits vary too.
    for (std::uint32_t b = 0; b < 0x7f800000u; b += 40009) bits.push_back(b);
    std::vector<float> values;
    for (std::uint32_t b : bits) {
        float v;
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
    }
    // Past 2^24 not every whole number is a float, so the cast may land on a neighbouring whole
    // number; the test takes whatever float results.
    for (double whole = 1; whole < 1e13; whole *= 1.37)
        values.push_back(static_cast<float>(std::round(whole)));
    for (float v : {123456790528.0f, 2110287.75f, 1e10f, 9.999999e9f, 0.1f, 1.0f / 3, 16777216.0f})
        values.push_back(v);
    expect_printf_as_to_chars(values);
}

// The same for doubles: each binade's ends and middle, whole numbers up to
// and past 2^53, and a pseudo-random sweep of bit patterns.
TEST(Parse, DoubleTextWithoutToCharsIsTheSame) {
    std::vector<double> values;
    // Every third exponent, from 0 (zeros and subnormals) to 2046, which 3 divides, so the largest
    // finite double is among them. 2047 would be the infinities and NaNs.
    for (std::uint64_t sign : {0ull, 1ull << 63})
        for (std::uint64_t e = 0; e < 2047; e += 3)
            for (std::uint64_t m : {0ull, 1ull, 2ull, 1ull << 51, (1ull << 52) - 2, (1ull << 52) - 1,
                                    0x5555555555555ull, 0xaaaaaaaaaaaaaull}) {
                const std::uint64_t b = sign | e << 52 | m;
                double v;
                std::memcpy(&v, &b, sizeof v);
                values.push_back(v);
            }
    // An xorshift generator with a fixed seed: the same patterns come on each run, so a failure
    // repeats. The state must not start at 0, or it would stay there.
    std::uint64_t x = 88172645463325252ull;
    for (int k = 0; k < 20000; ++k) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        double v;
        std::memcpy(&v, &x, sizeof v);
        // A random pattern can have the exponent of an infinity or a NaN; those are dropped here,
        // and two such values are checked by hand below.
        if (std::isfinite(v)) values.push_back(v);
    }
    for (double whole = 1; whole < 1e25; whole *= 1.37) values.push_back(std::round(whole));
    for (double v : {0.1, 1.0 / 3, 9007199254740993.0, 0x1p63, 1e22, 1e23, 5e-324, 2.6666666666666665, 0.0001})
        values.push_back(v);
    expect_printf_as_to_chars(values);
    EXPECT_EQ(host::number_text(NAN), "nan");
    EXPECT_EQ(host::number_text(-HUGE_VAL), "-inf");
    // A double that equals a float is written with the float's short text: 0.1f widened is
    // 0.10000000149011612 and still prints as "0.1". 2.6666666666666665 equals no float and keeps
    // all its digits. 100000 stays in whole form, where the shortest text would be "1e+05", which
    // reads back as a float and not an int.
    EXPECT_EQ(host::message_number_text(static_cast<double>(0.1f)), "0.1");
    EXPECT_EQ(host::message_number_text(0.1), "0.1");
    EXPECT_EQ(host::message_number_text(2.6666666666666665), "2.6666666666666665");
    EXPECT_EQ(host::message_number_text(100000), "100000");
    EXPECT_EQ(host::message_number_text(-28), "-28");
    EXPECT_EQ(host::message_number_text(1e300), "1e+300");
}

TEST(Parse, LinesBecomeMessages) {
    using K = host::Message::Kind;
    // The first atom decides the kind: a symbol makes a message, a lone number an int or a float,
    // a number followed by more a list. Blank and comment lines parse successfully as none. In the
    // text read back, outer blanks are gone but "2." keeps its point, so it would read as a float
    // again.
    struct Case {
        const char* line;
        K kind;
        const char* text;  // the message as it reads back
    } cases[] = {
        {"", K::none, ""},
        {"   \t ", K::none, ""},
        {"# a comment", K::none, ""},
        {"   # indented comment", K::none, ""},
        {"bang", K::bang, "bang"},
        {"bang 3", K::bang, "bang 3"},
        {"  set 1 0.5 foo  ", K::message, "set 1 0.5 foo"},
        {"7", K::int_, "7"},
        {"-0.25", K::float_, "-0.25"},
        {"1 2", K::list, "1 2"},
        {"2. foo", K::list, "2. foo"},
    };
    for (const Case& c : cases) {
        host::Message m;
        std::string error;
        ASSERT_TRUE(host::parse_line(c.line, m, error)) << c.line;
        EXPECT_EQ(m.kind, c.kind) << c.line;
        EXPECT_EQ(host::message_text(m), c.text) << c.line;
    }
}

TEST(Banner, ReadBackOnlyInItsForm) {
    const std::string gap(35, ' ');
    struct Case {
        std::string line;
        // Each refused line departs from the first one in a single respect: a day padded with 0
        // instead of a space, hour 24, an unknown month, one space after the name, a gap of 36 or
        // 34 spaces, no credit, no name.
        const char* name;  // nullptr: not a banner
    } cases[] = {
        {"Vantrel Lib :: vt-lorenz  Jan  7 2005 00:18:06" + gap + "credit", "vt-lorenz"},
        {"Vantrel Lib :: vt-henon_heilles  Dec 31 2026 23:59:59" + gap + "a b", "vt-henon_heilles"},
        {"Vantrel Lib :: vt-lorenz  Jan 07 2005 00:18:06" + gap + "credit", nullptr},
        {"Vantrel Lib :: vt-lorenz  Jan  7 2005 24:18:06" + gap + "credit", nullptr},
        {"Vantrel Lib :: vt-lorenz  Foo  7 2005 00:18:06" + gap + "credit", nullptr},
        {"Vantrel Lib :: vt-lorenz Jan  7 2005 00:18:06" + gap + "credit", nullptr},
        {"Vantrel Lib :: vt-lorenz  Jan  7 2005 00:18:06" + gap + " credit", nullptr},
        {"Vantrel Lib :: vt-lorenz  Jan  7 2005 00:18:06" + std::string(34, ' ') + "credit", nullptr},
        {"Vantrel Lib :: vt-lorenz  Jan  7 2005 00:18:06" + gap, nullptr},
        {"Vantrel Lib ::  Jan  7 2005 00:18:06" + gap + "credit", nullptr},
    };
    for (const Case& c : cases) {
        host::Banner b;
        EXPECT_EQ(host::read_banner(c.line, b), c.name != nullptr) << c.line;
        if (c.name) {
            EXPECT_EQ(b.name, c.name);
        }
    }
}

TEST(Parse, SelectorsAreInterned) {
    // The second string is put together at run time in storage of its own, so equality can only
    // come from the text and not from a shared literal.
    EXPECT_EQ(host::intern("dt"), host::intern(std::string("d") + "t"));
    EXPECT_NE(host::intern("dt"), host::intern("d"));
}

// ---- a probe class ------------------------------------------------------------------

struct Probe {
    // Must stay the first member: the host hands out an Object*, and ProbeInstance::p() casts that
    // same address to Probe*.
    Object ob;
    Outlet* right;
    Outlet* left;
    // Raised by every message handler below, so an unchanged count shows that a refused message
    // reached none of them.
    int calls;
    std::int32_t last_int;
    double last_float;
    short argc;
    short first_type;
};

Class* probe_class;
Class* probe_int_class;
Class* probe_float_class;
// Kept outside the record, since the record cannot be read once the instance is destroyed.
bool probe_freed;
std::int32_t created_a, created_b;

// Each value goes to an outlet made for the other type: 2.5 to the int outlet, -7 to the float
// one. The test of outlets expects both to arrive unchanged, right before left.
void probe_bang(Probe* x) {
    ++x->calls;
    outlet_float(x->right, 2.5);
    outlet_int(x->left, -7);
}
void probe_int(Probe* x, std::int32_t n) {
    ++x->calls;
    x->last_int = n;
}
void probe_float(Probe* x, double f) {
    ++x->calls;
    x->last_float = f;
}
void probe_list(Probe* x, Symbol*, short argc, Atom* argv) {
    ++x->calls;
    x->argc = argc;
    x->first_type = argc > 0 ? atom_type(&argv[0]) : 0;
}
void probe_plain(Probe* x) { ++x->calls; }
void probe_free(Probe* x) {
    probe_freed = true;
    notify_free(&x->ob);
}
Probe* probe_new(std::int32_t a, std::int32_t b) {
    created_a = a;
    created_b = b;
    auto* x = new_record<Probe>(probe_class);
    // Outlets are made from right to left: the one made last is number 0.
    x->right = intout(&x->ob);
    x->left = floatout(&x->ob);
    return x;
}
constexpr const char* probe_outlets[] = {"left", "right"};
constexpr HelpTexts probe_help{"probe", probe_outlets};

void probe_main() {
    // The optional code comes first and the required one second. Atoms fill codes by position, so
    // a single atom serves the optional one and creation still fails for want of the second.
    setup(&probe_class, creator<probe_new>(), method<probe_free>(), sizeof(Probe), {OPT_INT, INT});
    addbang(method<probe_bang>());
    addint(method<probe_int>());
    addfloat(method<probe_float>());
    // The same handlers are registered under several selectors that differ only in their argument
    // code, so any difference in what they record comes from the conversion.
    addmess(method<probe_int>(), "i", INT);
    addmess(method<probe_int>(), "oi", OPT_INT);
    addmess(method<probe_float>(), "f", FLOAT);
    addmess(method<probe_float>(), "of", OPT_FLOAT);
    addmess(method<probe_list>(), "l", LIST);
    addmess(method<probe_plain>(), "p", END);
    addmess(assist_method<probe_help>(), "assist", ASSIST);
}

Probe* int_only_new() { return new_record<Probe>(probe_int_class); }
void int_only_main() {
    // No creation codes, no free function and no bang handler: only the number handler can answer.
    setup(&probe_int_class, creator<int_only_new>(), nullptr, sizeof(Probe), {});
    addint(method<probe_int>());
}
Probe* float_only_new() { return new_record<Probe>(probe_float_class); }
void float_only_main() {
    setup(&probe_float_class, creator<float_only_new>(), nullptr, sizeof(Probe), {});
    addfloat(method<probe_float>());
}

host::ClassDef& probe(const char* name, void (*main_fn)()) {
    std::string error;
    host::ClassDef* cls = host::register_class(name, main_fn, error);
    // Throws because gtest's ASSERT macros need a function that returns void; gtest reports the
    // exception as a failure of the calling test.
    if (!cls) throw std::runtime_error(error);
    return *cls;
}

// Owns one instance for the length of a test. The default arguments satisfy both creation codes of
// the probe class, and since no sink is passed, tests look at the fields the handlers record.
struct ProbeInstance {
    Object* o;
    Probe* p() { return reinterpret_cast<Probe*>(o); }
    explicit ProbeInstance(host::ClassDef& cls, const char* args = "1 2") {
        std::vector<Atom> atoms;
        std::string error;
        host::parse_atoms(args, atoms, error);
        o = host::create(cls, atoms, {}, error);
        if (!o) throw std::runtime_error(error);
    }
    ~ProbeInstance() { host::destroy(o); }
    bool send(const char* line, std::string* error = nullptr) {
        host::Message m;
        std::string e;
        // A line that does not parse is never delivered, so the error text comes from whichever of
        // the two steps failed.
        bool ok = host::parse_line(line, m, e) && host::deliver(o, m, e);
        if (error) *error = e;
        return ok;
    }
};

TEST(Dispatch, ArgumentsConvertByCode) {
    ProbeInstance x(probe("probe", probe_main));
    // Floats lose their fraction toward zero for an int handler (-2.9 gives -2) and clamp at the
    // 32-bit ends (3e9 gives 2147483647). A missing optional argument is 0, and extra atoms are
    // ignored. "of 2147483647" shows that an int goes straight to double: by way of a float it
    // would become 2147483648.
    struct Case {
        const char* line;
        std::int32_t i;
        double f;
    } cases[] = {
        {"i 5", 5, 0},
        {"i 2.9", 2, 0},
        {"i -2.9", -2, 0},
        {"oi", 0, 0},
        {"i 3e9", 2147483647, 0},
        {"i -3e9", -2147483647 - 1, 0},
        {"oi 4 foo", 4, 0},
        {"f 3", 0, 3.0},
        {"f 0.1", 0, 0.10000000149011612},
        {"of", 0, 0.0},
        {"of 2147483647", 0, 2147483647.0},
        {"9", 9, 0},
        {"1.5", 0, 1.5},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a value left by the one before cannot pass for a new one;
        // "oi" expects 0, which differs from -1.
        x.p()->last_int = -1;
        x.p()->last_float = -1;
        std::string error;
        ASSERT_TRUE(x.send(c.line, &error)) << c.line << ": " << error;
        // True for the selectors "i" and "oi" and for the bare int 9; the other lines end in the
        // float handler.
        if (c.line[0] == 'i' || c.line[1] == 'i' || c.line[0] == '9') {
            EXPECT_EQ(x.p()->last_int, c.i) << c.line;
        } else {
            EXPECT_EQ(x.p()->last_float, c.f) << c.line;
        }
    }
}

TEST(Dispatch, ListAndPlainHandlers) {
    ProbeInstance x(probe("probe", probe_main));
    ASSERT_TRUE(x.send("l"));
    // The selector is not counted: "l" alone gives an empty list, and "l foo 1 2.5" gives three
    // atoms.
    EXPECT_EQ(x.p()->argc, 0);
    ASSERT_TRUE(x.send("l foo 1 2.5"));
    EXPECT_EQ(x.p()->argc, 3);
    EXPECT_EQ(x.p()->first_type, ATOM_SYMBOL);
    int before = x.p()->calls;
    // A handler without arguments still runs when atoms follow its selector.
    ASSERT_TRUE(x.send("p 1 2"));
    EXPECT_EQ(x.p()->calls, before + 1);
}

TEST(Dispatch, RefusedMessagesReachNoHandler) {
    ProbeInstance x(probe("probe", probe_main));
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"nope 1", "no method for \"nope\""},
        {"i", "needs a number"},
        {"f", "needs a number"},
        {"i foo", "must be a number, not foo"},
        {"of bar", "must be a number, not bar"},
        {"assist 1 0", "sent only by the host"},
        {"1 2 3", "a list is not understood"},
        {"99999999999", "outside the 32-bit integer range"},
    };
    for (const Case& c : cases) {
        int before = x.p()->calls;
        std::string error;
        EXPECT_FALSE(x.send(c.line, &error)) << c.line;
        EXPECT_EQ(x.p()->calls, before) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
        // The line starting with 9 already fails in parsing, before any instance is involved, so
        // its error carries no class name.
        if (c.line[0] != '9') {
            EXPECT_EQ(error.rfind("probe: ", 0), 0u) << error;
        }
    }
}

// A tool's value keeps every bit of its double on the way to a float handler.
TEST(Dispatch, ValuesReachFloatHandlersAsFullDoubles) {
    ProbeInstance x(probe("probe", probe_main));
    std::string error;
    ASSERT_TRUE(host::send_value(x.o, host::intern("f"), 0.1, error)) << error;
    // Exactly 0.1, whereas the text "f 0.1" goes through a float atom and arrives as
    // 0.10000000149011612.
    EXPECT_EQ(x.p()->last_float, 0.1);
    ASSERT_TRUE(host::send_value(x.o, host::intern("of"), 8.0 / 3.0, error)) << error;
    EXPECT_EQ(x.p()->last_float, 8.0 / 3.0);
    // An int handler still gets the value cut toward zero.
    ASSERT_TRUE(host::send_value(x.o, host::intern("i"), -2.9, error)) << error;
    EXPECT_EQ(x.p()->last_int, -2);
    const int before = x.p()->calls;
    EXPECT_FALSE(host::send_value(x.o, host::intern("l"), 1.0, error));
    EXPECT_NE(error.find("takes no single number"), std::string::npos) << error;
    EXPECT_FALSE(host::send_value(x.o, host::intern("nope"), 1.0, error));
    EXPECT_NE(error.find("no method for \"nope\""), std::string::npos) << error;
    EXPECT_EQ(x.p()->calls, before);
}

TEST(Dispatch, NumbersGoToTheOnlyNumberHandler) {
    ProbeInstance ints(probe("probe-int", int_only_main), "");
    // With no float handler, a bare float goes to the int handler, cut to -3; below, an int goes
    // to the float handler in the same way.
    ASSERT_TRUE(ints.send("-3.99"));
    EXPECT_EQ(ints.p()->last_int, -3);
    ProbeInstance floats(probe("probe-float", float_only_main), "");
    ASSERT_TRUE(floats.send("12"));
    EXPECT_EQ(floats.p()->last_float, 12.0);
    std::string error;
    EXPECT_FALSE(floats.send("bang", &error));
    EXPECT_NE(error.find("no method for \"bang\""), std::string::npos);
}

TEST(Instances, OutletsCountFromTheLeftAndTheFreeFunctionRuns) {
    host::ClassDef& cls = probe("probe", probe_main);
    std::vector<std::pair<int, double>> seen;
    const host::OutputSink sink{
        &seen,
        [](void* c, Object*, int outlet, double v) {
            static_cast<std::vector<std::pair<int, double>>*>(c)->push_back({outlet, v});
        },
        [](void* c, Object*, int outlet, std::int32_t v) {
            static_cast<std::vector<std::pair<int, double>>*>(c)->push_back({outlet, v});
        }};
    std::vector<Atom> atoms;
    std::string error;
    ASSERT_TRUE(host::parse_atoms("4.7 -9", atoms, error));
    Object* o = host::create(cls, atoms, sink, error);
    ASSERT_NE(o, nullptr) << error;
    EXPECT_EQ(created_a, 4);
    EXPECT_EQ(created_b, -9);
    ASSERT_EQ(host::outlet_count(o), 2);
    EXPECT_FALSE(host::outlet_is_int(o, 0));  // made last: the leftmost
    EXPECT_TRUE(host::outlet_is_int(o, 1));
    ASSERT_TRUE(host::send_bang(o, error));
    // Pairs of outlet number and value in the order sent: the right outlet, number 1, comes first.
    EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{1, 2.5}, {0, -7}}));
    std::string text;
    EXPECT_TRUE(host::assist(o, ASSIST_OUTLET, 1, text));
    EXPECT_EQ(text, "right");
    EXPECT_FALSE(host::assist(o, ASSIST_OUTLET, 2, text));
    // Cleared just before the destroy, because probes destroyed by earlier tests in the same run
    // have already set it.
    probe_freed = false;
    host::destroy(o);
    EXPECT_TRUE(probe_freed);
}

TEST(Instances, CreationAtomsFollowTheCreationCodes) {
    host::ClassDef& cls = probe("probe", probe_main);
    // Too few atoms, or a symbol where a number belongs in either position; each must give no
    // instance and an error that begins with the class name.
    for (const char* bad : {"", "1", "1 foo", "foo 2"}) {
        std::vector<Atom> atoms;
        std::string error;
        host::parse_atoms(bad, atoms, error);
        EXPECT_EQ(host::create(cls, atoms, {}, error), nullptr) << bad;
        EXPECT_EQ(error.rfind("probe: ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace vt::test
