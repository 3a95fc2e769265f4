// The signal adapter: vt-<class>~ is the object's class with one signal
// outlet per outlet and a right inlet for the iteration frequency (a float
// or a signal). audio::Voice steps the object at that frequency and makes
// the samples from the values it sends; `freq` and `interp` at the left
// inlet go to the voice by its rule, every other message reaches the object
// as in the control external, between DSP blocks.
#include <m_pd.h>

#include <string>
#include <vector>

#include "../audio/voice.h"
#include "entry.h"
#include "signal.h"

namespace vt::pd {
namespace {

const char* signal_name;  // "vt-lorenz~"

void post_line(void* state, const char* line);

struct State {
    State(t_object* b, int outlets)
        : box(b), voice(outlets, signal_name, {this, post_line}), out(static_cast<std::size_t>(outlets)) {}
    t_object* box;
    t_inlet* freq = nullptr;  // holds the frequency while no signal is connected to it
    audio::Voice voice;
    int n = 0;
    double samplerate = 0;
    t_sample* in = nullptr;
    std::vector<t_sample*> out;
};

void post_line(void* state, const char* line) { pd_error(static_cast<State*>(state)->box, "%s", line); }

State* state_of(t_object* box) { return static_cast<State*>(signal_state(box)); }

t_int* perform(t_int* w) {
    State* s = reinterpret_cast<State*>(w[1]);
    s->voice.process(s->n, s->in, s->samplerate, s->out.data());
    return w + 2;
}

// sp[0] is the frequency inlet, then one vector per outlet.
void dsp(t_object* box, t_signal** sp) {
    State* s = state_of(box);
    s->n = sp[0]->s_n;
    s->samplerate = sp[0]->s_sr;
    s->in = sp[0]->s_vec;
    for (std::size_t j = 0; j < s->out.size(); ++j) s->out[j] = sp[j + 1]->s_vec;
    dsp_add(perform, 1, s);
}

// `freq f` and `interp n` at the left inlet; `freq f` is then the float f
// at the right inlet.
void signal_message(t_object* box, t_symbol* selector, int argc, t_atom* argv) {
    State* s = state_of(box);
    Atom first;
    if (argc > 0 && argv[0].a_type == A_FLOAT)
        atom_set_float(&first, argv[0].a_w.w_float);
    else
        atom_set_symbol(&first, 0);
    std::string error;
    if (!s->voice.message(selector->s_name, &first, argc > 0 ? 1 : 0, error))
        pd_error(box, "%s: %s", signal_name, error.c_str());
    else if (selector == gensym("freq"))
        pd_float(reinterpret_cast<t_pd*>(s->freq), s->voice.freq());
}

void setup(t_class* c) {
    class_addmethod(c, reinterpret_cast<t_method>(dsp), gensym("dsp"), A_CANT, A_NULL);
    for (const char* name : {"freq", "interp"})
        class_addmethod(c, reinterpret_cast<t_method>(signal_message), gensym(name), A_GIMME, A_NULL);
}

void* made(t_object* box, int outlets, embed::Sink& sink) {
    auto* s = new State(box, outlets);
    sink = s->voice.attach(record(box), bang_handler(), block());
    // The default frequency: half the sample rate.
    s->freq = signalinlet_new(box, sys_getsr() / 2);
    for (int j = 0; j < outlets; ++j) outlet_new(box, &s_signal);
    return s;
}

void free_state(void* state) { delete static_cast<State*>(state); }

const Signal hooks{setup, made, free_state};

}  // namespace

void load_signal(const char* name, int (*plugin_main)()) {
    signal_name = name;
    load(name, plugin_main, hooks);
}

}  // namespace vt::pd
