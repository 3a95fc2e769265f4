// vt orbit: one instance's orbit as a csv or tsv table on standard output.
#include "commands.h"
#include "explore/orbit.h"
#include "explore/section.h"
#include "output.h"

namespace vt::cli {

// Settles what the options mean together, loads the class, then runs a single instance through
// write_section() or write_table(). The chunk callback answers false once output has failed, so a
// long run need not go on for nobody. fail() does not return, so each step can rely on the checks
// before it.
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
    p.group("Section");
    std::string section, direction = "up";
    // 0 stands for "not given": the option itself takes nothing below 1.
    long long steps = 0;
    p.option("--section", text(section, "'OUTLET = VALUE'"),
             "the crossings of a plane instead, e.g. 'z = 27': -n of them, each placed within its step, "
             "with its step (n + t) after the transient");
    p.option("--direction", choice(direction, {"up", "down", "both"}),
             "--section: the crossings going up (default), down or both ways");
    p.option("--steps", count(steps, 1, limits::bangs),
             "--section: the most bangs after the transient in which to look (default 1000 per crossing)");
    p.parse();
    const bool sectioned = p.given("--section");
    // given() is asked because direction holds "up" whether or not the option was used.
    if (!sectioned && (p.given("--direction") || p.given("--steps")))
        fail(USAGE, "--direction and --steps go with --section");
    if (sectioned && p.given("--every")) fail(USAGE, "--every does not go with --section");

    Prepared prep = prepare(inst, p.path());
    if (!prep.cls->bang) fail(USAGE, inst.name + " takes no bang: it has no orbit");
    std::string error;
    auto instance = explore::Instance::make(*prep.cls, prep.setup, error);
    if (!instance) fail(USAGE, error);
    task.separator = format == "tsv" ? '\t' : ',';
    if (sectioned) {
        explore::Plane plane;
        // The plane is read only now because its outlet is looked up among those the instance
        // really has.
        if (!explore::read_plane(prep.facts, instance->outlets(), section, plane, error)) fail(USAGE, error);
        explore::read_direction(direction, plane.direction);
        // The default is 1000 steps a crossing: -n 50 looks through 50000. The division comes
        // first so that the product cannot pass limits::bangs, and -n 0 counts as 1, which keeps
        // steps above zero.
        if (!steps) steps = task.bangs > limits::bangs / 1000 ? limits::bangs : std::max(1LL, task.bangs) * 1000;
        long long found = 0, ran = 0;
        // Has to come before the first write, or a reader already gone would still raise SIGPIPE
        // or a message.
        out::quiet_on_closed_pipe();
        const bool whole = explore::write_section(*instance, prep.facts, task, plane, steps, found, ran,
                                                  [](std::string_view chunk) {
                                                      out::write(chunk);
                                                      return !out::failed();
                                                  });
        // OK does not hide a write error: the output buffer remembers it and settle() turns it
        // into IO. A closed pipe leaves the status alone.
        if (!whole || found == task.bangs) return OK;
        const std::string where = explore::plane_text(prep.facts, plane);
        // Tested before found == 0, since an orbit can blow up without a single crossing. Stopping
        // short of the step budget is what tells the two apart.
        if (ran < steps)
            say("the orbit blows up (NaN or infinite) at step " + std::to_string(ran) + " after the transient, after " +
                std::to_string(found) + (found == 1 ? " crossing of " : " crossings of ") + where);
        else if (found == 0)
            say("the orbit does not cross " + where + " in " + std::to_string(steps) + " steps");
        else
            say(std::to_string(found) + " of " + std::to_string(task.bangs) + " crossings of " + where + " in " +
                std::to_string(steps) + " steps");
        return OK;
    }
    out::quiet_on_closed_pipe();
    explore::write_table(*instance, prep.facts, task, [](std::string_view chunk) {
        out::write(chunk);
        return !out::failed();
    });
    return OK;
}

}  // namespace vt::cli
