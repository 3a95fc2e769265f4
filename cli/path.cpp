// The plug-in path and loading a class for a command.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "command.h"

namespace vt::cli {
namespace {

std::string executable_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

}  // namespace

host::SearchPath search_path(const std::vector<std::string>& option_dirs) {
    host::SearchPath path(option_dirs.begin(), option_dirs.end());
    if (const char* env = std::getenv("VT_PATH")) {
        std::string_view rest = env;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) path.emplace_back(dir);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    std::error_code ec;
    std::filesystem::path plugins = std::filesystem::weakly_canonical(executable_dir() + "/../plugins", ec);
    path.push_back(ec ? executable_dir() + "/../plugins" : plugins.string());
    return path;
}

host::ClassDef* load_or_report(const std::string& name, const host::SearchPath& path) {
    std::string error;
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) std::fprintf(stderr, "vt: %s\n", error.c_str());
    return cls;
}

void add_instance_options(CLI::App* cmd, InstanceOptions& o, const std::string& example_class) {
    cmd->add_option("CLASS", o.name, "the class, e.g. " + example_class)->required();
    cmd->add_option("ARG", o.args, "creation arguments");
    cmd->add_option("-m,--message", o.messages, "a message sent after creation, as typed in vt run (repeatable)")
        ->type_name("MSG")
        ->allow_extra_args(false);
    cmd->add_option("--preset", o.preset,
                    "send the messages of a named preset of the class data first (an unknown name lists them)")
        ->type_name("NAME");
}

}  // namespace vt::cli
