// vt orbit: one instance's orbit as a csv or tsv table on standard output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "explore/orbit.h"

namespace vt::cli {
namespace {

struct Options {
    InstanceOptions instance;
    std::string format = "csv";
    explore::TableTask table;
};

int orbit(const Options& o, const host::SearchPath& path) {
    if (o.table.bangs < 0 || o.table.transient < 0 || o.table.every < 1) {
        std::fprintf(stderr, "vt: orbit: -n and --transient need counts of 0 or more, --every 1 or more\n");
        return USAGE;
    }
    classdata::Facts facts;
    explore::Setup setup;
    std::string error;
    host::ClassDef* cls = explore::prepare(o.instance.name, o.instance.args, o.instance.preset,
                                           o.instance.messages, path, facts, setup, error);
    if (cls && !cls->bang) {
        error = o.instance.name + " takes no bang: it has no orbit";
        cls = nullptr;
    }
    auto inst = cls ? explore::Instance::make(*cls, setup.args, setup.messages, error) : nullptr;
    if (!inst) {
        std::fprintf(stderr, "vt: %s\n", error.c_str());
        return USAGE;
    }
    explore::TableTask task = o.table;
    task.separator = o.format == "tsv" ? '\t' : ',';
    // A reader that goes away ends the table quietly; any other write error is reported.
    std::signal(SIGPIPE, SIG_IGN);
    int write_errno = 0;
    const bool whole = explore::write_table(*inst, facts, task, [&](std::string_view chunk) {
        if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size()) return true;
        write_errno = errno;
        return false;
    });
    if (whole && std::fflush(stdout) != 0) write_errno = errno;
    if (!whole || write_errno) {
        if (write_errno == EPIPE) return OK;
        std::fprintf(stderr, "vt: write error: %s\n", std::strerror(write_errno ? write_errno : EIO));
        return IO;
    }
    return OK;
}

}  // namespace

Command add_orbit(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "orbit",
        "print the orbit of one instance of CLASS as a table: a header of outlet names, then one row per "
        "bang with the values each outlet sent, outlet 0 first, as vt run prints them");
    auto o = std::make_shared<Options>();
    add_instance_options(cmd, o->instance, "vt-lorenz");
    cmd->add_option("-n", o->table.bangs, "bangs after the transient (default 1000)")->type_name("N");
    cmd->add_option("--transient", o->table.transient, "bangs sent first and not printed (default 0)")
        ->type_name("K");
    cmd->add_option("--every", o->table.every, "print every K-th bang only (default 1)")->type_name("K");
    cmd->add_option("--format", o->format, "csv (default) or tsv")->check(CLI::IsMember({"csv", "tsv"}));
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) { return orbit(*o, path); }};
}

}  // namespace vt::cli
