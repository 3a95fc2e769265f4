// vt: loads plug-ins as a host would and drives them from text. The one table
// of commands: those vt holds run here, the others in their own programs.
#include "commands.h"

int main(int argc, char** argv) {
    using namespace vt::cli;
    Entry table[std::size(summaries)];
    for (std::size_t k = 0; k < std::size(summaries); ++k) table[k] = summaries[k];
    const std::pair<const char*, Main> here[] = {
        {"run", run_command},     {"info", info_command},   {"list", list_command},
        {"check", check_command}, {"orbit", orbit_command},
    };
    for (Entry& e : table)
        for (const auto& [name, main] : here)
            if (std::string_view(e.name) == name) e.main = main;
    return main_of(argc, argv, table);
}
