// libexec/vt/NAME: the program of one command of vt (vt plot, vt render, ...), which
// vt runs with its own words. VT_COMMAND names the command.
#include "commands.h"

int main(int argc, char** argv) {
    using namespace vt::cli;
    for (const Entry& e : summaries)
        if (std::string_view(e.name) == VT_COMMAND_NAME) {
            const Entry own[] = {{e.name, e.summary, VT_COMMAND}};
            return main_of(argc, argv, own, true);
        }
    return USAGE;
}
