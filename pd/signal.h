// Between the adapter and the signal adapter (signal.cpp): a signal external
// is the object's class with signal outlets instead of control ones; the
// values the object sends go to the signal side instead of Pd outlets.
#pragma once

#include <m_pd.h>

#include "../frame/plugin.h"

namespace vt::pd {

struct Signal {
    void (*setup)(t_class* c);                         // adds dsp and the signal messages
    void* (*made)(t_object* box, int outlets);         // makes inlets and outlets; the signal state
    void (*value)(void* state, int outlet, double v);  // each value the object sends
    void (*free)(void* state);
};

// As load(), for a signal external.
void load(const char* name, int (*plugin_main)(), const Signal& signal);
// What the made() hook returned for this box.
void* signal_state(t_object* box);
// A bang at the box's inlet.
void bang(t_object* box);
// The object's record in the box, and the block path of its class's bang
// (nullptr for none).
Object* record(t_object* box);
Block block();

}  // namespace vt::pd
