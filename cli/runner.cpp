// Running a command: in this process, with every failure and exception
// turned into one line and a status; or in its own program, libexec/vt/NAME,
// which vt runs with its own words (as git runs git-NAME).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

#include "kit.h"
#include "output.h"

namespace vt::cli {
namespace {

std::string top_help(std::span<const Entry> table) {
    std::string h =
        "Usage: vt [--path DIR]... COMMAND [OPTION]... [CLASS [ARG]...]\n"
        "       vt COMMAND --help; vt --version; man vt\n\n"
        "vt " VT_VERSION
        " loads vt plug-ins as a patching host would and drives them from text.\n"
        "Plug-ins are found on the plug-in path: each --path DIR, then $VT_PATH\n"
        "(colon-separated), then\n  " +
        own_plugin_dir() + "\n\nSubcommands:\n";
    for (const Entry& e : table) {
        std::string line = "  " + std::string(e.name);
        line.resize(12, ' ');
        h += line + e.summary + "\n";
    }
    return h;
}

std::string names_of(std::span<const Entry> table) {
    std::string names;
    for (const Entry& e : table) names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

int usage_error(const std::string& message) {
    out::error_line("vt: " + message);
    std::fputs("Usage: vt [--path DIR]... COMMAND [OPTION]...  (vt --help lists the commands)\n", stderr);
    return USAGE;
}

}  // namespace

int run_in_process(Main main, Call call) {
    out::begin();
    set_voice(call.name);
    int status = USAGE;
    try {
        status = main(call);
    } catch (const Stop& s) {
        if (!s.message.empty()) out::error_line(voice() + ": " + s.message);
        if (!s.usage.empty()) out::error_line(s.usage);
        status = s.status;
    } catch (const std::bad_alloc&) {
        // What the machine would not give, within the limits: status 3, as a
        // read or write error.
        out::error_line(voice() + ": out of memory");
        status = IO;
    } catch (const std::system_error& e) {
        out::error_line(voice() + ": " + e.what());
        status = IO;
    } catch (const std::exception& e) {
        out::error_line(voice() + ": " + e.what());
    } catch (...) {
        out::error_line(voice() + ": stopped by an unknown exception");
    }
    return out::settle(status);
}

int main_of(int argc, char** argv, std::span<const Entry> table, bool helper) {
    in_libexec = helper;
    // A file past the size limit is a write error (EFBIG), said once, not a
    // signal that kills.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::string> dirs;
    std::size_t k = 0;
    for (; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (w == "--path") {
            if (k + 1 >= words.size() || is_option(words[k + 1])) return usage_error("--path needs DIR");
            dirs.push_back(words[++k]);
        } else if (w.rfind("--path=", 0) == 0) {
            dirs.push_back(w.substr(7));
        } else if (w == "--version") {
            out::write("vt " VT_VERSION "\n");
            return out::finish(OK);
        } else if (helper && is_option(w)) {
            break;  // a command's own program: its options are the command's
        } else if (w == "-h" || w == "--help") {
            out::write(top_help(table));
            return out::finish(OK);
        } else if (is_option(w)) {
            std::vector<std::string> known = {"--path", "--version", "--help"};
            std::string hint;
            for (const std::string& n : nearest(w, known)) hint = "; did you mean " + n + "?";
            return usage_error("unknown option " + w + hint);
        } else {
            break;
        }
    }
    if (k == words.size() && !(helper && table.size() == 1)) {
        std::fputs(top_help(table).c_str(), stderr);
        return USAGE;
    }
    // A command's own program takes its words with or without its name first.
    const std::string name =
        helper && (k == words.size() || words[k] != table[0].name) ? table[0].name : words[k++];
    const Entry* entry = nullptr;
    for (const Entry& e : table)
        if (name == e.name) entry = &e;
    if (!entry) {
        std::vector<std::string> names;
        for (const Entry& e : table) names.push_back(e.name);
        std::string hint;
        for (const std::string& n : nearest(name, names))
            hint += (hint.empty() ? "; did you mean " : " or ") + n;
        out::error_line("vt: unknown command '" + name + "'" + (hint.empty() ? "" : hint + "?") +
                        " (the commands: " + names_of(table) + "; vt --help tells more)");
        return USAGE;
    }
    if (entry->main) {
        const int status = run_in_process(
            entry->main,
            {name, std::vector<std::string>(words.begin() + static_cast<long>(k), words.end()), dirs});
        return out::finish(status);
    }
    // The command's own program, with vt's words.
    const std::string program = program_dir() + "/" VT_BIN_TO_LIBEXEC "/" + name;
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(program.c_str());
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    out::error_line("vt " + name + ": cannot run " + program + ": " + std::strerror(errno) + " (vt " + name +
                    " is a program of its own, installed with vt)");
    return USAGE;
}

}  // namespace vt::cli
