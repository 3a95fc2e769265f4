// vt run: one instance driven by one message per line of standard input.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "editline.h"
#include "input.h"
#include "output.h"

namespace vt::cli {
namespace {

// "<outlet> <value>\n" straight into the output buffer.
char* put_outlet(int outlet) {
    return std::to_chars(out::reserve(64), out::buffer.data + out::Buffer::size, outlet).ptr;
}

void print_float(void*, Object*, int outlet, double v) {
    char* p = put_outlet(outlet);
    *p++ = ' ';
    if (std::isnan(v)) [[unlikely]]
        p = static_cast<char*>(std::memcpy(p, "nan", 3)) + 3;
    else if (std::isinf(v)) [[unlikely]]
        p = v < 0 ? static_cast<char*>(std::memcpy(p, "-inf", 4)) + 4
                  : static_cast<char*>(std::memcpy(p, "inf", 3)) + 3;
    else
        p = std::to_chars(p, p + 32, v).ptr;
    *p++ = '\n';
    out::commit(p);
}

void print_int(void*, Object*, int outlet, std::int32_t v) {
    char* p = put_outlet(outlet);
    *p++ = ' ';
    p = std::to_chars(p, p + 16, v).ptr;
    *p++ = '\n';
    out::commit(p);
}

// An object's posts go to standard error after what it sent before them.
void console(void*, const char* line) {
    out::flush();
    std::fprintf(stderr, "%s\n", line);
}

int run(const std::string& name, const std::vector<std::string>& args, const host::SearchPath& path) {
    host::ClassDef* cls = load_or_report(name, path);
    if (!cls) return USAGE;
    std::string joined, error;
    for (const std::string& arg : args) joined += arg + ' ';
    std::vector<Atom> atoms;
    if (!host::parse_atoms(joined, atoms, error)) {
        out::error_line("vt: " + name + ": creation argument " + error);
        return USAGE;
    }
    host::set_console_sink(console, nullptr);
    Object* instance = host::create(*cls, atoms, {nullptr, print_float, print_int}, error);
    if (!instance) {
        out::error_line("vt: " + error);
        return USAGE;
    }
    const bool interactive = isatty(STDIN_FILENO);
    const bool to_terminal = isatty(STDOUT_FILENO);
    if (interactive) edit_begin(*cls);
    const std::string prompt = name + "> ";
    int status = OK;
    LineReader input(STDIN_FILENO);
    host::Message message;
    std::string edited;
    std::string_view line;
    for (long number = 1;; ++number) {
        LineReader::Result r;
        if (interactive) {
            // At a terminal the line editor reads, after the answers so far.
            if (!out::flush()) break;
            r = edit_line(prompt.c_str(), edited) ? LineReader::line : LineReader::end;
            line = edited;
        } else {
            // Whatever was answered goes out before vt waits for more input.
            if (!input.line_waiting() && !out::flush()) break;
            r = input.next(line);
        }
        if (r == LineReader::end) break;
        if (r == LineReader::error) {
            out::error_line(std::string("vt: read error: ") + std::strerror(input.error_number()));
            status = IO;
            break;
        }
        if (r == LineReader::too_long) {
            out::error_line("vt: line " + std::to_string(number) + ": longer than " +
                            std::to_string(LineReader::max_line) + " bytes, not read: \"" +
                            std::string(line) + "...\"");
            status = REFUSED;
        } else if (!host::parse_line(line, message, error) || !host::deliver(instance, message, error)) {
            out::error_line("vt: line " + std::to_string(number) + ": " + error);
            status = REFUSED;
        }
        if (to_terminal) out::flush();
        if (out::failed()) break;
    }
    if (interactive) {
        std::fputc('\n', stderr);
        edit_end();
    }
    host::destroy(instance);
    return out::finish(status);
}

}  // namespace

Command add_run(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "run",
        "create one instance of CLASS with ARG ... as creation arguments, then send it one message per line "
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
