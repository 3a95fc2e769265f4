// The plug-in path, loading a class for a command, and the nearest names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "kit.h"
#include "output.h"

namespace vt::cli {
namespace {

// dir/rel with its "." and ".." steps taken by the letter (dir is absolute).
std::string joined_path(const std::string& dir, const std::string& rel) {
    std::vector<std::string> parts;
    const std::string whole = dir + "/" + rel;
    for (std::size_t start = 0; start <= whole.size();) {
        std::size_t slash = whole.find('/', start);
        if (slash == std::string::npos) slash = whole.size();
        const std::string part = whole.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void quiet_console(void*, const char*) {}

}  // namespace

bool in_libexec = false;

std::string program_dir() {
    // Read once: /proc/self/exe is dear to read, and the answer never changes.
    static const std::string dir = [] {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return std::string(".");
        const std::string p(buf, static_cast<std::size_t>(n));
        return p.substr(0, p.rfind('/'));
    }();
    return dir;
}

std::string own_plugin_dir() {
    const std::string dir = program_dir();
    // vt is in bin/, the programs of one command in libexec/vt/; installed,
    // the plug-ins are in lib/vt/plugins, in the build tree in plugins/.
    const char* installed = in_libexec ? VT_LIBEXEC_TO_PLUGINS : VT_BIN_TO_PLUGINS;
    const char* built = in_libexec ? VT_LIBEXEC_TO_BUILD_PLUGINS : "../plugins";
    // The program's own path is canonical (/proc/self/exe), so the relative
    // steps can be taken by the letter: one stat a candidate, no more.
    for (const char* rel : {installed, built}) {
        const std::string p = joined_path(dir, rel);
        if (is_directory(p)) return p;
    }
    return joined_path(dir, installed);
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
    for (const std::string& c : candidates) scored.emplace_back(host::edit_distance(word, c), c);
    std::sort(scored.begin(), scored.end());
    const std::size_t limit = std::max<std::size_t>(1, word.size() / 3);
    std::vector<std::string> out;
    for (const auto& [d, c] : scored)
        if (d <= limit && out.size() < most && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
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
    fail(USAGE, error);
}

}  // namespace vt::cli
