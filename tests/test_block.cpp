// The block path against the bang path, bit for bit, for every class: the
// values of n bangs at once against n bangs, and the voice's samples through
// either, with messages between blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "audio/attach.h"
#include "classdata/classdata.h"
#include "harness.h"

namespace vt::test {
namespace {

constexpr double rate = 48000;

// An instance at audio rate, stepped through its block path or by bangs.
struct Side {
    Side(host::ClassDef& cls, bool block) {
        object = host::create(cls, {}, {}, error);
        voice = std::make_unique<audio::Voice>(host::outlet_count(object), cls.name, audio::Post{this, post});
        if (block)
            audio::attach(*voice, object);
        else
            host::set_sink(object, voice->attach(object, reinterpret_cast<audio::Bang>(cls.bang), nullptr));
    }
    Side(const Side&) = delete;
    ~Side() { host::destroy(object); }

    static void post(void* side, const char* line) { static_cast<Side*>(side)->posts.emplace_back(line); }
    bool send(const std::string& line) {
        host::Message m;
        return host::parse_line(line, m, error) && host::deliver(object, m, error);
    }

    Object* object = nullptr;
    std::unique_ptr<audio::Voice> voice;
    std::vector<std::string> posts;
    std::string error;
};

// Every value a bang sends, by outlet.
struct Record {
    std::vector<std::vector<double>> values;
    static void on_float(void* r, Object*, int outlet, double v) {
        static_cast<Record*>(r)->values[static_cast<std::size_t>(outlet)].push_back(v);
    }
    static void on_int(void* r, Object* o, int outlet, std::int32_t v) { on_float(r, o, outlet, v); }
};

// The same bits, but a NaN counts as NaN whatever its sign and payload,
// which compilers do not keep (design.md).
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// A frequency signal that holds, sweeps, stops, goes back and past the cap,
// and hits the sample rate, in samples of 48 kHz.
float freq_signal(long long k) {
    static const float ratios[] = {0.5f, 1, 1, 1, 0, 2.75f, -1, 1, 1, 0.01f, 64.5f, 1, 0.3f, 0.3f, 7};
    return static_cast<float>(rate) * ratios[k % (sizeof ratios / sizeof ratios[0])];
}

// Many instances at once (two groups of four and one more), each set apart
// by a message of the test sequence, against their bangs: every value kept
// with a stride, the last ones with stride 0, and where each ends.
TEST(BlockPath, ManyInstancesAtOnceSendWhatTheirBangsSend) {
    for (const std::string& name : host::list_classes({VT_PLUGIN_DIR})) {
        SCOPED_TRACE(name);
        host::ClassDef& cls = load(name);
        EXPECT_EQ(cls.blocks == nullptr, cls.block == nullptr);
        if (!cls.blocks) continue;
        classdata::Facts facts;
        std::string error;
        ASSERT_TRUE(classdata::read_facts(name, {VT_PLUGIN_DIR}, facts, error)) << error;
        const std::vector<std::string> messages = classdata::test_sequence(facts);
        constexpr int count = 9, n = 130;
        std::vector<Object*> at_once, one_by_one;
        for (int k = 0; k < count; ++k)
            for (auto* side : {&at_once, &one_by_one}) {
                side->push_back(host::create(cls, {}, {}, error));
                host::Message m;
                if (k > 0 && host::parse_line(messages[static_cast<std::size_t>(k) % messages.size()], m, error))
                    host::deliver(side->back(), m, error);
            }
        const std::size_t m = static_cast<std::size_t>(host::outlet_count(at_once[0]));
        for (long stride : {static_cast<long>(m), 0L}) {
            std::vector<double> kept(count * n * m), last(count * m);
            std::vector<std::vector<double*>> columns(count, std::vector<double*>(m));
            std::vector<double* const*> values(count);
            for (int k = 0; k < count; ++k) {
                for (std::size_t j = 0; j < m; ++j)
                    columns[k][j] = stride ? &kept[(k * n) * m + j] : &last[k * m + j];
                values[k] = columns[k].data();
            }
            cls.blocks(at_once.data(), count, n, values.data(), stride);
            for (int k = 0; k < count; ++k) {
                Record bangs{std::vector<std::vector<double>>(m)};
                host::set_sink(one_by_one[k], {&bangs, Record::on_float, Record::on_int});
                for (int b = 0; b < n; ++b) host::send_bang(one_by_one[k], error);
                for (std::size_t j = 0; j < m; ++j) {
                    ASSERT_EQ(bangs.values[j].size(), static_cast<std::size_t>(n));
                    for (int b = 0; b < n; ++b)
                        if (stride || b == n - 1) {
                            const double got = stride ? kept[(k * n + b) * m + j] : last[k * m + j];
                            ASSERT_TRUE(same_bits(got, bangs.values[j][static_cast<std::size_t>(b)]))
                                << "instance " << k << ", outlet " << j << ", bang " << b << ", stride " << stride;
                        }
                }
            }
        }
        // Each ends where its bangs left it: one more bang of each sends the same.
        for (int k = 0; k < count; ++k) {
            Record a{std::vector<std::vector<double>>(m)}, b{std::vector<std::vector<double>>(m)};
            host::set_sink(at_once[k], {&a, Record::on_float, Record::on_int});
            host::set_sink(one_by_one[k], {&b, Record::on_float, Record::on_int});
            host::send_bang(at_once[k], error);
            host::send_bang(one_by_one[k], error);
            for (std::size_t j = 0; j < m; ++j) EXPECT_TRUE(same_bits(a.values[j].at(0), b.values[j].at(0)));
        }
        for (auto* side : {&at_once, &one_by_one})
            for (Object* o : *side) host::destroy(o);
    }
}

TEST(BlockPath, EveryStepperSendsWhatItsBangsSend) {
    const std::vector<std::string> classes = host::list_classes({VT_PLUGIN_DIR});
    ASSERT_GE(classes.size(), 24u);
    const int sizes[] = {64, 1, 300, 17, 0, 255, 64};
    for (const std::string& name : classes) {
        SCOPED_TRACE(name);
        host::ClassDef& cls = load(name);
        classdata::Facts facts;
        std::string error;
        ASSERT_TRUE(classdata::read_facts(name, {VT_PLUGIN_DIR}, facts, error)) << error;
        // Exactly the classes whose bang steps have a block path.
        EXPECT_EQ(cls.block == nullptr, facts.still);
        if (!cls.block) continue;

        // 300 bangs at once, from the defaults and after each message,
        // against 300 bangs: the values (with samples, of the last bangs
        // only while all are usable), their samples (every other time) and
        // whether all are usable.
        const std::vector<std::string> messages = classdata::test_sequence(facts);
        Side at_once(cls, true), one_by_one(cls, false);
        const std::size_t m = static_cast<std::size_t>(host::outlet_count(at_once.object));
        Record bangs{std::vector<std::vector<double>>(m)};
        host::set_sink(one_by_one.object, {&bangs, Record::on_float, Record::on_int});
        std::vector<std::vector<double>> buffers(m, std::vector<double>(300));
        std::vector<std::vector<float>> samples(m, std::vector<float>(300));
        std::vector<double*> rows(m);
        std::vector<float*> sample_rows(m);
        for (std::size_t j = 0; j < m; ++j) {
            rows[j] = buffers[j].data();
            sample_rows[j] = samples[j].data();
        }
        for (std::size_t s = 0; s <= messages.size(); ++s) {
            if (s > 0) {
                at_once.send(messages[s - 1]);
                one_by_one.send(messages[s - 1]);
            }
            for (auto& v : bangs.values) v.clear();
            const bool with_samples = s % 2 == 1;
            const bool usable =
                cls.block(at_once.object, 300, rows.data(), with_samples ? sample_rows.data() : nullptr);
            for (int k = 0; k < 300; ++k) host::send_bang(one_by_one.object, error);
            bool all_usable = true;
            for (std::size_t j = 0; j < m; ++j) {
                ASSERT_EQ(bangs.values[j].size(), 300u);
                for (std::size_t k = 0; k < 300; ++k) {
                    const double v = bangs.values[j][k];
                    const bool kept = !with_samples || !usable || k >= 300 - block_history;
                    ASSERT_TRUE(!kept || same_bits(buffers[j][k], v))
                        << "outlet " << j << ", bang " << k << (s > 0 ? " after " + messages[s - 1] : "");
                    const float want = audio::sample_of(v);
                    if (with_samples) {
                        ASSERT_EQ(std::memcmp(&samples[j][k], &want, sizeof want), 0);
                    }
                    all_usable &= std::fabs(v) < 0x1.ffffffp127;
                }
            }
            EXPECT_EQ(usable, all_usable);
        }

        // The voice's samples: each interpolation (switched midway), below,
        // at and above the sample rate and past the cap, and a signal; blocks
        // of several sizes, a message of the class between them.
        const float constants[] = {0.37f * rate, rate, 2.5f * rate, 100 * rate, 0};
        for (int interp = 0; interp < 3; ++interp)
            for (float constant : constants) {
                SCOPED_TRACE("interp " + std::to_string(interp) + " at " +
                             (constant > 0 ? std::to_string(constant) : "a signal"));
                Side block(cls, true), bang(cls, false);
                for (Side* s : {&block, &bang}) s->voice->set_interp(static_cast<audio::Interp>(interp));
                long long sample = 0;
                for (int b = 0; b < 40; ++b) {
                    if (b == 25)
                        for (Side* s : {&block, &bang})
                            s->voice->set_interp(static_cast<audio::Interp>((interp + 1) % 3));
                    const std::string& line = messages[static_cast<std::size_t>(b) % messages.size()];
                    EXPECT_EQ(block.send(line), bang.send(line));
                    const int n = sizes[b % (sizeof sizes / sizeof sizes[0])];
                    std::vector<float> freq(static_cast<std::size_t>(n));
                    for (int k = 0; k < n; ++k) freq[static_cast<std::size_t>(k)] = freq_signal(sample + k);
                    std::vector<std::vector<float>> outs[2];
                    Side* sides[] = {&block, &bang};
                    for (int s = 0; s < 2; ++s) {
                        outs[s].assign(m, std::vector<float>(static_cast<std::size_t>(n)));
                        std::vector<float*> out(m);
                        for (std::size_t j = 0; j < m; ++j) out[j] = outs[s][j].data();
                        sides[s]->voice->set_freq(constant);
                        sides[s]->voice->process(n, constant > 0 ? nullptr : freq.data(), rate, out.data());
                    }
                    for (std::size_t j = 0; j < m && n > 0; ++j)
                        ASSERT_EQ(std::memcmp(outs[0][j].data(), outs[1][j].data(),
                                              static_cast<std::size_t>(n) * sizeof(float)),
                                  0)
                            << "outlet " << j << " in the block from sample " << sample << ", after " << line;
                    sample += n;
                }
                EXPECT_EQ(block.posts, bang.posts);
            }
    }
}

}  // namespace
}  // namespace vt::test
