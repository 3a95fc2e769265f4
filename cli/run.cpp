// vt run: one instance driven by one message per line of standard input.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "command.h"
#include "editline.h"

namespace vt::cli {
namespace {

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

int run(const std::string& name, const std::vector<std::string>& args, const host::SearchPath& path) {
    host::ClassDef* cls = load_or_report(name, path);
    if (!cls) return USAGE;
    std::vector<Atom> atoms;
    std::string error;
    for (const std::string& arg : args) {
        std::vector<Atom> some;
        if (!host::parse_atoms(arg, some, error)) {
            std::fprintf(stderr, "vt: %s: creation argument %s\n", name.c_str(), error.c_str());
            return USAGE;
        }
        atoms.insert(atoms.end(), some.begin(), some.end());
    }
    host::set_output_sink({nullptr, print_float, print_int});
    Object* instance = host::create(*cls, atoms, error);
    if (!instance) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    }
    const bool interactive = isatty(STDIN_FILENO);
    if (interactive) edit_begin(*cls);
    const std::string prompt = name + "> ";
    int status = OK;
    std::string line;
    host::Message message;
    for (long number = 1;; ++number) {
        if (interactive ? !edit_line(prompt.c_str(), line) : !std::getline(std::cin, line)) break;
        if (!host::parse_line(line, message, error) || !host::deliver(instance, message, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "vt: line %ld: %s\n", number, error.c_str());
            status = REFUSED;
        }
        std::fflush(stdout);
    }
    if (interactive) {
        std::fputc('\n', stderr);
        edit_end();
    }
    host::destroy(instance);
    return status;
}

}  // namespace

Command add_run(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "run", "create one instance of CLASS with ARG ... as creation arguments, then send it one message per line "
               "of standard input; each value sent out prints as '<outlet> <value>'");
    auto name = std::make_shared<std::string>();
    auto args = std::make_shared<std::vector<std::string>>();
    cmd->add_option("CLASS", *name, "the class, e.g. vt-lorenz")->required();
    cmd->add_option("ARG", *args, "creation arguments (numbers or symbols)");
    cmd->positionals_at_end();
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) { return run(*name, *args, path); }};
}

}  // namespace vt::cli
