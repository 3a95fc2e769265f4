// vt: loads plug-ins as a host would and drives them from text. Each command
// lives in a file of its own and adds itself here; what the command line
// means for all of them (usage errors, --version, --path, --, options after
// the class) is settled here, once.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <span>

#include "check.h"
#include "command.h"

namespace vt::cli {

Command add_check(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "check",
        "validate plug-ins: registration and banner, 10000 create/free, bad and extreme input to every "
        "message, help texts, repeatable traces; each class in a child process (a crash is reported with "
        "its signal and step); one line per class, non-zero exit on any failure");
    auto names = std::make_shared<std::vector<std::string>>();
    auto trace = std::make_shared<bool>(false);
    cmd->add_option("CLASS", *names, "the classes (default: all on the plug-in path)");
    cmd->add_flag("--trace", *trace,
                  "print a hash of what each fixed scenario sends instead, to compare builds");
    return {cmd, [=](const host::SearchPath& path) { return check::run(*names, path, *trace); }};
}

namespace {

// An option: -x or --name. A word such as -3, -.5 or "-1 2" is arguments.
bool is_option(const std::string& s) {
    return s.size() > 1 && s[0] == '-' && (s[1] == '-' || std::isalpha(static_cast<unsigned char>(s[1])));
}

const CLI::Option* find_option(const CLI::App& app, const std::string& word) {
    const std::string name = word.substr(0, word.find('='));
    for (const CLI::App* a = &app; a; a = a->get_parent())
        if (const CLI::Option* o = a->get_option_no_throw(name)) return o;
    return nullptr;
}

// How many of the words after an option are its values: none for a flag or
// --name=value, else as many as it expects (one item of a list option).
std::size_t values_of(const CLI::Option* o, const std::string& word) {
    if (!o || o->get_type_size_max() == 0 || word.find('=') != std::string::npos) return 0;
    const int n = o->get_items_expected_max();
    return static_cast<std::size_t>(n >= CLI::detail::expected_max_vector_size / 16 ? o->get_type_size_max()
                                                                                    : n);
}

// The index of the last value of the option at words[k].
std::size_t skip_values(const CLI::App& app, const std::vector<std::string>& words, std::size_t k) {
    const std::size_t n = values_of(find_option(app, words[k]), words[k]);
    for (std::size_t taken = 0; taken < n && k + 1 < words.size() && !is_option(words[k + 1]); ++taken) ++k;
    return k;
}

bool every(const CLI::App*) { return true; }

// Help and the version print through std::cout: their status, or IO when
// standard output cannot take them.
int written(int status) {
    if (std::cout.flush() && std::fflush(stdout) == 0 && std::fclose(stdout) == 0) return status;
    std::fprintf(stderr, "vt: write error: %s\n", std::strerror(errno));
    return IO;
}

int usage_error(const CLI::App& where, const std::string& what) {
    const bool sub = where.get_parent() != nullptr;
    std::fprintf(stderr, "%s: %s\n", sub ? ("vt " + where.get_name()).c_str() : "vt", what.c_str());
    std::fputs(where.help(sub ? "vt" : "").c_str(), stderr);
    return USAGE;
}

CLI::Option* add_path_option(CLI::App& app, std::vector<std::string>& dirs) {
    return app
        .add_option("--path", dirs, "a directory to search for plug-ins first (one per --path; repeatable)")
        ->type_name("DIR")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// What CLI11 does not check: the command exists (by name), and no option
// follows the first positional argument (the class) unless after `--`.
// Returns the status to exit with, or -1 to go on. A command that takes its
// positionals at the end would keep a `--` after the first one as an
// argument: that `--` is dropped from the words.
int check_words(CLI::App& app, std::vector<std::string>& words) {
    std::size_t k = 0;
    for (; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (w == "--") return -1;
        if (!is_option(w)) break;
        k = skip_values(app, words, k);
    }
    if (k >= words.size()) return -1;  // CLI11 says what is missing
    CLI::App* cmd = nullptr;
    for (CLI::App* sub : app.get_subcommands(every))
        if (sub->check_name(words[k])) cmd = sub;
    if (!cmd) {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands(every))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        std::fprintf(stderr, "vt: unknown command '%s' (the commands: %s; vt --help tells more)\n",
                     words[k].c_str(), names.c_str());
        return USAGE;
    }
    std::string first;  // the first positional argument
    for (++k; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (w == "--") {
            if (!first.empty() && cmd->get_positionals_at_end())
                words.erase(words.begin() + static_cast<long>(k));
            break;
        }
        if (!is_option(w)) {
            if (first.empty()) first = w;
            continue;
        }
        if (w == "-h" || w == "--help") continue;
        if (!first.empty())
            return usage_error(*cmd,
                               "the option " + w + " comes after " + first +
                                   ": options go before it (and -- before arguments that begin with -)");
        k = skip_values(*cmd, words, k);
    }
    return -1;
}

// Gives every command --path, parses the command line and runs the command
// chosen. The directories of a --path before the command come first.
int run_command(CLI::App& app, std::span<const Command> commands, int argc, char** argv) {
    std::vector<std::string> dirs;
    add_path_option(app, dirs);
    std::vector<std::vector<std::string>> command_dirs(commands.size());
    for (std::size_t k = 0; k < commands.size(); ++k) add_path_option(*commands[k].app, command_dirs[k]);
    if (argc < 2) {
        std::fputs(app.help().c_str(), stderr);
        return USAGE;
    }
    std::vector<std::string> words(argv + 1, argv + argc);
    const int early = check_words(app, words);
    if (early >= 0) return early;
    try {
        std::reverse(words.begin(), words.end());  // CLI11 takes the words last first
        app.parse(words);
    } catch (const CLI::CallForHelp& e) {
        return written(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return written(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return written(app.exit(e));
    } catch (const CLI::ParseError& e) {
        const CLI::App* where = &app;
        for (const CLI::App* sub : app.get_subcommands()) where = sub;
        return usage_error(*where, e.what());
    }
    for (std::size_t k = 0; k < commands.size(); ++k) {
        if (!*commands[k].app) continue;
        dirs.insert(dirs.end(), command_dirs[k].begin(), command_dirs[k].end());
        return commands[k].run(search_path(dirs));
    }
    return usage_error(app, "no command given");
}

}  // namespace
}  // namespace vt::cli

int main(int argc, char** argv) {
    using namespace vt::cli;
    CLI::App app{"vt " VT_VERSION
                 ": loads vt plug-ins as a patching host would and drives them from text.\n"
                 "Plug-ins are found on the plug-in path: each --path DIR, then $VT_PATH (colon-separated),\n"
                 "then " +
                     own_plugin_dir() + ".",
                 "vt"};
    app.set_version_flag("--version", "vt " VT_VERSION);
    app.require_subcommand(1);

    const Command commands[] = {
        add_run(app),   add_info(app), add_list(app),     add_check(app), add_render(app),
        add_orbit(app), add_plot(app), add_lyapunov(app), add_merge(app), add_search(app),
    };
    return run_command(app, commands, argc, argv);
}
