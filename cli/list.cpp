// vt list: the classes on the plug-in path, each loaded once to tell the
// broken plug-ins from the others.
#include <cstdio>

#include "classdata/classdata.h"
#include "command.h"
#include "output.h"

namespace vt::cli {
namespace {

int list(const host::SearchPath& path, bool long_form) {
    const std::vector<std::string> names = host::list_classes(path);
    if (names.empty()) {
        std::string dirs;
        for (const std::string& d : path) dirs += (dirs.empty() ? "" : ", ") + d;
        std::fprintf(
            stderr, "vt: no plug-ins on the plug-in path; searched %s (add one with --path DIR or VT_PATH)\n",
            dirs.c_str());
        return REFUSED;
    }
    std::size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    for (const std::string& name : names) {
        std::string error, about;
        if (!load_quietly(name, path, error)) {
            about = "broken: " + error;
        } else if (long_form) {
            classdata::Facts f;
            about = !classdata::read_facts(name, path, f, error) ? "facts refused: " + error
                    : f.generic                                  ? "(no facts)"
                                                                 : f.title;
        }
        if (about.empty())
            out::print("%s\n", name.c_str());
        else
            out::print("%-*s  %s\n", static_cast<int>(width), name.c_str(), about.c_str());
        if (out::failed()) break;
    }
    return out::finish(OK);
}

}  // namespace

Command add_list(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("list", "list the classes on the plug-in path; broken plug-ins are marked");
    auto long_form = std::make_shared<bool>(false);
    cmd->add_flag("-l,--long", *long_form, "add each class's one-line description");
    return {cmd, [=](const host::SearchPath& path) { return list(path, *long_form); }};
}

}  // namespace vt::cli
