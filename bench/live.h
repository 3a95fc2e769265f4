// Instances on their live orbits (from the class data) and the check that an orbit is
// still alive after a run, shared by both benchmark programs.
#pragma once

#include <string>

#include "classdata/classdata.h"
#include "host/host.h"
#include "orbits.h"

namespace vt::bench {

// A class from the plug-in directory with its class data; cls is nullptr
// when either cannot be had.
struct Loaded {
    host::ClassDef* cls = nullptr;
    classdata::Facts facts;
};
Loaded load(const std::string& name);

// Parses and delivers one line; false (and the reason) when it is refused.
bool send(Object* o, const char* line, std::string& error);

// An instance of the class on its live orbit, sending to `sink`, with `orbit`
// set; nullptr and the reason when the class has no orbit or refuses one of
// its messages.
Object* make_live(host::ClassDef* cls, const Orbit*& orbit, const host::OutputSink& sink, std::string& error);

// Bangs (and renews) 64 more times, recording: every value must be finite,
// and each outlet must send more than one value unless bang does not step.
// Returns the fault, empty when there is none; then sets `after` as the sink.
std::string check_alive(Object* o, const Orbit& orbit, const host::OutputSink& after);

}  // namespace vt::bench
