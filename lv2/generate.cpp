// vt-lv2-gen BUNDLE TABLE PLUGIN_DIR MINOR MICRO CLASS...: writes, from each
// class and its facts (beside its plug-in), the bundle's Turtle files,
// BUNDLE/manifest.ttl and BUNDLE/<class>.ttl (the plug-in, its ports and its
// presets), and the plug-in's table, the source file TABLE. The ports are
// those of layout.h; MINOR and MICRO are the plug-ins' version. Classes whose
// bang does not step are left out.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classdata/classdata.h"
#include "classdata/written.h"
#include "host/number.h"
#include "layout.h"
#include "state.h"

namespace {

using namespace vt;
using classdata::float_literal;
using classdata::write_if_changed;
using lv2::Kind;
using lv2::Layout;

// A number as Turtle reads it: the shortest text of the float a control carries.
std::string ttl_float(double v) { return host::float_text(static_cast<float>(v)); }

// Quotes, backslashes and newlines are escaped, since a Turtle string in single double quotes may
// hold none of them bare; a preset's saved state can thus stand on one line of the file. Other
// bytes, UTF-8 among them, pass as they are.
std::string literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// A name in an IRI: what is not unreserved is %-escaped.
std::string iri_part(const std::string& s) {
    std::string out;
    // Unsigned, because std::isalnum is undefined for a negative char, and because a sign-extended
    // byte would print as more than two hex digits. A space becomes %20, and the two bytes of an
    // accented UTF-8 letter become two escapes.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            // The percent sign, two digits and the NUL fill the four bytes exactly.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The plug-in's file and the manifest must name a preset by the same URI, so both build it here.
// Two presets of one class need different names, or they would share a URI.
std::string preset_uri(const Layout& l, const lv2::Preset& p) { return l.uri + ":preset:" + iri_part(p.name); }

// Heads each plug-in's file; manifest() writes a shorter list of its own. A prefix newly used in
// port_text() or plugin_file() has to be declared here, or the file no longer parses.
const char* const prefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// Ends in " ;\n" like the other statements of a port, which port_text() relies on when it cuts the
// last one.
std::string scale_point(const char* label, int value) {
    return std::string("        lv2:scalePoint [ rdfs:label \"") + label + "\" ; rdf:value " + std::to_string(value) +
           " ] ;\n";
}

// Writes the port as a blank node. The index is the port's place in l.ports, and table() lists the
// ports in that same order, so the number a host connects by is also the row in the plug-in's
// table.
std::string port_text(const lv2::Port& p, int index) {
    std::ostringstream o;
    const bool output = p.kind == Kind::output;
    // An input's type comes in two pieces, the second chosen by is_cv(); an output has its whole
    // type in the first piece and adds nothing in the second.
    o << "[\n        a " << (output ? "lv2:OutputPort , lv2:AudioPort" : "lv2:InputPort , ")
      << (output ? "" : lv2::is_cv(p.kind) ? "lv2:CVPort" : "lv2:ControlPort") << " ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << literal(p.symbol) << " ;\n"
      << "        lv2:name " << literal(p.name) << " ;\n";
    if (!p.comment.empty()) o << "        rdfs:comment " << literal(p.comment) << " ;\n";
    // The range belongs to inputs, the CV ones included; an output states none.
    if (!output)
        o << "        lv2:default " << ttl_float(p.value) << " ;\n"
          << "        lv2:minimum " << ttl_float(p.lo) << " ;\n"
          << "        lv2:maximum " << ttl_float(p.hi) << " ;\n";
    // Collected first because they go into one statement with commas between them, and a port
    // without properties must leave the statement out altogether.
    std::vector<std::string> props;
    if (p.integer) props.push_back("lv2:integer");
    if (p.logarithmic) props.push_back("pprops:logarithmic");
    // These two take a fixed set of whole values, which the scale points below name: 0 and 1 for
    // the range, 0 to 2 for the interpolation.
    if (p.kind == Kind::range || p.kind == Kind::interp) props.push_back("lv2:enumeration");
    if (p.kind == Kind::reset) props.insert(props.end(), {"lv2:toggled", "pprops:trigger"});
    // Lets a host leave the CV input unconnected.
    if (lv2::is_cv(p.kind)) props.push_back("lv2:connectionOptional");
    if (p.kind == Kind::range) o << scale_point("audio", 0) << scale_point("modulation", 1);
    if (p.kind == Kind::interp) o << scale_point("none", 0) << scale_point("linear", 1) << scale_point("cubic", 2);
    if (p.kind == Kind::freq || p.kind == Kind::rate || p.kind == Kind::freq_cv) o << "        units:unit units:hz ;\n";
    if (!props.empty()) {
        o << "        lv2:portProperty ";
        for (std::size_t k = 0; k < props.size(); ++k) o << (k ? " , " : "") << props[k];
        o << " ;\n";
    }
    // Each statement above ends in the same three characters, and the name is written for every
    // port, so there is always an ending to cut: the closing bracket follows the last statement
    // without a semicolon.
    std::string s = o.str();
    s.erase(s.size() - 3);  // the last " ;\n"
    return s + "\n    ]";
}

// Describes one class completely: the plug-in with its ports, then each preset as a subject of its
// own. minor and micro are pasted in as given, without quotes, so they must be plain whole
// numbers.
std::string plugin_file(const Layout& l, const std::string& minor, const std::string& micro) {
    std::ostringstream o;
    o << "# " << l.cls << " as an LV2 plug-in, written by vt-lv2-gen from vt's class data.\n" << prefixes;
    o << "<" << l.uri << ">\n"
      << "    a lv2:Plugin , lv2:OscillatorPlugin ;\n"
      << "    doap:name " << literal(l.cls + ": " + l.title) << " ;\n"
      << "    doap:license <http://opensource.org/licenses/BSD-3-Clause> ;\n"
      << "    rdfs:comment " << literal(l.about) << " ;\n"
      << "    lv2:minorVersion " << minor << " ;\n"
      << "    lv2:microVersion " << micro << " ;\n"
      << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , log:log , work:schedule ;\n"
      << "    lv2:extensionData state:interface , work:interface ;\n"
      << "    lv2:port ";
    // All ports are objects of a single lv2:port statement, parted by commas; k is both the
    // separator's test and the port's index.
    for (std::size_t k = 0; k < l.ports.size(); ++k)
        o << (k ? " , " : "") << port_text(l.ports[k], static_cast<int>(k));
    o << " .\n";
    for (const lv2::Preset& p : l.presets) {
        // Only the class and the messages are filled in. The preset's parameter values travel as
        // port values below, where a host sets the controls itself.
        lv2::Saved s;
        s.cls = l.cls;
        s.messages = p.messages;
        o << "\n<" << preset_uri(l, p) << ">\n"
          << "    a pset:Preset ;\n"
          << "    lv2:appliesTo <" << l.uri << "> ;\n"
          << "    rdfs:label " << literal(p.name + ": " + p.about) << " ;\n";
        // Without parameters the list would be empty, and a Turtle predicate needs at least one
        // object.
        if (!l.params.empty()) {
            o << "    lv2:port ";
            // p.values runs parallel to l.params: value k belongs to parameter k, so it needs an
            // entry for each.
            for (std::size_t k = 0; k < l.params.size(); ++k)
                o << (k ? " , " : "") << "[ lv2:symbol " << literal(l.params[k].symbol) << " ; pset:value "
                  << ttl_float(p.values[k]) << " ]";
            o << " ;\n";
        }
        // The property is the one the vocabulary below declares; the three places that spell it,
        // here, there and in the code that restores a state, have to agree.
        o << "    state:state [ <urn:vt:state> " << literal(lv2::state_text(s)) << " ] .\n";
    }
    return o.str();
}

// Hosts read the manifest first to learn what a bundle offers, and follow rdfs:seeAlso for the
// rest, so it holds only types and links. Presets are listed too, since a host looks for them by
// lv2:appliesTo.
std::string manifest(const std::vector<Layout>& layouts) {
    std::ostringstream o;
    o << "# The vt bundle: one plug-in per class whose bang steps, written by vt-lv2-gen.\n"
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    for (const Layout& l : layouts) {
        // Each class shares the one binary, which tells the plug-ins apart by URI. The file named
        // here must be the one main() writes, the class name and .ttl.
        o << "\n<" << l.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <vt.so> ;\n    rdfs:seeAlso <" << l.cls
          << ".ttl> .\n";
        for (const lv2::Preset& p : l.presets)
            o << "<" << preset_uri(l, p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << l.uri
              << "> ;\n    rdfs:seeAlso <" << l.cls << ".ttl> .\n";
    }
    return o.str();
}

// The property a plug-in saves its state under (state.h), for the tools that
// check the data.
const char* const vocabulary =
    "# The property vt's plug-ins save their state under, written by vt-lv2-gen.\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
    "<urn:vt:state>\n"
    "    a rdf:Property , owl:DatatypeProperty ;\n"
    "    rdfs:label \"vt state\" ;\n"
    "    rdfs:comment \"A plug-in's messages, parameters and orbit, as text: \\\"vt.lv2 state 1\\\" and one line each\" ;\n"
    "    rdfs:range xsd:string .\n";

// The enumerator's value is the index, so the names must stand in the order of Kind's declaration;
// a kind added there needs its name at the same place here, or the table gets wrong kinds.
const char* kind_name(Kind k) {
    static const char* const names[] = {"freq",  "rate",   "range",   "interp",   "reset",    "param",
                                        "scale", "offset", "freq_cv", "reset_cv", "param_cv", "output"};
    return names[static_cast<int>(k)];
}

// Writes C++ source: for each class its arrays, then one row that points to them. The arrays are
// numbered by the class's place, as a name such as vt-henon is no C++ identifier.
std::string table(const std::vector<Layout>& layouts) {
    std::ostringstream o;
    o << "// Written by vt-lv2-gen from the class data: the plug-ins of the bundle.\n"
      << "#include \"lv2/table.h\"\n\nnamespace vt::lv2 {\nnamespace {\n\n";
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const Layout& l = layouts[i];
        o << "// " << l.cls << "\nconst TablePort ports_" << i << "[] = {\n";
        // Symbols, selectors and orbit names go between quotes unescaped here, unlike in the
        // Turtle files, so they may hold no quote or backslash.
        for (const lv2::Port& p : l.ports)
            o << "    {\"" << p.symbol << "\", Kind::" << kind_name(p.kind) << ", " << p.index << ", " << float_literal(p.lo) << ", "
              << float_literal(p.hi) << ", " << float_literal(p.value) << ", " << (p.integer ? "true" : "false")
              << "},\n";
        o << "};\n";
        // C++ has no empty arrays: a class without parameters gets none, and its row below says
        // nullptr and 0.
        if (!l.params.empty()) {
            o << "const TableParam params_" << i << "[] = {\n";
            for (const lv2::Param& p : l.params)
                o << "    {\"" << p.selector << "\", " << float_literal(p.value) << "},\n";
            o << "};\n";
        }
        // Left out when empty for the same reason; the row carries this pointer without a length.
        if (!l.orbit.empty()) {
            o << "const char* const orbit_" << i << "[] = {";
            for (const std::string& s : l.orbit) o << "\"" << s << "\", ";
            o << "};\n";
        }
    }
    o << "\n}  // namespace\n\nconst TablePlugin table[] = {\n";
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const Layout& l = layouts[i];
        const std::string n = std::to_string(i);
        // The fields are positional, so their order must follow the members of TablePlugin in
        // lv2/table.h. The conditions for nullptr must match those that left the arrays out above,
        // or the source would name an array that does not exist.
        o << "    {\"" << l.uri << "\", \"" << l.cls << "\", " << l.outlets.size() << ", "
          << (l.reset ? "true" : "false") << ", ports_" << n << ", " << l.ports.size() << ", "
          << (l.params.empty() ? "nullptr" : "params_" + n) << ", " << l.params.size() << ", "
          << (l.orbit.empty() ? "nullptr" : "orbit_" + n) << "},\n";
    }
    o << "};\nconst int table_size = " << layouts.size() << ";\n\n}  // namespace vt::lv2\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    // The program's name, five fixed arguments and at least one class make seven. Wrong usage
    // exits with 2, a failure in the work with 1.
    if (argc < 7) {
        std::fprintf(stderr, "usage: vt-lv2-gen BUNDLE TABLE PLUGIN_DIR MINOR MICRO CLASS...\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1], table_file = argv[2];
    const host::SearchPath path{argv[3]};
    std::vector<Layout> layouts;
    std::vector<std::filesystem::path> written;
    for (int k = 6; k < argc; ++k) {
        classdata::Facts f;
        Layout l;
        std::string error;
        host::ClassDef* cls = nullptr;
        // The class is loaded only once its facts are read; either step leaves its reason in
        // error, so one message serves both, and cls is not null from here on.
        if (!classdata::read_facts(argv[k], path, f, error) || !(cls = host::load_class(argv[k], path, error))) {
            std::fprintf(stderr, "vt-lv2-gen: %s\n", error.c_str());
            return 1;
        }
        // Skipped before its name enters written or layouts, so the class appears in neither
        // manifest nor table, and a Turtle file left from an earlier run is removed at the end.
        if (f.still) continue;  // nothing to play
        if (!lv2::layout_of(*cls, f, l, error)) {
            std::fprintf(stderr, "vt-lv2-gen: %s\n", error.c_str());
            return 1;
        }
        // Built as bundle / name, the form in which the directory iterator below yields its
        // entries; the sweep compares whole paths, and one built otherwise would not match.
        written.push_back(bundle / (l.cls + ".ttl"));
        if (!write_if_changed(written.back(), plugin_file(l, argv[4], argv[5]))) {
            std::fprintf(stderr, "vt-lv2-gen: cannot write %s\n", written.back().c_str());
            return 1;
        }
        // Moved only after the last use of l; the manifest and the table are written from these
        // once all classes are done.
        layouts.push_back(std::move(l));
    }
    // Entered in written like the classes' files, or the sweep below would delete it.
    written.push_back(bundle / "vt.ttl");
    if (!write_if_changed(written.back(), vocabulary)) {
        std::fprintf(stderr, "vt-lv2-gen: cannot write %s\n", written.back().c_str());
        return 1;
    }
    // Comes after the classes' files, so that it names only files already written. A failure in
    // any class returns earlier, which leaves the previous manifest and table in place and removes
    // nothing.
    written.push_back(bundle / "manifest.ttl");
    if (!write_if_changed(written.back(), manifest(layouts)) || !write_if_changed(table_file, table(layouts))) {
        std::fprintf(stderr, "vt-lv2-gen: cannot write into %s or %s\n", bundle.c_str(), table_file.c_str());
        return 1;
    }
    // The Turtle files of classes that are gone.
    for (const auto& e : std::filesystem::directory_iterator(bundle))
        if (e.path().extension() == ".ttl" && std::find(written.begin(), written.end(), e.path()) == written.end())
            std::filesystem::remove(e.path());
    return 0;
}
