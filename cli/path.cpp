// The plug-in path and loading a class for a command.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "command.h"
#include "output.h"

namespace vt::cli {
namespace {

namespace fs = std::filesystem;

std::string executable_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// Edits (insert, delete, replace) from a to b.
std::size_t distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

void quiet_console(void*, const char*) {}

}  // namespace

std::string own_plugin_dir() {
    const fs::path bin = executable_dir();
    std::error_code ec;
    for (const char* rel : {VT_BIN_TO_PLUGINS, "../plugins"}) {
        const fs::path dir = fs::weakly_canonical(bin / rel, ec);
        if (!ec && fs::is_directory(dir, ec)) return dir.string();
    }
    return fs::weakly_canonical(bin / VT_BIN_TO_PLUGINS, ec).string();
}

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
    path.push_back(own_plugin_dir());
    return path;
}

std::vector<std::string> nearest_classes(const std::string& name, const host::SearchPath& path) {
    // A name that another one contains (lorenz in vt-lorenz) counts as one edit.
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const std::string& c : host::list_classes(path)) {
        const std::size_t d = c.find(name) != std::string::npos ? 1 : distance(name, c);
        scored.emplace_back(std::min(d, distance("vt-" + name, c)), c);
    }
    std::sort(scored.begin(), scored.end());
    std::vector<std::string> out;
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
    for (const auto& [d, c] : scored)
        if (d <= limit && out.size() < 3) out.push_back(c);
    return out;
}

host::ClassDef* load_quietly(const std::string& name, const host::SearchPath& path, std::string& error) {
    host::set_console_sink(quiet_console, nullptr);
    host::ClassDef* cls = host::load_class(name, path, error);
    host::set_console_sink(nullptr, nullptr);
    return cls;
}

host::ClassDef* load_or_report(const std::string& name, const host::SearchPath& path, bool quiet) {
    std::string error;
    host::ClassDef* cls = quiet ? load_quietly(name, path, error) : host::load_class(name, path, error);
    if (cls) return cls;
    std::string hint;
    if (host::valid_class_name(name) && error.rfind("no class ", 0) == 0) {
        for (const std::string& c : nearest_classes(name, path)) hint += (hint.empty() ? "" : ", ") + c;
        if (!hint.empty()) hint = "; did you mean " + hint + "?";
    }
    out::error_line("vt: " + error + hint);
    return nullptr;
}

void add_instance_options(CLI::App* cmd, InstanceOptions& o, const std::string& example_class) {
    cmd->add_option("CLASS", o.name, "the class, e.g. " + example_class)->required();
    cmd->add_option("ARG", o.args, "creation arguments");
    cmd->add_option("-m,--message", o.messages,
                    "a message sent after creation, as typed in vt run (repeatable)")
        ->type_name("MSG")
        ->allow_extra_args(false);
    cmd->add_option(
           "--preset", o.preset,
           "send the messages of a named preset of the class data first (an unknown name lists them)")
        ->type_name("NAME");
}

}  // namespace vt::cli
