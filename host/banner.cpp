// Reading a class's banner back: the form every plug-in posts at load.
#include "host.h"

namespace vt::host {
namespace {

// Parses one banner line strictly from left to right, cutting each accepted field off the front
// before looking at the next. A fixed head comes first, then a name, a 20-character time stamp, a
// run of blanks and the credit. Only the name and the credit are kept in the Banner.
bool digit(char c) { return c >= '0' && c <= '9'; }

// "Mmm dd yyyy hh:mm:ss", the day right-aligned in two places.
bool stamp_form(std::string_view s) {
    static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (s.size() != 20) return false;
    bool month = false;
    // Steps by whole triples, so "anF", which straddles two months, does not match.
    for (std::size_t m = 0; m < 12; ++m) month = month || s.substr(0, 3) == months.substr(3 * m, 3);
    const bool day = (s[4] == ' ' || (digit(s[4]) && s[4] <= '3' && s[4] != '0')) && digit(s[5]);
    const bool hours = (s[12] == '0' || s[12] == '1' || (s[12] == '2' && s[13] <= '3')) && digit(s[13]);
    const bool minutes = s[15] <= '5' && digit(s[15]) && digit(s[16]);
    const bool seconds = s[18] <= '5' && digit(s[18]) && digit(s[19]);
    const bool year = digit(s[7]) && digit(s[8]) && digit(s[9]) && digit(s[10]);
    return month && day && year && hours && minutes && seconds && s[3] == ' ' && s[6] == ' ' &&
           s[11] == ' ' && s[14] == ':' && s[17] == ':';
}

}  // namespace

bool read_banner(std::string_view line, Banner& out) {
    constexpr std::string_view head = "Vantrel Lib :: ";
    if (line.substr(0, head.size()) != head) return false;
    line.remove_prefix(head.size());
    const std::size_t gap = line.find("  ");
    // The name holds no blank: "foo Jan  5" first finds two blanks after "Jan" and is refused.
    if (gap == 0 || gap == std::string_view::npos || line.substr(0, gap).find(' ') != std::string_view::npos)
        return false;
    // Set before the stamp and the credit are checked, so a false return can leave a new name in
    // out.
    out.name = std::string(line.substr(0, gap));
    line.remove_prefix(gap + 2);
    if (line.size() < 20 + 35 || !stamp_form(line.substr(0, 20))) return false;
    line.remove_prefix(20);
    if (line.substr(0, 35).find_first_not_of(' ') != std::string_view::npos) return false;
    line.remove_prefix(35);
    if (line.empty() || line[0] == ' ') return false;
    out.credit = std::string(line);
    return true;
}

}  // namespace vt::host
