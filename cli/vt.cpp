// vt: loads plug-ins as a host would and drives them from text. Each command
// lives in a file of its own and adds itself here.
#include "check.h"
#include "command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vt::cli {

Command add_check(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "check", "validate plug-ins: registration and banner, 10000 create/free, bad and extreme input to every "
                 "message, help texts, repeatable traces; each class in a child process (a crash is reported with "
                 "its signal and step); one line per class, non-zero exit on any failure");
    auto names = std::make_shared<std::vector<std::string>>();
    auto trace = std::make_shared<bool>(false);
    cmd->add_option("CLASS", *names, "the classes (default: all on the plug-in path)");
    cmd->add_flag("--trace", *trace, "print a hash of what each fixed scenario sends instead, to compare builds");
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) { return check::run(*names, path, *trace); }};
}

}  // namespace vt::cli

int main(int argc, char** argv) {
    using namespace vt::cli;
    CLI::App app{"vt: loads vt plug-ins as a patching host would and drives them from text.\n"
                 "Plug-ins are found on the plug-in path: --path DIR, then $VT_PATH (colon-separated),\n"
                 "then build/plugins beside this program."};
    app.require_subcommand(1);
    std::vector<std::string> dirs;
    app.add_option("--path", dirs, "a directory to search for plug-ins first (repeatable)")->type_name("DIR");

    const Command commands[] = {
        add_run(app),
        add_info(app),
        add_list(app),
        add_check(app),
        add_render(app),
        add_lyapunov(app),
        add_merge(app),
        add_search(app),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and usage errors print through std::cout and std::cerr; a
        // usage error exits 2, whatever CLI11's code for it.
        const int status = app.exit(e) == 0 ? OK : USAGE;
        if (std::cout.flush() && std::fflush(stdout) == 0 && std::fclose(stdout) == 0) return status;
        std::fprintf(stderr, "vt: write error: %s\n", std::strerror(errno));
        return IO;
    }
    const vt::host::SearchPath path = search_path(dirs);
    for (const Command& c : commands)
        if (*c.app) return c.run(path);
    return USAGE;
}
