// A voice on an instance of our host, or of a program of another host
// through the embedding API (vt render, the Python module, the SuperCollider
// UGens, the page): attached in one call, and the messages of a patch or a
// command line shared between the two by the voice's rule.
#pragma once

#include <string>
#include <string_view>

#include "audio/voice.h"
#include "host/host.h"

namespace vt::audio {

// Attaches the voice to the instance, with its class's block path and bang
// handler, and gives the instance the voice's sink.
inline void attach(Voice& voice, Object* instance) {
    const host::ClassDef& cls = *host::class_of(instance);
    host::set_sink(instance, voice.attach(instance, reinterpret_cast<Bang>(cls.bang), cls.block));
}

// A message to an instance with a voice: `freq` and `interp` go to the voice
// (Voice::message()), every other to the instance. False with one line in
// our host's words: `vt-lorenz: "interp 5": interp takes 0 (none), ...`.
bool deliver(Voice& voice, Object* instance, const host::Message& m, std::string& error);
// A line as typed in `vt run`, parsed and delivered so.
bool send(Voice& voice, Object* instance, std::string_view line, std::string& error);

}  // namespace vt::audio
