/*
 * Drives the vt-fibonacci plug-in with text messages and compares the integers it sends and the
 * lines it posts with values worked out here. A linear recurrence and a matrix power serve as two
 * independent references, checked against each other before the matrix one judges indexes too
 * large to loop over. Scripted cases then cover what an instance keeps between messages: the last
 * value, the fill mark, its own table and the rep and fire switches. The remaining tests look at
 * the fixed table's addresses, the registration, the help and free functions, and the same
 * messages fed through the vt program.
 */
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "cases.h"
#include "host/classdef.h"
#include "process.h"

namespace vt::test {
namespace {

// fib(k) by the plain recurrence, fib(0) = fib(1) = 1, wrapping modulo 2^32.
std::int32_t plain_fib(std::int32_t k) {
    // A negative index is its own answer, as the plug-in is expected to give. For 0 and 1 the loop
    // below does not run and b is still 1; for 4 it runs three times and b goes 2, 3, 5.
    if (k < 0) return k;
    // Unsigned, because the sums pass 32 bits and signed overflow would be undefined. The first
    // result to turn negative is fib(46): 2971215073 comes back as -1323752223.
    std::uint32_t a = 1, b = 1;
    for (std::int32_t i = 1; i < k; ++i) {
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    return static_cast<std::int32_t>(b);
}

// fib(k) = [[1,1],[1,0]]^(k+1) at (0,1), by repeated squaring modulo 2^32.
std::int32_t matrix_fib(std::int32_t k) {
    using M = std::uint64_t[2][2];
    // The product is built in t and copied last, since the callers pass the same matrix as operand
    // and result. The sum of two products may wrap at 2^64, which leaves the low 32 bits kept by
    // the mask correct.
    auto mul = [](const M& p, const M& q, M& r) {
        M t;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) t[i][j] = (p[i][0] * q[0][j] + p[i][1] * q[1][j]) & 0xFFFFFFFFu;
        std::memcpy(r, t, sizeof t);
    };
    M result = {{1, 0}, {0, 1}}, power = {{1, 1}, {1, 0}};
    // Widened before the 1 is added, so INT_MAX gives 2^31 instead of overflowing. k must not be
    // negative. For k = 3, n is 4: two squarings make the fourth power, [[5,3],[3,2]], and its
    // (0,1) entry is 3.
    for (std::uint64_t n = static_cast<std::uint64_t>(k) + 1; n; n >>= 1) {
        if (n & 1) mul(result, power, result);
        mul(power, power, power);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(result[0][1]));
}

// Whether text starts in the form of mask: '9' a digit, 'D' a digit or a space, 'A' an
// upper-case and 'a' a lower-case letter, 'x' a lower-case hex digit; other bytes stand for themselves.
bool starts_like(std::string_view text, std::string_view mask) {
    // Keeps text[k] in range below. Text beyond the mask is not looked at, so a caller that cares
    // about the rest must check it.
    if (text.size() < mask.size()) return false;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        const char c = text[k];
        const bool digit = c >= '0' && c <= '9';
        bool ok;
        switch (mask[k]) {
        case '9': ok = digit; break;
        case 'D': ok = digit || c == ' '; break;
        case 'A': ok = c >= 'A' && c <= 'Z'; break;
        case 'a': ok = c >= 'a' && c <= 'z'; break;
        case 'x': ok = digit || (c >= 'a' && c <= 'f'); break;
        default: ok = c == mask[k];
        }
        if (!ok) return false;
    }
    return true;
}

// A wrong type or outlet is recorded as a failure but the value is still collected, so the
// caller's comparison also runs. Comparing whole vectors checks the number of outputs too: a
// message that sends nothing yields an empty one.
std::vector<std::int32_t> ints(const std::vector<Out>& outs) {
    std::vector<std::int32_t> v;
    for (const Out& o : outs) {
        EXPECT_TRUE(o.is_int && o.outlet == 0);
        v.push_back(o.i);
    }
    return v;
}

TEST(Fibonacci, IntMatchesThePlainRecurrence) {
    // One instance answers the whole run, so an answer that depended on earlier indexes would show
    // up here.
    Instance o("vt-fibonacci");
    std::uint32_t a = 1, b = 1;  // fib(k), fib(k + 1)
    for (std::int32_t k = 0; k <= 5000; ++k) {
        ASSERT_EQ(ints(o.out(std::to_string(k))), std::vector<std::int32_t>{static_cast<std::int32_t>(a)})
            << k;
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    for (std::int32_t k : {-1, -3, -46, INT_MIN})
        EXPECT_EQ(ints(o.out(std::to_string(k))), std::vector<std::int32_t>{k}) << k;
}

TEST(Fibonacci, LargeIndexesAnswerAtOnceWithTheWrappedValue) {
    // The two references agree where both are cheap enough.
    ASSERT_EQ(matrix_fib(10'000'000), plain_fib(10'000'000));
    ASSERT_EQ(matrix_fib(4999), plain_fib(4999));

    Instance o("vt-fibonacci");
    EXPECT_EQ(ints(o.out("10000000")), std::vector<std::int32_t>{plain_fib(10'000'000)});
    // INT_MAX makes the exponent 2^31, a single set bit, and INT_MAX - 1 makes it 31 set bits, the
    // two extremes for repeated squaring.
    for (std::int32_t k : {INT_MAX, INT_MAX - 1, 1'000'000'007, 123'456'789, 1 << 30})
        EXPECT_EQ(ints(o.out(std::to_string(k))), std::vector<std::int32_t>{matrix_fib(k)}) << k;
    // A literal, so that this result does not rest on the reference functions alone.
    EXPECT_EQ(ints(o.out("2147483647")), std::vector<std::int32_t>{2140540357});
}

TEST(Fibonacci, FixedTableHoldsFibThenItsLastEntry) {
    Instance o("vt-fibonacci");
    // Stops at 45 because entry 46 is not fib(46), which would be -1323752223.
    for (std::int32_t k = 0; k <= 45; ++k)
        EXPECT_EQ(ints(o.out("tst " + std::to_string(k))), std::vector<std::int32_t>{plain_fib(k)}) << k;
    EXPECT_EQ(ints(o.out("tst 46")), std::vector<std::int32_t>{-348850335});
}

// The expected console line for a refused index; last is the highest valid index, not the size of
// the table.
std::string out_of_range(const std::string& message, std::int32_t k, int last) {
    return "vt-fibonacci: " + message + " " + std::to_string(k) +
           ": no such entry, the index runs from 0 to " + std::to_string(last) + "; nothing done";
}

// One script for a fresh instance. The values sent by its lines are joined in order, so a line
// that sends nothing leaves no gap in sent; posted likewise holds the console lines of the whole
// script.
struct Case {
    const char* what;
    const char* creation;
    std::vector<std::string> lines;
    std::vector<std::int32_t> sent;
    std::vector<std::string> posted;
};

// Must stay above cases, which copies it while being initialized: namespace-scope objects are
// initialized in order of definition.
const std::int32_t fib255 = plain_fib(255);

// Fill counts add to a mark held between 0 and 256: 250 and then 10 gives 256, and 10 and then -3
// gives 7. Entries never filled read 0, and lowering the mark does not clear any. With "fire 256"
// the low 8 bits are 0, so 5 sends nothing; "fire 257" leaves 1, so 6 sends 13.
const Case cases[] = {
    {"bang right after creation sends 0", "", {"bang"}, {0}, {}},
    {"the int sends fib and bang sends it again",
     "",
     {"10", "bang", "46", "bang"},
     {89, 89, -1323752223, -1323752223},
     {}},
    {"creation 10 fills entries 0 to 9 and the mark",
     "10",
     {"tavle 0", "tavle 1", "tavle 2", "tavle 3", "tavle 4", "tavle 5", "tavle 6", "tavle 7", "tavle 8",
      "tavle 9", "tavle 10", "rep 1", "fill 0"},
     {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 0},
     {"fill is 10"}},
    {"fill 5 twice fills entries 0 to 9",
     "",
     {"rep 1", "fill 5", "fill 5", "tavle 9", "tavle 10"},
     {55, 0},
     {"fill is 5", "fill is 10"}},
    {"fill without rep posts nothing", "", {"fill 5", "rep 256", "fill 5", "tavle 9"}, {55}, {}},
    {"a negative fill moves the mark back and keeps the entries",
     "",
     {"fill 10", "rep 1", "fill -3", "tavle 9", "fill 3"},
     {55},
     {"fill is 7", "fill is 10"}},
    {"a fill past entry 255 stops the mark at 256",
     "",
     {"rep 1", "fill 250", "fill 10", "tavle 255", "fill 1", "fill 2147483647", "tavle 255"},
     {fib255, fib255},
     {"fill is 250", "fill is 256", "fill is 256", "fill is 256"}},
    {"a negative fill stops the mark at 0",
     "",
     {"fill 10", "rep 1", "fill -1000", "fill -2147483648", "tavle 9", "fill 1"},
     {55},
     {"fill is 0", "fill is 0", "fill is 1"}},
    {"creation with a count past the table fills all of it",
     "2147483647",
     {"tavle 255", "rep 1", "fill 0"},
     {fib255},
     {"fill is 256"}},
    {"creation with a negative count fills nothing",
     "-5",
     {"tavle 0", "rep 1", "fill 0"},
     {0},
     {"fill is 0"}},
    {"tst reads the fixed table", "", {"tst 0", "tst 45", "tst 46"}, {1, 1836311903, -348850335}, {}},
    {"fire 0 stops the immediate sending, bang still sends",
     "1",
     {"fire 0", "10", "bang", "tavle 0", "bang", "tst 46", "bang"},
     {89, 1, -348850335},
     {}},
    {"fire takes the low 8 bits", "", {"fire 256", "5", "fire 257", "6"}, {13}, {}},
    {"tavle outside the table reads nothing and keeps the value",
     "10",
     {"tavle 9", "tavle 256", "tavle -1", "tavle -2147483648", "bang"},
     {55, 55},
     {out_of_range("tavle", 256, 255), out_of_range("tavle", -1, 255), out_of_range("tavle", INT_MIN, 255)}},
    {"tst outside the table reads nothing and keeps the value",
     "",
     {"tst 46", "rep 1", "tst 47", "tst -1", "bang"},
     {-348850335, -348850335},
     {out_of_range("tst", 47, 46), out_of_range("tst", -1, 46)}},
};

TEST(Fibonacci, Cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance o("vt-fibonacci", c.creation);
        // Discards what was posted up to here, so that posted is compared only with what the
        // script's lines caused.
        console();
        std::vector<std::int32_t> sent;
        for (const std::string& line : c.lines) {
            const std::vector<std::int32_t> some = ints(o.out(line));
            sent.insert(sent.end(), some.begin(), some.end());
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(console(), c.posted);
    }
}

TEST(Fibonacci, TstReportsTheEntrysAddressInHex) {
    Instance o("vt-fibonacci");
    Instance other("vt-fibonacci");
    // With rep on, each tst also posts the address of the entry it read, which is what this test
    // collects.
    o.send("rep 1");
    other.send("rep 1");
    console();
    EXPECT_EQ(ints(o.out("tst 0")), std::vector<std::int32_t>{1});
    o.send("tst 1");
    o.send("tst 46");
    other.send("tst 46");
    const std::vector<std::string> lines = console();
    // Three lines from the first instance and one from the other; the indexing of address below
    // relies on there being four.
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::uintptr_t> address;
    for (const std::string& line : lines) {
        // The mask asks for at least seven hex digits, and the search from position 9, just past
        // "&fill is ", rejects any other character in the rest of the line.
        ASSERT_TRUE(starts_like(line, "&fill is xxxxxxx") &&
                    line.find_first_not_of("0123456789abcdef", 9) == std::string::npos)
            << line;
        address.push_back(static_cast<std::uintptr_t>(std::strtoull(line.c_str() + 9, nullptr, 16)));
    }
    // The whole address: it lies inside the plug-in's own image.
    Dl_info where;
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(address[0]), &where), 0);
    EXPECT_TRUE(std::string(where.dli_fname).ends_with("/vt-fibonacci.so")) << where.dli_fname;
    // Adjacent 32-bit entries of one table that all instances share.
    EXPECT_EQ(address[1] - address[0], 4u);
    // Entry 46 lies 46 * 4 = 184 bytes after entry 0.
    EXPECT_EQ(address[2] - address[0], 46u * 4u);
    EXPECT_EQ(address[3], address[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Fibonacci, Registers,
    testing::Values(Registration{
        "vt-fibonacci", "bang, int, fire 1, tavle 1, tst 1, fill 1, rep 1, assist 9", {OPT_INT}, true}),
    class_name<Registration>);

TEST(Fibonacci, HelpAndFree) {
    host::ClassDef& cls = load("vt-fibonacci");
    Instance o("vt-fibonacci");
    EXPECT_EQ(host::outlet_count(o.object()), 1);
    EXPECT_TRUE(host::outlet_is_int(o.object(), 0));
    EXPECT_EQ(o.help(ASSIST_INLET, 0), "(int), tavle, bang");
    EXPECT_EQ(o.help(ASSIST_INLET, 1), "");
    EXPECT_EQ(o.help(ASSIST_OUTLET, 0), "(int)fibo out");
    EXPECT_EQ(o.help(ASSIST_OUTLET, 1), "");

    // Fatal when null, because the pointer is called directly two lines down.
    ASSERT_NE(host::record(cls).free, nullptr);
    EXPECT_FALSE(host::free_notified(o.object()));
    // The record's pointer is cast back to the signature it is called with; the checks on either
    // side show that this call is what makes the notification happen.
    reinterpret_cast<void (*)(Object*)>(host::record(cls).free)(o.object());
    EXPECT_TRUE(host::free_notified(o.object()));
}

TEST(Fibonacci, ThroughVtRun) {
    // Creation fills 10 entries and "fill 300" takes the mark to its limit of 256, so "tavle 255"
    // finds fib(255) and bang repeats it. The refused "tst 47" adds no line to standard output;
    // its message goes to standard error, directly before the fill report.
    const vt::test::Run r = run_vt({"run", "vt-fibonacci", "10"},
                                   "tavle 9\n2147483647\n-7\ntst 47\nrep 1\nfill 300\ntavle 255\nbang\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 55\n0 2140540357\n0 -7\n0 " + std::to_string(fib255) + "\n0 " +
                         std::to_string(fib255) + "\n");
    EXPECT_NE(r.err.find(out_of_range("tst", 47, 46) + "\nfill is 256\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vt::test
