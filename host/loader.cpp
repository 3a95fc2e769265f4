// Finding and opening plug-ins on the search path. A build without dlopen
// (WebAssembly) opens none: it has the classes linked into the program.
#if defined(__EMSCRIPTEN__) || defined(__wasi__)
#define VT_NO_DLOPEN 1
#endif

#ifndef VT_NO_DLOPEN
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <set>

#include "internal.h"

namespace vt::host {

// The name becomes a file name between a directory and ".so", so a slash could lead out of that
// directory, and a zero byte would end the path early once it is passed as a C string.
bool valid_class_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

#ifdef VT_NO_DLOPEN

// Only a class already registered under the name can succeed here; `error` is written on failure
// alone.
ClassDef* load_file(const std::string& file, std::string_view name, std::string& error) {
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    error = file + " is not opened: this build opens no plug-ins (link the class into the program)";
    return nullptr;
}

ClassDef* load_class(std::string_view name, const SearchPath&, std::string& error) {
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    error = "no class " + std::string(name) + ": this build opens no plug-ins, and it is not linked in";
    return nullptr;
}

// With no names to offer, nearest_classes() also returns an empty list in this build.
std::vector<std::string> list_classes(const SearchPath&) { return {}; }

#else

namespace {

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// counts as absent.
bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr std::string_view suffix = ".so";

}  // namespace

// The interface version the plug-in exports, 0 when it exports none of its
// own (a lookup through the handle also finds the libraries it links, and
// the host library's own version among them).
std::uint32_t version_of(void* handle, void* entry) {
    void* version = dlsym(handle, "vt_interface_version");
    Dl_info of_entry, of_version;
    // Equal base addresses mean that both symbols lie in the same loaded library.
    if (!version || !dladdr(entry, &of_entry) || !dladdr(version, &of_version) ||
        of_entry.dli_fbase != of_version.dli_fbase)
        return 0;
    return reinterpret_cast<std::uint32_t (*)()>(version)();
}

// A registered name returns at once, whatever `file` says, so main does not run again for a class
// that is already loaded.
ClassDef* load_file(const std::string& file, std::string_view name, std::string& error) {
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call; RTLD_LOCAL keeps one plug-in's symbols, main among them, from serving libraries opened
    // later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = file + " is not a plug-in: " + (why ? why : "it cannot be opened");
        return nullptr;
    }
    void* entry = dlsym(handle, "main");
    if (!entry) {
        error = file + " is not a plug-in: it exports no main";
        dlclose(handle);
        return nullptr;
    }
    // The version is settled before main runs: up to here nothing is registered, so a refused
    // library can still be closed.
    const std::uint32_t version = version_of(handle, entry);
    if (version != VT_INTERFACE_VERSION) {
        const std::string built = version == 0
                                      ? "exports no interface version (it is built for vt 0.2 or before)"
                                      : "is built for interface version " + std::to_string(version);
        error = file + " " + built + ", and this vt takes version " + std::to_string(VT_INTERFACE_VERSION) +
                ": rebuild it against this vt";
        dlclose(handle);
        return nullptr;
    }
    // The record must exist before main runs, and finish_loading() then judges it; main's own
    // return value is ignored.
    ClassRecord* def = begin_loading(name, file);
    reinterpret_cast<int (*)()>(entry)();
    // The library stays open: the class's handlers live in it.
    return finish_loading(def, error);
}

ClassDef* load_class(std::string_view name, const SearchPath& path, std::string& error) {
    if (!valid_class_name(name)) {
        error = "\"" + std::string(name) +
                "\" is not a class name (a plug-in is opened only from the plug-in path)";
        return nullptr;
    }
    // Looking here first finds a linked-in or loaded class even when no directory holds its file.
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    std::string looked;
    for (const std::string& dir : path) {
        std::string file = dir + "/" + std::string(name) + std::string(suffix);
        // The first directory holding the file decides: if loading fails there, its error is
        // returned and later directories are not tried.
        if (is_file(file)) return load_file(file, name, error);
        looked += (looked.empty() ? "" : ", ") + dir;
    }
    error = "no class " + std::string(name) + ": no " + std::string(name) + std::string(suffix) + " in " +
            (looked.empty() ? "an empty plug-in path" : looked);
    std::string hint;
    for (const std::string& c : nearest_classes(name, path)) hint += (hint.empty() ? "" : ", ") + c;
    if (!hint.empty()) error += "; did you mean " + hint + "?";
    return nullptr;
}

std::vector<std::string> list_classes(const SearchPath& path) {
    // The set merges a name found in several directories and gives the result in sorted order.
    std::set<std::string> names;
    for (const std::string& dir : path) {
        DIR* d = opendir(dir.c_str());
        // A directory that cannot be opened is skipped without an error.
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            std::string_view f = e->d_name;
            // A file called just ".so" is passed over, since it would leave an empty name;
            // "vt-henon.so" gives "vt-henon".
            if (f.size() <= suffix.size() || f.substr(f.size() - suffix.size()) != suffix) continue;
            std::string name(f.substr(0, f.size() - suffix.size()));
            if (valid_class_name(name) && is_file(dir + "/" + std::string(f))) names.insert(name);
        }
        closedir(d);
    }
    return {names.begin(), names.end()};
}

#endif

// d[i][j] is the fewest edits that turn the first i bytes of a into the first j bytes of b, where
// an edit inserts, deletes or replaces a byte or swaps two neighbours. Row 0 and column 0 are pure
// insertions and deletions.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // The swap makes "hneon" to "henon" cost 1 where two replacements would cost 2; the
            // bounds on i and j keep the indices from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::vector<std::string> nearest_classes(std::string_view name, const SearchPath& path) {
    // A name that another one contains (lorenz in vt-lorenz) counts as one edit.
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const std::string& c : list_classes(path)) {
        const std::size_t d = c.find(name) != std::string::npos ? 1 : edit_distance(name, c);
        // The name is also tried with "vt-" in front: "henno" is 4 edits from "vt-henon" as typed,
        // but 1 with the prefix.
        scored.emplace_back(std::min(d, edit_distance("vt-" + std::string(name), c)), c);
    }
    // Pairs sort by distance first, then by name, so the three kept are the closest, with ties in
    // alphabetical order.
    std::sort(scored.begin(), scored.end());
    std::vector<std::string> out;
    // Longer names are allowed more edits: 2 up to eight bytes, 3 from nine, 4 from twelve.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
    for (const auto& [d, c] : scored)
        if (d <= limit && out.size() < 3) out.push_back(c);
    return out;
}

}  // namespace vt::host
