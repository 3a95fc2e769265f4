// The signal adapter: vt-<class>~ is the object's class with one signal
// outlet per outlet and a right inlet for the iteration frequency (a float
// or a signal). audio::Voice bangs the object at that frequency and makes
// the samples from the values it sends; every other message at the left
// inlet reaches the object as in the control external, between DSP blocks.
#include <m_pd.h>

#include <vector>

#include "../audio/voice.h"
#include "entry.h"
#include "signal.h"

namespace vt::pd {
namespace {

const char* signal_name;  // "vt-lorenz~"

void bang_box(void* state);
void post_line(void* state, const char* line);

struct State {
    State(t_object* b, int outlets)
        : box(b),
          voice(outlets, {this, bang_box, post_line}, signal_name),
          out(static_cast<std::size_t>(outlets)) {}
    t_object* box;
    t_inlet* freq = nullptr;  // holds the frequency while no signal is connected to it
    audio::Voice voice;
    int n = 0;
    double samplerate = 0;
    t_sample* in = nullptr;
    std::vector<t_sample*> out;
};

void bang_box(void* state) { bang(static_cast<State*>(state)->box); }
void post_line(void* state, const char* line) { pd_error(static_cast<State*>(state)->box, "%s", line); }

State* state_of(t_object* box) { return static_cast<State*>(signal_state(box)); }

t_int* perform(t_int* w) {
    State* s = reinterpret_cast<State*>(w[1]);
    s->voice.process(s->n, s->in, 0, s->samplerate, s->out.data());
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

// `freq f` at the left inlet: as a float at the right inlet.
void freq_message(t_object* box, t_floatarg f) { pd_float(reinterpret_cast<t_pd*>(state_of(box)->freq), f); }

void interp_message(t_object* box, t_floatarg f) {
    if (f == 0 || f == 1 || f == 2)
        state_of(box)->voice.set_interp(static_cast<audio::Interp>(static_cast<int>(f)));
    else
        pd_error(box, "%s: interp takes 0 (none), 1 (linear) or 2 (cubic)", signal_name);
}

void setup(t_class* c) {
    class_addmethod(c, reinterpret_cast<t_method>(dsp), gensym("dsp"), A_CANT, A_NULL);
    class_addmethod(c, reinterpret_cast<t_method>(freq_message), gensym("freq"), A_FLOAT, A_NULL);
    class_addmethod(c, reinterpret_cast<t_method>(interp_message), gensym("interp"), A_FLOAT, A_NULL);
}

void* made(t_object* box, int outlets) {
    auto* s = new State(box, outlets);
    s->voice.set_block(record(box), block());
    // The default frequency: half the sample rate.
    s->freq = signalinlet_new(box, sys_getsr() / 2);
    for (int j = 0; j < outlets; ++j) outlet_new(box, &s_signal);
    return s;
}

void value(void* state, int outlet, double v) { static_cast<State*>(state)->voice.receive(outlet, v); }

void free_state(void* state) { delete static_cast<State*>(state); }

const Signal hooks{setup, made, value, free_state};

}  // namespace

void load_signal(const char* name, int (*plugin_main)()) {
    signal_name = name;
    load(name, plugin_main, hooks);
}

}  // namespace vt::pd
