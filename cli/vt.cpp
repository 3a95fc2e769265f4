// vt: loads plug-ins as a host would and drives them from text. Each command
// lives in a file of its own and adds itself here.
#include "check.h"
#include "command.h"

namespace vt::cli {

Command add_check(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "check", "validate plug-ins: registration and banner, 10000 create/free, bad and extreme input to every "
                 "message, help texts, repeatable traces; one line per class, non-zero exit on any failure");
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
        add_orbit(app),
        add_plot(app),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version exit 0; every other parse error is a usage error.
        return app.exit(e) == 0 ? OK : USAGE;
    }
    const vt::host::SearchPath path = search_path(dirs);
    for (const Command& c : commands)
        if (*c.app) return c.run(path);
    return USAGE;
}
