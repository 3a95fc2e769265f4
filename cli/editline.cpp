// Line editing through libedit's readline interface. The library is opened
// only when vt run reads from a terminal, so that it costs nothing to start
// a vt that reads a pipe or a file.
#include "editline.h"

#include <dlfcn.h>
#include <editline/readline.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vt::cli {
namespace {

// What vt uses of libedit, looked up when it is opened.
struct Edit {
    decltype(&::readline) readline = nullptr;
    decltype(&::add_history) add_history = nullptr;
    decltype(&::read_history) read_history = nullptr;
    decltype(&::write_history) write_history = nullptr;
    decltype(&::history_truncate_file) history_truncate_file = nullptr;
    decltype(&::stifle_history) stifle_history = nullptr;
    decltype(&::rl_completion_matches) rl_completion_matches = nullptr;
    const char** rl_readline_name = nullptr;
    FILE** rl_instream = nullptr;
    FILE** rl_outstream = nullptr;
    rl_completion_func_t** rl_attempted_completion_function = nullptr;
    int* rl_attempted_completion_over = nullptr;
    int* rl_completion_append_character = nullptr;
};

Edit edit;
bool editing = false;                // libedit is open and set up
std::vector<std::string> selectors;  // what Tab completes, in the order bound
std::string history_file;
constexpr int history_size = 500;

template <class T>
bool find(void* library, const char* name, T& out) {
    out = reinterpret_cast<T>(dlsym(library, name));
    return out != nullptr;
}

bool open_libedit() {
    void* library = nullptr;
    for (const char* soname : {"libedit.so.2", "libedit.so"})
        if ((library = dlopen(soname, RTLD_NOW | RTLD_LOCAL))) break;
    if (!library) return false;
    Edit e;
    const bool all =
        find(library, "readline", e.readline) && find(library, "add_history", e.add_history) &&
        find(library, "read_history", e.read_history) && find(library, "write_history", e.write_history) &&
        find(library, "history_truncate_file", e.history_truncate_file) &&
        find(library, "stifle_history", e.stifle_history) &&
        find(library, "rl_completion_matches", e.rl_completion_matches) &&
        find(library, "rl_readline_name", e.rl_readline_name) &&
        find(library, "rl_instream", e.rl_instream) && find(library, "rl_outstream", e.rl_outstream) &&
        find(library, "rl_attempted_completion_function", e.rl_attempted_completion_function) &&
        find(library, "rl_attempted_completion_over", e.rl_attempted_completion_over) &&
        find(library, "rl_completion_append_character", e.rl_completion_append_character);
    if (!all) {
        dlclose(library);
        return false;
    }
    edit = e;
    return true;
}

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
    *edit.rl_attempted_completion_over = 1;
    return start == 0 ? edit.rl_completion_matches(text, next_match) : nullptr;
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
        if (h.kind == host::Binding::message && h.code == ASSIST) continue;
        const std::string s = h.kind == host::Binding::bang ? "bang" : h.selector->name;
        selectors.push_back(s);
        takes += (takes.empty() ? "" : ", ") + s;
    }
    if (numbers) takes += (takes.empty() ? "" : ", ") + std::string("a number");
    editing = open_libedit();
    std::fprintf(stderr, "%s takes %s; one message a line, %sCtrl-D ends\n", cls.name.c_str(), takes.c_str(),
                 editing ? "Tab completes, " : "");
    if (!editing) return;
    *edit.rl_readline_name = "vt";
    *edit.rl_instream = stdin;
    *edit.rl_outstream = stderr;  // the prompt never mixes with the values on standard output
    *edit.rl_attempted_completion_function = complete;
    *edit.rl_completion_append_character = ' ';
    if (const char* home = std::getenv("HOME")) {
        history_file = std::string(home) + "/.vt_history";
        edit.read_history(history_file.c_str());
    }
    edit.stifle_history(history_size);
}

bool edit_line(const char* prompt, std::string& line) {
    if (!editing) {  // no libedit: a plain prompt
        // Read with stdio: <iostream> would initialise the standard streams at
        // every start of vt, for a fallback that is rarely taken.
        std::fputs(prompt, stderr);
        char* text = nullptr;
        std::size_t size = 0;
        const ssize_t n = ::getline(&text, &size, stdin);
        if (n >= 0) line.assign(text, static_cast<std::size_t>(n) - (n > 0 && text[n - 1] == '\n'));
        std::free(text);
        return n >= 0;
    }
    char* text = edit.readline(prompt);
    if (!text) return false;
    line = text;
    if (line.find_first_not_of(" \t") != std::string::npos) edit.add_history(text);
    std::free(text);
    return true;
}

void edit_end() {
    if (!editing || history_file.empty()) return;
    edit.write_history(history_file.c_str());
    edit.history_truncate_file(history_file.c_str(), history_size);
}

}  // namespace vt::cli
