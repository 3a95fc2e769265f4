// The plug-in's calc functions and unit commands allocate and free nothing:
// the plug-in loaded into this process, with a server of our own around it
// (the interface table, a world, units and their wires), every UGen made,
// run for blocks with everything that can reach it between them (parameter
// and interp changes, the reset trigger, an audio-rate and a control-rate
// frequency, each unit command with its example, an orbit blowing up), and
// freed; an allocation hook counts what happens between construction and
// destruction. Destruction frees, and is counted too, to show that the hook
// sees the plug-in's allocations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "sc/score.h"
#include "sc/layout.h"
#include "sc/table.h"
#include "tests/alloc_hook.h"

// The server's structures; its macros (Print and the like) are the plug-in's, not ours.
#include <SC_PlugIn.h>
#undef Print

namespace {

bool counting = false;
long counted = 0;

}  // namespace

void alloc_seen() {
    if (counting) ++counted;
}

namespace {

using namespace vt;

struct Def {
    std::size_t size;
    UnitCtorFunc ctor;
    UnitDtorFunc dtor;
    std::map<std::string, UnitCmdFunc> commands;
};
std::map<std::string, Def> defs;
std::vector<std::string> printed;
int posts_from_rt = 0;

int print(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    const bool was = counting;
    counting = false;
    printed.push_back(line);
    counting = was;
    return 0;
}
bool define_unit(const char* name, size_t size, UnitCtorFunc ctor, UnitDtorFunc dtor, uint32) {
    defs[name] = {size, ctor, dtor, {}};
    return true;
}
bool define_command(const char* unit, const char* name, UnitCmdFunc f) {
    defs[unit].commands[name] = f;
    return true;
}
void clear_outputs(Unit* unit, int n) {
    for (uint32 j = 0; j < unit->mNumOutputs; ++j) std::fill(unit->mOutBuf[j], unit->mOutBuf[j] + n, 0.0f);
}
// The real-time thread's messages are performed later, as the server's
// other thread would; here they are counted.
bool from_rt(World*, FifoMsg&) {
    ++posts_from_rt;
    return true;
}

constexpr int block = 64;

// One unit with its wires: freq at audio or control rate, every other input
// at control rate.
struct Fake {
    Fake(World* world, const Def& def, int inputs, int outputs, bool audio_freq)
        : memory(def.size, 0),
          wires(static_cast<std::size_t>(inputs)),
          wire_of(static_cast<std::size_t>(inputs)),
          in(static_cast<std::size_t>(inputs), std::vector<float>(block)),
          out(static_cast<std::size_t>(outputs), std::vector<float>(block)) {
        unit = reinterpret_cast<Unit*>(memory.data());
        unit->mWorld = world;
        unit->mNumInputs = static_cast<uint32>(inputs);
        unit->mNumOutputs = static_cast<uint32>(outputs);
        unit->mCalcRate = calc_FullRate;
        unit->mRate = &world->mFullRate;
        unit->mBufLength = block;
        for (int k = 0; k < inputs; ++k) {
            wires[static_cast<std::size_t>(k)].mCalcRate =
                k == 0 && audio_freq ? calc_FullRate : calc_BufRate;
            wires[static_cast<std::size_t>(k)].mBuffer = in[static_cast<std::size_t>(k)].data();
            wire_of[static_cast<std::size_t>(k)] = &wires[static_cast<std::size_t>(k)];
            in_buf.push_back(in[static_cast<std::size_t>(k)].data());
        }
        for (auto& o : out) out_buf.push_back(o.data());
        unit->mInput = wire_of.data();
        unit->mInBuf = in_buf.data();
        unit->mOutBuf = out_buf.data();
    }
    void set(int input, float v) {
        std::fill(in[static_cast<std::size_t>(input)].begin(), in[static_cast<std::size_t>(input)].end(), v);
    }
    std::vector<char> memory;
    Unit* unit;
    std::vector<Wire> wires;
    std::vector<Wire*> wire_of;
    std::vector<std::vector<float>> in, out;
    std::vector<float*> in_buf, out_buf;
};

// The arguments of a unit command after its name, as scsynth hands them over.
std::string command_args(const std::string& args) {
    std::vector<sc::Arg> a;
    std::istringstream in(args);
    for (float v; in >> v;) a.emplace_back(v);
    a.emplace_back(std::string("sym"));
    return sc::message("", a).substr(4);  // the empty address's four bytes left out
}

TEST(Alloc, CalcAndCommandsAllocateNothing) {
    void* plugin = dlopen(VT_SC_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(plugin) << dlerror();
    auto load = reinterpret_cast<void (*)(InterfaceTable*)>(dlsym(plugin, "load"));
    ASSERT_TRUE(load);
    InterfaceTable table{};
    table.fPrint = print;
    table.fDefineUnit = define_unit;
    table.fDefineUnitCmd = define_command;
    table.fClearUnitOutputs = clear_outputs;
    table.fSendMsgFromRT = from_rt;
    load(&table);
    World world{};
    world.ft = &table;
    world.mSampleRate = 48000;
    world.mBufLength = block;
    world.mRealTime = true;
    world.mFullRate.mSampleRate = 48000;
    world.mFullRate.mBufLength = block;

    ASSERT_EQ(defs.size(), static_cast<std::size_t>(sc::table_size));
    long frees_at_destruction = 0;
    for (int k = 0; k < sc::table_size; ++k) {
        const std::string name = sc::table[k].name;
        SCOPED_TRACE(name);
        ASSERT_EQ(defs.count(name), 1u);
        const Def& def = defs[name];
        classdata::Facts f;
        sc::Layout u;
        std::string error;
        ASSERT_TRUE(classdata::read_facts(sc::table[k].cls, host::SearchPath{VT_PLUGIN_DIR}, f, error))
            << error;
        ASSERT_TRUE(sc::layout_of(f, u, error)) << error;
        const int params = static_cast<int>(u.params.size());
        std::vector<float> args;
        std::istringstream a(f.args);
        for (float v; a >> v;) args.push_back(v);
        for (bool audio_freq : {true, false}) {
            Fake fake(&world, def, sc::fixed_inputs + params + static_cast<int>(args.size()),
                      static_cast<int>(u.outputs.size()), audio_freq);
            fake.set(0, 30000);
            for (int p = 0; p < params; ++p)
                fake.set(sc::param_input(static_cast<std::size_t>(p)),
                         static_cast<float>(u.params[static_cast<std::size_t>(p)].value));
            for (std::size_t k = 0; k < args.size(); ++k)
                fake.set(sc::param_input(static_cast<std::size_t>(params) + k), args[k]);
            def.ctor(fake.unit);
            ASSERT_TRUE(fake.unit->mCalcFunc);
            std::vector<std::string> commands;
            for (const sc::Command& c : u.commands) commands.push_back(command_args(c.example));
            counting = true;
            for (int b = 0; b < 200; ++b) {
                if (b % 20 == 5)
                    for (int p = 0; p < params; ++p)
                        fake.set(sc::param_input(static_cast<std::size_t>(p)),
                                 static_cast<float>(u.params[static_cast<std::size_t>(p)].value) + 0.01f * b);
                fake.set(1, static_cast<float>(b / 30 % 3));
                fake.set(2, b % 50 == 40 ? 1.0f : 0.0f);
                if (b == 100) fake.set(0, 1e7f);
                for (std::size_t c = 0; c < commands.size(); ++c)
                    if (b == 60 + static_cast<int>(c) * 7) {
                        sc_msg_iter it(static_cast<int>(commands[c].size()), commands[c].data());
                        def.commands.at(u.commands[c].selector)(fake.unit, &it);
                    }
                fake.unit->mCalcFunc(fake.unit, block);
            }
            EXPECT_EQ(counted, 0) << (audio_freq ? "audio" : "control") << "-rate freq";
            def.dtor(fake.unit);
            counting = false;
            frees_at_destruction += counted;
            counted = 0;
        }
    }
    EXPECT_GT(frees_at_destruction, 0) << "the hook sees no allocation of the plug-in";
    EXPECT_GT(posts_from_rt, 0) << "no orbit blew up";
}

}  // namespace
