/*
 * Sorts each message by its selector between voice and instance; a line that does not parse
 * reaches neither.
 */
#include "attach.h"

namespace vt::audio {

bool deliver(Voice& voice, Object* instance, const host::Message& m, std::string& error) {
    if (m.kind != host::Message::Kind::message || !is_signal_message(m.selector->name))
        return host::deliver(instance, m, error);
    std::string why;
    // The refusal runs only when the voice returns false, with its reason in why.
    return voice.message(m.selector->name, m.atoms.data(), m.atoms.size(), why) ||
           host::refuse(instance, m, why, error);
}

bool send(Voice& voice, Object* instance, std::string_view line, std::string& error) {
    host::Message m;
    return host::parse_line(line, m, error) && deliver(voice, instance, m, error);
}

}  // namespace vt::audio
