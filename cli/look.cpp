#include "look.h"

#include "output.h"

namespace vt::cli {

bool Look::given(const Parser& p) const {
    for (const char* o : {"--colours", "--tone", "--gamma", "--no-legend", "--supersample"})
        if (p.given(o)) return true;
    return false;
}

void add_look_options(Parser& p, Look& look) {
    p.option("--colours",
             Value{"NAME|list", 1, false,
                   [&look](std::span<const std::string> w, Refusal& r) {
                       if (w[0] == "list") {
                           for (const explore::NamedMap& m : explore::colour_maps())
                               out::print("%-9s %s\n", m.name, m.about);
                           throw Stop{OK, {}, {}};
                       }
                       explore::ColourMap map(explore::ColourMap::light_on_dark);
                       std::string error;
                       if (!explore::colour_map(w[0], explore::Style::dark, map, error)) {
                           r.wrong = error;
                           return false;
                       }
                       look.colours = w[0];
                       return true;
                   }},
             "the colour map of the counts (default night on dark, paper on white; 'list' names them)");
    p.option("--tone", choice(look.tone, explore::tone_names()),
             "how counts become colours: log(count) / log(most) (default), linear, sqrt, or eq "
             "(histogram equalisation, the default of a sweep)");
    p.option("--gamma", real(look.gamma, {}, "G"),
             "raise the toned values to 1/G: above 1 lifts the faint parts (default 1; above 0 to 10)");
    p.option("--no-legend", flag(look.no_legend), "no colour bar beside the plot");
    p.option("--supersample", count(look.supersample, 1, 4, "K"),
             "count K x K bins a pixel and average their colours in linear light (1 to 4, default 1)");
}

void apply_look(const Parser& p, const Look& look, explore::PlotTask& task) {
    if (!(look.gamma > 0 && look.gamma <= 10)) fail(USAGE, "--gamma takes a number above 0, up to 10");
    task.colours = look.colours;
    task.gamma = look.gamma;
    task.legend = !look.no_legend;
    task.supersample = look.supersample;
    if (p.given("--tone")) {
        std::string error;
        if (!explore::tone_named(look.tone, task.tone, error)) fail(USAGE, error);
        task.tone_given = true;
    }
}

void add_range_option(Parser& p, std::vector<double>& range, std::string help) {
    p.option(
        "--range",
        words("X0 X1 Y0 Y1", 4,
              [&range](std::span<const std::string> w, Refusal& r) {
                  std::vector<double> v(4);
                  if (!Range{}.read(w[0], w[1], v[0], v[1], r) || !Range{}.read(w[2], w[3], v[2], v[3], r)) {
                      r.needs = "four finite numbers X0 X1 Y0 Y1 with X0 < X1 and Y0 < Y1, each span finite";
                      return false;
                  }
                  range = v;
                  return true;
              }),
        std::move(help));
}

}  // namespace vt::cli
