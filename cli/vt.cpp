// vt: loads plug-ins as a host would and drives them from text.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "check.h"
#include "host/host.h"

namespace {

using namespace vt;

// ---- the plug-in path ----------------------------------------------------------

std::string executable_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// --path first, then VT_PATH, then build/plugins beside the program.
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

// ---- output ----------------------------------------------------------------------

void print_float(void*, Object*, int outlet, double v) {
    char buf[64];
    const char* text = buf;
    if (std::isnan(v))
        text = "nan";
    else if (std::isinf(v))
        text = v < 0 ? "-inf" : "inf";
    else
        *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = 0;
    std::printf("%d %s\n", outlet, text);
}

void print_int(void*, Object*, int outlet, std::int32_t v) { std::printf("%d %d\n", outlet, v); }

// A help text in double quotes, bytes outside printable ASCII as \xNN.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* code_name(Code c) {
    switch (c) {
    case END: return "no argument";
    case INT: return "int";
    case FLOAT: return "float";
    case OPT_INT: return "optional int";
    case OPT_FLOAT: return "optional float";
    case LIST: return "list";
    case ASSIST: return "help query, host only";
    }
    return "unknown";
}

host::ClassDef* load_or_report(const std::string& name, const host::SearchPath& path) {
    std::string error;
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) std::fprintf(stderr, "vt: %s\n", error.c_str());
    return cls;
}

// ---- commands ----------------------------------------------------------------------

int run(const std::string& name, const std::vector<std::string>& args, const host::SearchPath& path) {
    host::ClassDef* cls = load_or_report(name, path);
    if (!cls) return 2;
    std::vector<Atom> atoms;
    std::string error;
    for (const std::string& arg : args) {
        std::vector<Atom> some;
        if (!host::parse_atoms(arg, some, error)) {
            std::fprintf(stderr, "vt: %s: creation argument %s\n", name.c_str(), error.c_str());
            return 2;
        }
        atoms.insert(atoms.end(), some.begin(), some.end());
    }
    host::set_output_sink({nullptr, print_float, print_int});
    Object* instance = host::create(*cls, atoms, error);
    if (!instance) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return 2;
    }
    const bool interactive = isatty(STDIN_FILENO);
    if (interactive)
        std::fprintf(stderr, "%s: one message a line (bang, set 1 2, om 1, ...); Ctrl-D ends\n", name.c_str());
    int status = 0;
    std::string line;
    host::Message message;
    for (long number = 1;; ++number) {
        if (interactive) std::fprintf(stderr, "%s> ", name.c_str());
        if (!std::getline(std::cin, line)) break;
        if (!host::parse_line(line, message, error) || !host::deliver(instance, message, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "vt: line %ld: %s\n", number, error.c_str());
            status = 1;
        }
        std::fflush(stdout);
    }
    if (interactive) std::fputc('\n', stderr);
    host::destroy(instance);
    return status;
}

int info(const std::string& name, const host::SearchPath& path) {
    std::vector<std::string> posts;
    host::ClassDef* cls = load_or_report(name, path);
    if (!cls) return 2;
    std::printf("class     %s\n", cls->name.c_str());
    std::printf("file      %s\n", cls->file.c_str());
    for (const std::string& p : cls->load_posts) std::printf("banner    %s\n", quote(p).c_str());
    std::string codes;
    for (Code c : cls->creation_codes) codes += (codes.empty() ? "" : ", ") + std::string(code_name(c));
    std::printf("creation  %s\n", codes.empty() ? "no arguments" : codes.c_str());
    std::printf("messages, in the order bound:\n");
    for (const host::Handler& h : cls->handlers) {
        switch (h.kind) {
        case host::Binding::bang: std::printf("  bang\n"); break;
        case host::Binding::int_: std::printf("  (int)\n"); break;
        case host::Binding::float_: std::printf("  (float)\n"); break;
        case host::Binding::message:
            std::printf("  %-9s %d  %s\n", h.selector->name.c_str(), h.code, code_name(h.code));
            break;
        }
    }
    std::string error;
    Object* o = host::create(*cls, {}, error);
    if (!o) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return 2;
    }
    const int n = host::outlet_count(o);
    std::printf("outlets   %d:", n);
    for (int k = 0; k < n; ++k) std::printf(" %s", host::outlet_is_int(o, k) ? "int" : "float");
    std::printf("\nhelp texts:\n");
    std::string text;
    if (host::assist(o, ASSIST_INLET, 0, text)) std::printf("  inlet     %s\n", quote(text).c_str());
    for (int k = 0; k < n; ++k)
        if (host::assist(o, ASSIST_OUTLET, k, text)) std::printf("  outlet %d  %s\n", k, quote(text).c_str());
    host::destroy(o);
    return 0;
}

int list(const host::SearchPath& path) {
    for (const std::string& name : host::list_classes(path)) std::printf("%s\n", name.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vt: loads vt plug-ins as a patching host would and drives them from text.\n"
                 "Plug-ins are found on the plug-in path: --path DIR, then $VT_PATH (colon-separated),\n"
                 "then build/plugins beside this program."};
    app.require_subcommand(1);
    std::vector<std::string> dirs;
    app.add_option("--path", dirs, "a directory to search for plug-ins first (repeatable)")->type_name("DIR");

    std::string class_name;
    std::vector<std::string> args;
    CLI::App* run_cmd = app.add_subcommand(
        "run", "create one instance of CLASS with ARG ... as creation arguments, then send it one message per line "
               "of standard input; each value sent out prints as '<outlet> <value>'");
    run_cmd->add_option("CLASS", class_name, "the class, e.g. vt-lorenz")->required();
    run_cmd->add_option("ARG", args, "creation arguments (numbers or symbols)");
    run_cmd->positionals_at_end();
    run_cmd->fallthrough();

    std::string info_name;
    CLI::App* info_cmd =
        app.add_subcommand("info", "show a class's banner, messages, outlets and help texts");
    info_cmd->add_option("CLASS", info_name, "the class")->required();
    info_cmd->fallthrough();

    CLI::App* list_cmd = app.add_subcommand("list", "list the classes on the plug-in path");
    list_cmd->fallthrough();

    std::vector<std::string> check_names;
    bool check_trace = false;
    CLI::App* check_cmd = app.add_subcommand(
        "check", "validate plug-ins: registration and banner, 10000 create/free, bad and extreme input to every "
                 "message, help texts, repeatable traces; one line per class, non-zero exit on any failure");
    check_cmd->add_option("CLASS", check_names, "the classes (default: all on the plug-in path)");
    check_cmd->add_flag("--trace", check_trace,
                        "print a hash of what each fixed scenario sends instead, to compare builds");
    check_cmd->fallthrough();

    CLI11_PARSE(app, argc, argv);
    const host::SearchPath path = search_path(dirs);
    if (*run_cmd) return run(class_name, args, path);
    if (*info_cmd) return info(info_name, path);
    if (*list_cmd) return list(path);
    if (*check_cmd) return check::run(check_names, path, check_trace);
    return 2;
}
