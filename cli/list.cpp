// vt list: the classes on the plug-in path, each loaded once to tell the
// broken plug-ins from the others; with -l by group, with a line each; with
// --json as data.
#include <cstdio>

#include "classdata/classdata.h"
#include "commands.h"
#include "host/number.h"
#include "output.h"

namespace vt::cli {
namespace {

struct Listed {
    std::string name, about;  // about: the title, or why the class is broken or has no facts
    bool broken = false;
    classdata::Facts facts;
};

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A class as JSON: its name, group, title, dimension, outlets, whether it has a
// tangent map and its exponent.
void print_json(const Listed& c, bool last) {
    const classdata::Facts& f = c.facts;
    if (c.broken) {
        out::print("  {\"name\": %s, \"broken\": %s}%s\n", quoted(c.name).c_str(), quoted(c.about).c_str(),
                   last ? "" : ",");
        return;
    }
    const std::size_t dimension = f.state.empty() ? f.outlets.size() : f.state.size();
    out::print("  {\"name\": %s, \"kind\": \"%s\", \"title\": %s, \"dimension\": %zu, \"outlets\": [",
               quoted(c.name).c_str(), classdata::kind_name(f.kind), quoted(f.title).c_str(), dimension);
    for (std::size_t k = 0; k < f.outlets.size(); ++k) {
        const classdata::OutletFact& o = f.outlets[k];
        out::print("%s{\"label\": %s, \"int\": %s", k ? ", " : "", quoted(o.label).c_str(),
                   o.is_int ? "true" : "false");
        if (o.ranged) out::print(", \"range\": [%s, %s]", host::number_text(o.lo).c_str(), host::number_text(o.hi).c_str());
        out::print("}");
    }
    out::print("], \"tangent\": %s", f.tangent ? "true" : "false");
    if (f.exponent.given) {
        out::print(", \"exponent\": {\"value\": %s, \"error\": %s, \"per\": \"%s\", \"source\": %s}",
                   host::number_text(f.exponent.value).c_str(), host::number_text(f.exponent.error).c_str(),
                   f.kind == classdata::Kind::map ? "step" : "unit of time", quoted(f.exponent.source).c_str());
    }
    out::print("}%s\n", last ? "" : ",");
}

}  // namespace

int list_command(Call& call) {
    Parser p(call, "[OPTION]...",
             "The classes on the plug-in path, one a line. Each is loaded once: a plug-in that cannot be "
             "loaded is listed as broken, with the reason, and the others work as ever.");
    bool long_form = false, json = false;
    p.group("Listing");
    p.option("-l,--long", flag(long_form),
             "by group (maps, flows, driven flows, sequences), with each class's one-line description");
    p.option("--json", flag(json),
             "a JSON array: each class's name, kind, title, dimension, outlets, tangent (whether it has a "
             "tangent map) and, where its class data gives one, its largest Lyapunov exponent");
    p.parse();
    if (long_form && json) fail(USAGE, "-l and --json do not go together");
    const host::SearchPath path = p.path();
    const std::vector<std::string> names = host::list_classes(path);
    if (names.empty()) {
        std::string dirs;
        for (const std::string& d : path) dirs += (dirs.empty() ? "" : ", ") + d;
        fail(REFUSED,
             "no plug-ins on the plug-in path; searched " + dirs + " (add one with --path DIR or VT_PATH)");
    }
    std::vector<Listed> classes;
    for (const std::string& name : names) {
        Listed c{name, "", false, {}};
        std::string error;
        if (!load_quietly(name, path, error)) {
            c.about = "broken: " + error;
            c.broken = true;
        } else if (long_form || json) {
            if (!classdata::read_facts(name, path, c.facts, error)) {
                c.about = "facts refused: " + error;
                c.broken = true;
            } else {
                c.about = c.facts.generic ? "(no facts)" : c.facts.title;
            }
        }
        classes.push_back(std::move(c));
    }
    if (json) {
        out::print("[\n");
        for (std::size_t k = 0; k < classes.size(); ++k) print_json(classes[k], k + 1 == classes.size());
        out::print("]\n");
        return OK;
    }
    std::size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    auto line = [&](const Listed& c) {
        if (c.about.empty())
            out::print("%s\n", c.name.c_str());
        else
            out::print("%-*s  %s\n", static_cast<int>(width), c.name.c_str(), c.about.c_str());
    };
    if (!long_form) {
        for (const Listed& c : classes) {
            line(c);
            if (out::failed()) break;
        }
        return OK;
    }
    // A heading a group, in this order, then the broken ones.
    bool first = true;
    for (classdata::Kind kind :
         {classdata::Kind::map, classdata::Kind::flow, classdata::Kind::driven, classdata::Kind::sequence}) {
        bool any = false;
        for (const Listed& c : classes) {
            if (c.broken || c.facts.kind != kind) continue;
            if (!any) out::print("%s%s\n", first ? "" : "\n", classdata::kind_group(kind));
            any = true;
            first = false;
            line(c);
        }
    }
    bool any = false;
    for (const Listed& c : classes) {
        if (!c.broken) continue;
        if (!any) out::print("%sbroken\n", first ? "" : "\n");
        any = true;
        first = false;
        line(c);
    }
    return OK;
}

}  // namespace vt::cli
