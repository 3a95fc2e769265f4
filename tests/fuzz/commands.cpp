#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "audio/soundfile.h"
#include "commands.h"
#include "targets.h"

namespace vt::fuzz::commands {
namespace {

namespace fs = std::filesystem;

std::string scratch;  // the directory every file goes to

// Aborts instead of returning an error, so a broken rule ends the process as a crash does.
[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "vt fuzz commands: %s\n", what.c_str());
    std::abort();
}

// FNV-1a over the bytes. It depends on nothing but the word, so a saved input makes the same
// choices each time it is run.
std::uint64_t hash(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

std::string at(const std::string& name) { return scratch + "/" + name; }

// A directory reads as a fixed text, which lets shards.d stand in kept beside the files. A file
// that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
    std::error_code e;
    if (fs::is_directory(path, e)) return "a directory";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Command {
    const char* name;
    cli::Main main;
    std::vector<std::string> first;  // small defaults, before the input's words
};
// One thread everywhere: every thread of this build writes the same coverage
// counters, and threads on two cores fight over their cache lines, which
// made the same input cost from 1 s to 25 s by where the threads ran.
const Command table[] = {
    {"plot", cli::plot_command, {"--points", "2000", "--size", "48x48", "--threads", "1"}},
    {"render", cli::render_command, {"--seconds", "0.02"}},
    {"lyapunov",
     cli::lyapunov_command,
     {"--steps", "300", "--transient", "100", "--points", "4", "--size", "6x6", "--threads", "1"}},
    {"merge", cli::merge_command, {}},
    {"orbit", cli::orbit_command, {"-n", "200"}},
    {"search", cli::search_command, {"--count", "2", "--steps", "300", "--transient", "100"}},
};

// The largest value an option may take here: counts, lengths and sizes. A
// value past the command's own limit stands, so that its refusal, which
// comes before any work, is what runs.
struct Cap {
    const char* option;
    double most;
    double limit;
    const char* command = nullptr;  // this command only; every command when null
};
namespace lim = cli::limits;
const Cap caps[] = {
    {"--points", 200, lim::sweep, "lyapunov"},
    {"--points", 2000, lim::points},
    {"--transient", 2000, lim::bangs},
    {"-n", 5000, lim::bangs},
    {"--steps", 500, lim::steps},
    {"--samples", 4000, lim::samples},
    {"--seconds", 0.05, lim::seconds},
    {"--count", 3, lim::count},
    {"--columns", 32, lim::side},
    {"--orbits", 4, lim::orbits},
    {"--threads", 1, lim::threads},
    {"--fade", 1000, 86400000},
    {"--every", 1e12, lim::bangs},
};
constexpr long kSide = 24;  // --size, each side

// The number a word holds, cut to most unless it is past limit; any other
// word as it is.
std::string capped(const std::string& word, double most, double limit = 1.7976931348623157e308) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != 0 || !(v > most) || v > limit) return word;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", most);
    return buf;
}

// Cuts each side by itself: "100x8" becomes "24x8". A word without an x is left alone.
std::string capped_size(const std::string& word) {
    const std::size_t x = word.find('x');
    if (x == std::string::npos) return word;
    return capped(word.substr(0, x), kSide) + "x" + capped(word.substr(x + 1), kSide);
}

// A file name of the scratch directory for a name the input gives, with its
// extension: a new file, a directory, a symlink to a file, or a read-only file.
std::string output(const std::string& given) {
    std::string ext;
    const std::size_t dot = given.rfind('.');
    // Six characters, dot included, is enough for ".shard"; a longer ending is dropped. Replacing
    // what is not alphanumeric keeps a slash out of the name: ".w/v" becomes ".w_v", still inside
    // the scratch directory.
    if (dot != std::string::npos && given.size() - dot <= 6) {
        ext = given.substr(dot);
        for (std::size_t k = 1; k < ext.size(); ++k)
            if (!std::isalnum(static_cast<unsigned char>(ext[k]))) ext[k] = '_';
    }
    // Five of the eight values fall through to the plain new file. Names with the same extension
    // and kind share one file, so two outputs of a run can meet.
    switch (hash(given) % 8) {
    case 5: {
        const std::string dir = at("dir" + ext);
        mkdir(dir.c_str(), 0755);
        return dir;
    }
    case 6: {
        std::ofstream(at("t" + ext)) << "old";
        // The target is relative, so it resolves beside the link, in the scratch directory.
        symlink(("t" + ext).c_str(), at("link" + ext).c_str());
        return at("link" + ext);
    }
    case 7: {
        std::ofstream(at("ro" + ext)) << "old";
        chmod(at("ro" + ext).c_str(), 0444);
        return at("ro" + ext);
    }
    }
    return at("o" + ext);
}

// a, b: the two shards of one plane; big: a header that claims more than
// the file holds; short, dir, none; any other word one of them by its hash.
std::string shard(const std::string& given) {
    const std::pair<const char*, const char*> names[] = {{"a", "s0.shard"},    {"b", "s1.shard"},
                                                         {"big", "bad.shard"}, {"short", "short.shard"},
                                                         {"dir", "shards.d"},  {"none", "none.shard"}};
    for (const auto& [word, file] : names)
        if (given == word) return at(file);
    return at(names[hash(given) % std::size(names)].second);
}

std::string sound(const std::string& given) {
    if (given == "f.wav" || given == "none.wav" || given == "text.wav") return at(given);
    // f.wat stands twice so that half of the hashes give a readable sound file; init() makes no
    // none.wav.
    const char* names[] = {"f.wav", "f.wav", "none.wav", "text.wav"};
    return at(names[hash(given) % 4]);
}

std::string render_dir(const std::string& given) {
    if (given != "finds.txt" && hash(given) % 3) return at("finds");
    std::ofstream(at("finds.txt")) << "a file";
    return at("finds.txt");
}

// An option that names a file has to be listed here. Otherwise its value reaches the command
// unchanged and can point outside the scratch directory.
bool takes_file(std::string_view o) {
    return o == "-o" || o == "--output" || o == "--render" || o == "--freq-file";
}

std::string file_for(std::string_view option, const std::string& given) {
    if (option == "--render") return render_dir(given);
    if (option == "--freq-file") return sound(given);
    return output(given);
}

// The prepared files, which no run may change.
const char* const kept[] = {"s0.shard", "s1.shard", "bad.shard", "short.shard",
                            "shards.d", "f.wav",    "text.wav"};
std::vector<std::string> kept_bytes;

void quiet_run(cli::Main main, const cli::Call& call, int& status) {
    // Text already buffered must leave before descriptor 1 is switched, or it would go to
    // /dev/null with the command's output.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    status = cli::run_in_process(main, call);
    dup2(saved, 1);
    close(saved);
}

}  // namespace

void init() {
    scratch = scratch_directory("vt-fuzz-commands");
    // Two shards of one plane, one whose header claims far more than it
    // holds, one cut short, a directory; a short sound file and a text file.
    int status = 0;
    for (const char* k : {"0", "1"})
        quiet_run(
            cli::lyapunov_command,
            {"lyapunov",
             {"--plane", "lambda", "3", "4", "lambda", "3", "4", "--size", "4x4", "--steps", "50", "--shard",
              std::string(k) + "/2", "-o", at("s" + std::string(k) + ".shard"), "vt-logistic"},
             {VT_PLUGIN_DIR}},
            status);
    std::ofstream(at("bad.shard"))
        << "vt lyapunov shard 1\ncommand x\nshard 0 1\nsize 16384 16384\nrows 0 16384\n\n";
    const std::string s0 = slurp(at("s0.shard"));
    // Needs s0.shard to be written already; the copy lacks its last eight bytes.
    std::ofstream(at("short.shard"), std::ios::binary) << s0.substr(0, s0.size() - 8);
    mkdir(at("shards.d").c_str(), 0755);
    // The samples are frequencies in Hz, as --freq-file takes them, not audio levels.
    std::vector<float> frames(64, 440.0f);
    audio::Writer w;
    std::string error;
    int format = 0;
    if (!audio::format_of(at("f.wav"), format, error) || !w.open(at("f.wav"), format, 1, 48000, error) ||
        !w.write(frames.data(), 64, error) || !w.commit(error))
        fault("cannot make f.wav: " + error);
    std::ofstream(at("text.wav")) << "not a sound file";
    // Comes last, once all the prepared files exist, and in the order of kept, since run()
    // compares the two by index.
    for (const char* k : kept) kept_bytes.push_back(slurp(at(k)));
}

Line line_of(std::string_view input) {
    // One word a line; with a NUL in it, one word between NULs (a word may hold a newline then).
    const char separator = input.find('\0') == std::string_view::npos ? '\n' : '\0';
    std::vector<std::string> words;
    for (std::size_t k = 0; k <= input.size() && words.size() < 256;) {
        const std::size_t end = std::min(input.find(separator, k), input.size());
        words.emplace_back(input.substr(k, end - k));
        k = end + 1;
    }
    const std::string first = words.front();
    words.erase(words.begin());
    const Command* c = &table[hash(first) % std::size(table)];
    for (const Command& t : table)
        if (first == t.name) c = &t;
    std::vector<std::string> args = c->first;
    if (std::string_view(c->name) == "render")  // a length the input gives stands
        for (const std::string& w : words)
            if (w.rfind("--samples", 0) == 0 || w.rfind("--seconds", 0) == 0) args.clear();
    const bool merging = std::string_view(c->name) == "merge";
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::string w = words[k];
        const std::size_t eq = w.rfind("--", 0) == 0 ? w.find('=') : std::string::npos;
        const std::string name = w.substr(0, eq);
        const bool attached = eq != std::string::npos;
        auto value = [&](auto&& change) {
            if (attached)
                args.push_back(name + "=" + change(w.substr(eq + 1)));
            else {
                args.push_back(w);
                if (k + 1 < words.size()) args.push_back(change(words[++k]));
            }
        };
        if (name == "--path") {
            if (!attached) ++k;
            continue;
        }
        if (takes_file(name)) {
            value([&](const std::string& v) { return file_for(name, v); });
            continue;
        }
        if (name == "--size") {
            value(capped_size);
            continue;
        }
        const Cap* cap = nullptr;
        for (const Cap& k : caps)
            if (!cap && name == k.option && (!k.command || std::string_view(k.command) == c->name)) cap = &k;
        if (cap) {
            value([&](const std::string& v) { return capped(v, cap->most, cap->limit); });
            continue;
        }
        if (name == "--at" && !attached && k + 1 < words.size()) {
            // 'N MSG': the sample within the render.
            std::string v = words[++k];
            const std::size_t space = v.find(' ');
            args.push_back(w);
            args.push_back(capped(v.substr(0, space), 4000) +
                           (space == std::string::npos ? "" : v.substr(space)));
            continue;
        }
        args.push_back(merging && !w.empty() && w[0] != '-' ? shard(w) : w);
    }
    return {c->name, args};
}

void run(const std::uint8_t* data, std::size_t size) {
    run_line(line_of({reinterpret_cast<const char*>(data), size}));
}

int run_line(const Line& line) {
    const Command* c = &table[0];
    for (const Command& t : table)
        if (line.command == t.name) c = &t;
    const std::vector<std::string>& args = line.args;
    int status = 0;
    quiet_run(c->main, {c->name, args, {VT_PLUGIN_DIR}}, status);
    if (status < 0 || status > 3) fault("status " + std::to_string(status));

    // The file rules: no temporary file left, and what was there before as it was.
    for (const auto& entry : fs::directory_iterator(scratch)) {
        const std::string n = entry.path().filename().string();
        if (n.rfind(".vt-", 0) == 0) fault("a temporary file is left: " + n);
        if (n.rfind("ro.", 0) == 0 && slurp(entry.path().string()) != "old")
            fault("a read-only file was replaced");
        if (n.rfind("link.", 0) == 0 && !fs::is_symlink(entry.symlink_status()))
            fault("a symlink was replaced");
    }
    for (std::size_t k = 0; k < std::size(kept); ++k)
        if (slurp(at(kept[k])) != kept_bytes[k]) fault(std::string("a prepared file changed: ") + kept[k]);
    // What this run made goes.
    for (const auto& entry : fs::directory_iterator(scratch)) {
        const std::string n = entry.path().filename().string();
        bool prepared = false;
        for (const char* k : kept) prepared = prepared || n == k;
        if (prepared) continue;
        std::error_code e;
        chmod(entry.path().c_str(), 0755);
        fs::remove_all(entry.path(), e);
    }
    return status;
}

}  // namespace vt::fuzz::commands
