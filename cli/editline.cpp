// Line editing through libedit's readline interface.
#include "editline.h"

#include <editline/readline.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vt::cli {
namespace {

std::vector<std::string> selectors;  // what Tab completes, in the order bound
std::string history_file;
constexpr int history_size = 500;

char* next_match(const char* text, int state) {
    static std::size_t k;
    if (state == 0) k = 0;
    const std::size_t n = std::strlen(text);
    while (k < selectors.size()) {
        const std::string& s = selectors[k++];
        if (s.compare(0, n, text) == 0) return strdup(s.c_str());
    }
    return nullptr;
}

// The selector is the first word; numbers after it are not completed.
char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;
    return start == 0 ? rl_completion_matches(text, next_match) : nullptr;
}

}  // namespace

void edit_begin(const host::ClassDef& cls) {
    std::string takes;
    bool numbers = false;
    for (const host::Handler& h : cls.handlers) {
        if (h.kind == host::Binding::int_ || h.kind == host::Binding::float_) {
            numbers = true;
            continue;
        }
        const std::string s = h.kind == host::Binding::bang ? "bang" : h.selector->name;
        if (h.kind == host::Binding::message && h.code == ASSIST) continue;
        selectors.push_back(s);
        takes += (takes.empty() ? "" : ", ") + s;
    }
    if (numbers) takes += (takes.empty() ? "" : ", ") + std::string("a number");
    std::fprintf(stderr, "%s takes %s; one message a line, Tab completes, Ctrl-D ends\n", cls.name.c_str(),
                 takes.c_str());
    rl_readline_name = "vt";
    rl_instream = stdin;
    rl_outstream = stderr;  // the prompt never mixes with the values on standard output
    rl_attempted_completion_function = complete;
    rl_completion_append_character = ' ';
    if (const char* home = std::getenv("HOME")) {
        history_file = std::string(home) + "/.vt_history";
        read_history(history_file.c_str());
    }
    stifle_history(history_size);
}

bool edit_line(const char* prompt, std::string& line) {
    char* text = readline(prompt);
    if (!text) return false;
    line = text;
    if (line.find_first_not_of(" \t") != std::string::npos) add_history(text);
    std::free(text);
    return true;
}

void edit_end() {
    if (history_file.empty()) return;
    write_history(history_file.c_str());
    history_truncate_file(history_file.c_str(), history_size);
}

}  // namespace vt::cli
