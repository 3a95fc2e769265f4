// The SuperCollider plug-in: every class of the table as a UGen (the inputs
// of layout.h), each instance stepped by audio::Voice as the Pd signal objects
// and `vt render` step theirs. The classes are linked in; nothing is loaded.
//
// Real time: the constructor makes the instance, its voice and its record of
// the inputs; the calc function and the unit commands allocate nothing, take
// no lock and make no system call. The line a blown-up orbit posts goes to
// the server's non-real-time thread, which prints it.
#include <SC_PlugIn.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "audio/attach.h"
#include "host/embed.h"
#include "table.h"

static InterfaceTable* ft;

namespace {

using namespace vt;

constexpr int max_ugens = 128;    // constructors made for so many classes
constexpr int max_commands = 16;  // command functions made for so many selectors
constexpr int max_atoms = 64;     // the arguments a unit command passes on

// A class as the plug-in keeps it from load on.
struct Kind {
    const sc::TableUGen* ugen = nullptr;
    Class* cls = nullptr;
    std::vector<Symbol*> params;
    Symbol* reset = nullptr;  // when the class takes reset
    std::string blew_up;      // the line a blown-up orbit posts
};
std::vector<Kind> kinds;
std::vector<std::string> command_names;  // the selector of each command function
std::vector<Symbol*> command_symbols;
Atom not_a_number;  // what a string argument of a unit command becomes

void post_line(void* state, const char* line);

struct State {
    State(const Kind& k, World* w)
        : kind(&k),
          world(w),
          voice(k.ugen->outputs, k.ugen->name, {this, post_line}),
          inputs(static_cast<std::size_t>(k.ugen->param_count)),
          out(static_cast<std::size_t>(k.ugen->outputs)) {
        live.reserve(static_cast<std::size_t>(k.ugen->param_count));
    }
    const Kind* kind;
    World* world;
    Object* instance = nullptr;
    audio::Voice voice;
    std::vector<float> inputs;  // each parameter's input as last sent or seen
    // The parameters whose inputs can change (not at scalar rate).
    std::vector<int> live;
    bool live_interp = true;
    bool check_reset = true;  // the trigger can change, or has yet to be read
    float reset = 0;          // the trigger's last value
    // The output buffers, copied from the unit, which scsynth may place at a
    // 4-byte boundary: the voice reads them from memory of its own.
    std::vector<float*> out;
};

struct VtUnit : public Unit {
    State* state;
};

void print_line(FifoMsg* msg) { Print("%s\n", static_cast<const char*>(msg->mData)); }

// The kind's line lives as long as the plug-in, so the non-real-time thread
// may print it after the unit is gone. A server rendering a score has no
// such thread and prints it at once.
void post_line(void* state, const char*) {
    const State* s = static_cast<const State*>(state);
    if (!s->world->mRealTime) {
        Print("%s\n", s->kind->blew_up.c_str());
        return;
    }
    FifoMsg msg;
    msg.Set(s->world, print_line, nullptr, const_cast<char*>(s->kind->blew_up.c_str()));
    SendMsgFromRT(s->world, msg);
}

// A creation argument or command argument as an atom: a whole number an
// int, as when typed.
Atom atom_of(float v) {
    if (v == static_cast<float>(static_cast<std::int32_t>(v)) && v >= -2147483648.0f && v < 2147483648.0f)
        return embed::int_atom(static_cast<std::int32_t>(v));
    return embed::float_atom(v);
}

// Sends parameter k's message when its input has changed, or always when
// `all` and the input is not its default.
void send_param(VtUnit* unit, State& s, int k, bool all) {
    std::string unused;
    const float v = IN0(sc::param_input(static_cast<std::size_t>(k)));
    float& seen = s.inputs[static_cast<std::size_t>(k)];
    if (all ? v != s.kind->ugen->params[k].value : v != seen)
        embed::send_value(s.instance, s.kind->params[static_cast<std::size_t>(k)], v, unused);
    seen = v;
}

// Every parameter whose input is not its default, or those that can change
// and have.
void send_params(VtUnit* unit, State& s, bool all) {
    if (all)
        for (int k = 0; k < s.kind->ugen->param_count; ++k) send_param(unit, s, k, true);
    else
        for (int k : s.live) send_param(unit, s, k, false);
}

// An input at scalar rate holds its value from construction on: it is read
// once.
void next(VtUnit* unit, int n) {
    State& s = *unit->state;
    if (s.check_reset) {
        const float trigger = IN0(2);
        if (trigger > 0 && s.reset <= 0 && s.kind->reset) {
            std::string unused;
            embed::send(s.instance, s.kind->reset, {}, unused);
            send_params(unit, s, true);
        } else {
            send_params(unit, s, false);
        }
        s.reset = trigger;
        s.check_reset = INRATE(2) != calc_ScalarRate;
    } else {
        send_params(unit, s, false);
    }
    // An input cannot refuse: interp takes the voice's rule for inputs.
    if (s.live_interp) s.voice.set_interp(audio::interp_input(IN0(1)));
    const float* freq = INRATE(0) == calc_FullRate ? IN(0) : nullptr;
    if (!freq) s.voice.set_freq(IN0(0));
    for (std::size_t j = 0; j < s.out.size(); ++j) s.out[j] = unit->mOutBuf[j];
    s.voice.process(n, freq, SAMPLERATE, s.out.data());
}

void construct(VtUnit* unit, const Kind& kind) {
    unit->state = new (std::nothrow) State(kind, unit->mWorld);
    State* s = unit->state;
    const int first_arg = sc::param_input(static_cast<std::size_t>(kind.ugen->param_count));
    std::vector<Atom> args;
    for (int k = first_arg; k < static_cast<int>(unit->mNumInputs); ++k) args.push_back(atom_of(IN0(k)));
    std::string error;
    if (s) s->instance = embed::create(kind.cls, args, {}, error);
    if (s && s->instance) audio::attach(s->voice, s->instance);
    if (!s || !s->instance) {
        Print("%s: %s\n", kind.ugen->name, s ? error.c_str() : "out of memory");
        delete s;
        unit->state = nullptr;
        SETCALC(ClearUnitOutputs);
        ClearUnitOutputs(unit, 1);
        unit->mDone = true;
        return;
    }
    // The parameters that are not their defaults, after the creation arguments.
    for (int k = 0; k < kind.ugen->param_count; ++k) {
        s->inputs[static_cast<std::size_t>(k)] = kind.ugen->params[k].value;
        send_param(unit, *s, k, false);
        if (INRATE(sc::param_input(static_cast<std::size_t>(k))) != calc_ScalarRate)
            s->live.push_back(k);  // within the room reserved: no allocation
    }
    s->live_interp = INRATE(1) != calc_ScalarRate;
    s->voice.set_interp(audio::interp_input(IN0(1)));
    SETCALC(next);
    // The first sample is the calc function's: before it the outputs are 0.
    for (uint32 j = 0; j < unit->mNumOutputs; ++j) OUT0(j) = 0;
}

template <int K>
void construct_kind(VtUnit* unit) {
    construct(unit, kinds[K]);
}

void destruct(VtUnit* unit) {
    if (!unit->state) return;
    embed::destroy(unit->state->instance);
    delete unit->state;
}

// A unit command: the selector of command function K with the arguments.
template <int K>
void command(VtUnit* unit, sc_msg_iter* args) {
    if (!unit->state) return;
    Atom atoms[max_atoms];
    std::size_t n = 0;
    while (args->remain() > 0 && n < max_atoms) {
        switch (args->nextTag('f')) {
        case 'i': atoms[n++] = atom_of(static_cast<float>(args->geti())); break;
        case 'f': atoms[n++] = atom_of(args->getf()); break;
        case 's':
            args->gets();
            atoms[n++] = not_a_number;
            break;
        default: args->getf(); break;
        }
    }
    std::string unused;
    embed::send(unit->state->instance, command_symbols[K], {atoms, n}, unused);
}

template <int... K>
void define_units(std::integer_sequence<int, K...>) {
    const UnitCtorFunc ctors[] = {reinterpret_cast<UnitCtorFunc>(&construct_kind<K>)...};
    for (std::size_t k = 0; k < kinds.size(); ++k)
        DefineUnit(kinds[k].ugen->name, sizeof(VtUnit), ctors[k], reinterpret_cast<UnitDtorFunc>(&destruct),
                   0);
}

template <int... K>
UnitCmdFunc command_function(int k, std::integer_sequence<int, K...>) {
    const UnitCmdFunc functions[] = {reinterpret_cast<UnitCmdFunc>(&command<K>)...};
    return functions[k];
}

}  // namespace

PluginLoad(VtUGens) {
    ft = inTable;
    embed::set_console([](void*, const char*) {}, nullptr);  // the banners
    embed::add_linked(embed::linked_classes());
    if (sc::table_size > max_ugens) {
        Print("VtUGens: %d classes, but room for %d\n", sc::table_size, max_ugens);
        return;
    }
    not_a_number = embed::symbol_atom("-");
    for (int k = 0; k < sc::table_size; ++k) {
        Kind kind;
        kind.ugen = &sc::table[k];
        std::string error;
        kind.cls = embed::linked_class(kind.ugen->cls, error);
        if (!kind.cls) {
            Print("VtUGens: %s\n", error.c_str());
            continue;
        }
        for (int p = 0; p < kind.ugen->param_count; ++p)
            kind.params.push_back(embed::symbol(kind.ugen->params[p].selector));
        for (int c = 0; c < kind.ugen->command_count; ++c)
            if (std::strcmp(kind.ugen->commands[c], "reset") == 0) kind.reset = embed::symbol("reset");
        kind.blew_up = audio::blew_up_line(kind.ugen->name);
        kinds.push_back(std::move(kind));
    }
    define_units(std::make_integer_sequence<int, max_ugens>());
    for (const Kind& kind : kinds)
        for (int c = 0; c < kind.ugen->command_count; ++c) {
            const std::string name = kind.ugen->commands[c];
            std::size_t at = 0;
            while (at < command_names.size() && command_names[at] != name) ++at;
            if (at == command_names.size()) {
                if (at == max_commands) {
                    Print("VtUGens: more than %d command names\n", max_commands);
                    return;
                }
                command_names.push_back(name);
                command_symbols.push_back(embed::symbol(name));
            }
            DefineUnitCmd(
                kind.ugen->name, name.c_str(),
                command_function(static_cast<int>(at), std::make_integer_sequence<int, max_commands>()));
        }
}
