// vt orbit: one instance's orbit as a csv or tsv table on standard output.
#include "commands.h"
#include "explore/orbit.h"
#include "output.h"

namespace vt::cli {

int orbit_command(Call& call) {
    Parser p(call, "[OPTION]... CLASS [ARG]...",
             "Print the orbit of one instance of CLASS as a table: a header of outlet names, then one row "
             "per bang with the values each outlet sent, outlet 0 first, as vt run prints them (an outlet "
             "that sent nothing has an empty cell). A reader that goes away ends it quietly.");
    InstanceOptions inst;
    add_instance_options(p, inst, "vt-lorenz");
    explore::TableTask task;
    std::string format = "csv";
    p.group("Table");
    p.option("-n", count(task.bangs, 0, limits::bangs), "bangs after the transient (default 1000)");
    p.option("--transient", count(task.transient, 0, limits::bangs),
             "bangs sent first and not printed (default 0)");
    p.option("--every", count(task.every, 1, limits::bangs), "print bang 0, N, 2N, ... only (default 1)");
    p.option("--format", choice(format, {"csv", "tsv"}), "the table's format (default csv)");
    p.parse();

    Prepared prep = prepare(inst, p.path());
    // The table has one row per bang, so a class without a bang method is refused here, before an
    // instance is made.
    if (!prep.cls->bang) fail(USAGE, inst.name + " takes no bang: it has no orbit");
    std::string error;
    auto instance = explore::Instance::make(*prep.cls, prep.setup, error);
    if (!instance) fail(USAGE, error);
    // choice() lets only csv and tsv through, so whatever is not tsv gets the comma.
    task.separator = format == "tsv" ? '\t' : ',';
    // Has to come before the first write: with the default action, SIGPIPE would kill the process
    // once a reader such as head closes the pipe.
    out::quiet_on_closed_pipe();
    // The result tells write_table() whether to go on: false after a failed write or a closed
    // pipe, so that a long orbit need not be computed for nobody.
    explore::write_table(*instance, prep.facts, task, [](std::string_view chunk) {
        out::write(chunk);
        return !out::failed();
    });
    // OK even after a write error, since settle() turns the failed flag into IO.
    return OK;
}

}  // namespace vt::cli
