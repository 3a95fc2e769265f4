// Between the adapter and the signal adapter (signal.cpp): a signal external
// is the object's class with signal outlets instead of control ones; the
// values the object sends go to the signal side's sink instead of Pd outlets.
#pragma once

#include <m_pd.h>

#include "../frame/plugin.h"
#include "../host/embed.h"

namespace vt::pd {

struct Signal {
    void (*setup)(t_class* c);  // adds dsp and the signal messages
    // Makes inlets and outlets; returns the signal state, and in `sink`
    // where the object's outlets send their values.
    void* (*made)(t_object* box, int outlets, embed::Sink& sink);
    void (*free)(void* state);
};

// As load(), for a signal external.
void load(const char* name, int (*plugin_main)(), const Signal& signal);
// What the made() hook returned for this box.
void* signal_state(t_object* box);
// The object's record in the box, the bang handler of its class and the
// block path of that bang (nullptr for none).
Object* record(t_object* box);
using BangHandler = void (*)(Object*);
BangHandler bang_handler();
Block block();

}  // namespace vt::pd
