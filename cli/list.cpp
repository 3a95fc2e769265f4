// vt list: the classes on the plug-in path, each loaded once to tell the
// broken plug-ins from the others.
#include <cstdio>

#include "classdata/classdata.h"
#include "commands.h"
#include "output.h"

namespace vt::cli {

int list_command(Call& call) {
    Parser p(call, "[OPTION]...",
             "The classes on the plug-in path, one a line. Each is loaded once: a plug-in that cannot be "
             "loaded is listed as broken, with the reason, and the others work as ever.");
    bool long_form = false;
    p.group("Listing");
    p.option("-l,--long", flag(long_form), "add each class's one-line description");
    p.parse();
    const host::SearchPath path = p.path();
    const std::vector<std::string> names = host::list_classes(path);
    // An empty path is a failure with status 1, and the message names the directories searched so
    // that the user can see which one is absent.
    if (names.empty()) {
        std::string dirs;
        for (const std::string& d : path) dirs += (dirs.empty() ? "" : ", ") + d;
        fail(REFUSED,
             "no plug-ins on the plug-in path; searched " + dirs + " (add one with --path DIR or VT_PATH)");
    }
    // The longest name sets the column, so the descriptions line up; this needs the full list of
    // names before the first line is printed.
    std::size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    for (const std::string& name : names) {
        std::string error, about;
        // Loading comes before the facts, so a plug-in that cannot be loaded shows its reason even
        // without --long. Neither a broken plug-in nor refused facts ends the loop or changes the
        // status.
        if (!load_quietly(name, path, error)) {
            about = "broken: " + error;
        } else if (long_form) {
            // Fresh for each class, so no field is carried over from the class before.
            classdata::Facts f;
            about = !classdata::read_facts(name, path, f, error) ? "facts refused: " + error
                    : f.generic                                  ? "(no facts)"
                                                                 : f.title;
        }
        // With nothing to add, the name goes out without padding, which keeps the plain listing
        // free of trailing spaces for scripts.
        if (about.empty())
            out::print("%s\n", name.c_str());
        else
            out::print("%-*s  %s\n", static_cast<int>(width), name.c_str(), about.c_str());
        // Each further class would cost a load whose line can no longer be written.
        if (out::failed()) break;
    }
    return OK;
}

}  // namespace vt::cli
