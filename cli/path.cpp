// The plug-in path, loading a class for a command, and the nearest names.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "kit.h"
#include "output.h"

namespace vt::cli {
namespace {

namespace fs = std::filesystem;

// Edits from a to b (insert, delete, replace, and a swap of two neighbours).
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

void quiet_console(void*, const char*) {}

}  // namespace

bool in_libexec = false;

std::string program_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

std::string own_plugin_dir() {
    const fs::path dir = program_dir();
    // vt is in bin/, the programs of one command in libexec/vt/; installed,
    // the plug-ins are in lib/vt/plugins, in the build tree in plugins/.
    const char* installed = in_libexec ? VT_LIBEXEC_TO_PLUGINS : VT_BIN_TO_PLUGINS;
    const char* built = in_libexec ? VT_LIBEXEC_TO_BUILD_PLUGINS : "../plugins";
    std::error_code ec;
    for (const char* rel : {installed, built}) {
        const fs::path p = fs::weakly_canonical(dir / rel, ec);
        if (!ec && fs::is_directory(p, ec)) return p.string();
    }
    return fs::weakly_canonical(dir / installed, ec).string();
}

host::SearchPath search_path(const std::vector<std::string>& option_dirs) {
    host::SearchPath path(option_dirs.begin(), option_dirs.end());
    if (const char* env = std::getenv("VT_PATH")) {
        std::string_view rest = env;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) path.emplace_back(dir);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    path.push_back(own_plugin_dir());
    return path;
}

std::vector<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates,
                                 std::size_t most) {
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const std::string& c : candidates) scored.emplace_back(distance(word, c), c);
    std::sort(scored.begin(), scored.end());
    const std::size_t limit = std::max<std::size_t>(1, word.size() / 3);
    std::vector<std::string> out;
    for (const auto& [d, c] : scored)
        if (d <= limit && out.size() < most && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    return out;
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

host::ClassDef& load(const std::string& name, const host::SearchPath& path, bool quiet) {
    std::string error;
    host::ClassDef* cls = quiet ? load_quietly(name, path, error) : host::load_class(name, path, error);
    if (cls) return *cls;
    std::string hint;
    if (host::valid_class_name(name) && error.rfind("no class ", 0) == 0) {
        for (const std::string& c : nearest_classes(name, path)) hint += (hint.empty() ? "" : ", ") + c;
        if (!hint.empty()) hint = "; did you mean " + hint + "?";
    }
    fail(USAGE, error + hint);
}

}  // namespace vt::cli
