// What every vt command shares: the plug-in path, loading a class with a
// one-line report, and the exit statuses.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace vt::cli {

// Exit statuses of every command.
enum Status : int {
    OK = 0,
    REFUSED = 1,  // vt run: some line was not delivered; vt check: a class failed
    USAGE = 2,    // bad options or arguments, a class or file that cannot be had
    IO = 3,       // a read or write error: the command stops and says so once (cli/output.h)
};

// --path first, then VT_PATH, then the plug-ins of this vt.
host::SearchPath search_path(const std::vector<std::string>& option_dirs);
// The plug-ins installed with this vt, found from where the program is:
// <prefix>/lib/vt/plugins, or build/plugins in the build tree.
std::string own_plugin_dir();

// Loads the class, or prints why not on standard error (with the nearest
// names on the path for a class that is not there) and returns nullptr.
// The class's load-time posts are kept off the console when quiet.
host::ClassDef* load_or_report(const std::string& name, const host::SearchPath& path, bool quiet = false);
// Loads the class with its load-time posts kept off the console; nullptr
// and the reason when it cannot be had.
host::ClassDef* load_quietly(const std::string& name, const host::SearchPath& path, std::string& error);
// The classes on the path nearest to a name that is not there, best first.
std::vector<std::string> nearest_classes(const std::string& name, const host::SearchPath& path);

// An instance as a command line names it: CLASS [ARG ...], -m MSG (repeatable)
// and --preset NAME, for vt orbit and vt plot.
struct InstanceOptions {
    std::string name, preset;
    std::vector<std::string> args, messages;
};
void add_instance_options(CLI::App* cmd, InstanceOptions& o, const std::string& example_class);

// A command adds its subcommand to the app and returns what runs it once the
// command line is parsed; the path is known by then.
using Runner = std::function<int(const host::SearchPath& path)>;
struct Command {
    CLI::App* app;
    Runner run;
};

Command add_run(CLI::App& app);
Command add_info(CLI::App& app);
Command add_list(CLI::App& app);
Command add_check(CLI::App& app);
Command add_render(CLI::App& app);
Command add_orbit(CLI::App& app);
Command add_plot(CLI::App& app);
Command add_lyapunov(CLI::App& app);
Command add_merge(CLI::App& app);
Command add_search(CLI::App& app);

// The version of vt, "0.2.0".
inline constexpr const char* version = VT_VERSION;

}  // namespace vt::cli
