// The commands of vt, each a function from its words to an exit status
// (cli/kit.h). run, info, list, check and orbit are in the vt program; the
// commands that draw or sound (plot, lyapunov, merge, search, render, movie) are
// programs of their own, so that vt starts without cairo and libsndfile.
#pragma once

#include "kit.h"

namespace vt::cli {

int run_command(Call& call);
int info_command(Call& call);
int list_command(Call& call);
int check_command(Call& call);
int orbit_command(Call& call);
int render_command(Call& call);
int plot_command(Call& call);
int lyapunov_command(Call& call);
int merge_command(Call& call);
int search_command(Call& call);
int movie_command(Call& call);

// The table of vt --help, in its order. main: nullptr where the command is
// a program of its own (libexec/vt/NAME).
inline constexpr Entry summaries[] = {
    {"run", "create one instance and drive it from standard input", nullptr},
    {"info", "what a class is: description, equations, arguments, messages", nullptr},
    {"list", "the classes on the plug-in path (-l: with their descriptions)", nullptr},
    {"check", "validate plug-ins, each in a child process", nullptr},
    {"render", "the outlets at audio rate into a sound file (WAV, FLAC, Ogg)", nullptr},
    {"orbit", "the orbit as a csv or tsv table", nullptr},
    {"plot", "a picture of the orbit: density, series or sweep (PNG, SVG, PDF)", nullptr},
    {"lyapunov", "the largest Lyapunov exponent, over a parameter or a plane", nullptr},
    {"merge", "the shards of a plane joined into its picture", nullptr},
    {"search", "random settings classified from their orbits", nullptr},
    {"movie", "density pictures as parameters move, with the sound (MP4, WebM, GIF)", nullptr},
};

}  // namespace vt::cli
