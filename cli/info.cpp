// vt info: what a class binds, its outlets and its help texts.
#include <cstdio>

#include "command.h"
#include "output.h"

namespace vt::cli {
namespace {

// A help text in double quotes, bytes outside printable ASCII as \xNN.
std::string quote(const std::string& s) { return '"' + out::escaped(s, true) + '"'; }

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

int info(const std::string& name, const host::SearchPath& path) {
    host::ClassDef* cls = load_or_report(name, path);
    if (!cls) return USAGE;
    out::print("class     %s\n", cls->name.c_str());
    out::print("file      %s\n", cls->file.c_str());
    for (const std::string& p : cls->load_posts) out::print("banner    %s\n", quote(p).c_str());
    std::string codes;
    for (Code c : cls->creation_codes) codes += (codes.empty() ? "" : ", ") + std::string(code_name(c));
    out::print("creation  %s\n", codes.empty() ? "no arguments" : codes.c_str());
    out::print("messages, in the order bound:\n");
    for (const host::Handler& h : cls->handlers) {
        switch (h.kind) {
        case host::Binding::bang: out::print("  bang\n"); break;
        case host::Binding::int_: out::print("  (int)\n"); break;
        case host::Binding::float_: out::print("  (float)\n"); break;
        case host::Binding::message:
            out::print("  %-9s %d  %s\n", h.selector->name.c_str(), h.code, code_name(h.code));
            break;
        }
    }
    std::string error;
    Object* o = host::create(*cls, {}, error);
    if (!o) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return out::finish(USAGE);
    }
    const int n = host::outlet_count(o);
    out::print("outlets   %d:", n);
    for (int k = 0; k < n; ++k) out::print(" %s", host::outlet_is_int(o, k) ? "int" : "float");
    out::print("\nhelp texts:\n");
    std::string text;
    if (host::assist(o, ASSIST_INLET, 0, text)) out::print("  inlet     %s\n", quote(text).c_str());
    for (int k = 0; k < n; ++k)
        if (host::assist(o, ASSIST_OUTLET, k, text)) out::print("  outlet %d  %s\n", k, quote(text).c_str());
    host::destroy(o);
    return out::finish(OK);
}

}  // namespace

Command add_info(CLI::App& app) {
    auto* cmd = app.add_subcommand("info", "show a class's banner, messages, outlets and help texts");
    auto name = std::make_shared<std::string>();
    cmd->add_option("CLASS", *name, "the class")->required();
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) { return info(*name, path); }};
}

Command add_list(CLI::App& app) {
    auto* cmd = app.add_subcommand("list", "list the classes on the plug-in path");
    cmd->fallthrough();
    return {cmd, [](const host::SearchPath& path) {
                for (const std::string& name : host::list_classes(path)) out::print("%s\n", name.c_str());
                return out::finish(OK);
            }};
}

}  // namespace vt::cli
