// What a plug-in saves with the song and what a preset carries: text, so
// that a session file shows it.
//
//     vt.lv2 state 1
//     class vt-lorenz
//     message set 1 1 20 10 28 2.67 0.01     the preset's messages, as typed in `vt run`
//     param r 99.96                          a parameter as the plug-in last sent it
//     orbit -7.3750555 -5.0419647 28.630537  each outlet's value at the latest step
//     end
//
// Restoring makes a new instance, sends it the messages, the parameters and
// the orbit's coordinates, and makes one step: the orbit goes on from where
// it was. A text of another version, one cut short (no end line) or with a
// line that does not read is refused whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::lv2 {

inline constexpr int state_version = 1;
inline constexpr std::size_t max_state = 1 << 20;  // bytes

struct Saved {
    std::string cls;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, float>> params;
    std::vector<double> orbit;  // one value per outlet, or none
};

std::string state_text(const Saved& s);
// False with the reason, in a few words, when the text is not a state this
// version reads.
bool read_state(std::string_view text, Saved& out, std::string& error);

}  // namespace vt::lv2
