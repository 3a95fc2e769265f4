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

#include <cstdint>
#include <set>

#include "internal.h"

namespace vt::host {

bool valid_class_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

#ifdef VT_NO_DLOPEN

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

std::vector<std::string> list_classes(const SearchPath&) { return {}; }

#else

namespace {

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
    if (!version || !dladdr(entry, &of_entry) || !dladdr(version, &of_version) ||
        of_entry.dli_fbase != of_version.dli_fbase)
        return 0;
    return reinterpret_cast<std::uint32_t (*)()>(version)();
}

ClassDef* load_file(const std::string& file, std::string_view name, std::string& error) {
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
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
    const std::uint32_t version = version_of(handle, entry);
    if (version != VT_INTERFACE_VERSION) {
        const std::string ours = std::to_string(VT_INTERFACE_VERSION);
        error = version == 0
                    ? file + " exports no interface version (vt 0.2 and before); this host takes version " +
                          ours + ": rebuild it"
                    : file + " is built for interface version " + std::to_string(version) +
                          "; this host takes version " + ours + ": rebuild it";
        dlclose(handle);
        return nullptr;
    }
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
    if (auto it = registry().find(name); it != registry().end()) return it->second.get();
    std::string looked;
    for (const std::string& dir : path) {
        std::string file = dir + "/" + std::string(name) + std::string(suffix);
        if (is_file(file)) return load_file(file, name, error);
        looked += (looked.empty() ? "" : ", ") + dir;
    }
    error = "no class " + std::string(name) + ": no " + std::string(name) + std::string(suffix) + " in " +
            (looked.empty() ? "an empty plug-in path" : looked);
    return nullptr;
}

std::vector<std::string> list_classes(const SearchPath& path) {
    std::set<std::string> names;
    for (const std::string& dir : path) {
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            std::string_view f = e->d_name;
            if (f.size() <= suffix.size() || f.substr(f.size() - suffix.size()) != suffix) continue;
            std::string name(f.substr(0, f.size() - suffix.size()));
            if (valid_class_name(name) && is_file(dir + "/" + std::string(f))) names.insert(name);
        }
        closedir(d);
    }
    return {names.begin(), names.end()};
}

#endif

}  // namespace vt::host
