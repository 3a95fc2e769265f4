// make bench-pd: one bang through our host against one bang in headless Pd,
// for vt-lorenz, vt-logistic and vt-henon on their live orbits (their class data).
// In Pd an [until] loop of N bangs into the external is timed with
// [realtime], the outlets left unconnected; our host sends N bangs with no
// sink, where the values go nowhere as they do there, and N into a sink that
// only counts. Also timed: Pd's empty [until] loop of N, its share of its own
// figure, and the object's step alone with its state stored to and loaded
// from a record every step, which no host can beat: its ratio to Pd bounds
// what any host can reach. Everything runs on one core, in turn over five
// rounds; the table shows the medians, and build/bench-pd.json the same figures.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "live.h"
#include "steps.h"

extern char** environ;

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

constexpr long bangs = 10000000;
constexpr int rounds = 5;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }
void quiet(void*, const char*) {}
const host::OutputSink counting{&sent, count_float, count_int};
// No sink: the values go nowhere, as from Pd's unconnected outlets.
const host::OutputSink nowhere{nullptr, nullptr, nullptr};

// A patch that, at load, sends the orbit's messages to the external, times
// `bangs` bangs into it and into nothing, prints both in ms and quits.
std::string patch(const bench::Orbit& orbit) {
    std::string setup;
    for (const std::string& line : orbit.setup) setup += (setup.empty() ? "" : " \\, ") + line;
    std::ostringstream p;
    p << "#N canvas 0 50 600 400 10;\n"
      << "#X obj 10 10 loadbang;\n"                // 0
      << "#X obj 10 30 t b b b b b b b b;\n"       // 1
      << "#X msg 200 10 " << setup << ";\n"        // 2
      << "#X obj 200 100 " << orbit.name << ";\n"  // 3
      << "#X obj 10 60 realtime;\n"                // 4
      << "#X obj 10 80 print object_ms;\n"         // 5
      << "#X msg 100 60 " << bangs << ";\n"        // 6
      << "#X obj 100 80 until;\n"                  // 7
      << "#X obj 10 140 realtime;\n"               // 8
      << "#X obj 10 160 print empty_ms;\n"         // 9
      << "#X msg 100 140 " << bangs << ";\n"       // 10
      << "#X obj 100 160 until;\n"                 // 11
      << "#X msg 300 10 \\; pd quit;\n"            // 12
      << "#X connect 0 0 1 0;\n#X connect 1 7 2 0;\n#X connect 2 0 3 0;\n"
      << "#X connect 1 6 4 0;\n#X connect 1 5 6 0;\n#X connect 6 0 7 0;\n#X connect 7 0 3 0;\n"
      << "#X connect 1 4 4 1;\n#X connect 4 0 5 0;\n"
      << "#X connect 1 3 8 0;\n#X connect 1 2 10 0;\n#X connect 10 0 11 0;\n"
      << "#X connect 1 1 8 1;\n#X connect 8 0 9 0;\n#X connect 1 0 12 0;\n";
    return p.str();
}

// Runs headless Pd on the patch; reads the two times from its console.
bool run_pd(const std::string& file, double& object_ms, double& empty_ms) {
    const std::string out = file + ".out";
    const char* argv[] = {VT_PD_PROGRAM, "-nrt",  "-nogui",  "-noaudio", "-nomidi",    "-batch", "-stderr",
                          "-noprefs",    "-path", VT_PD_DIR, "-open",    file.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int status = 1;
    if (posix_spawn(&pid, VT_PD_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    object_ms = empty_ms = -1;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("object_ms: ", 0) == 0) object_ms = std::stod(line.substr(11));
        if (line.rfind("empty_ms: ", 0) == 0) empty_ms = std::stod(line.substr(10));
        if (line.find("error") != std::string::npos || line.find("couldn't") != std::string::npos)
            std::fprintf(stderr, "vt_pd_bench: Pd said: %s\n", line.c_str());
    }
    unlink(out.c_str());
    return status == 0 && object_ms > 0 && empty_ms >= 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each figure's value in every round, in the order of the table's columns.
constexpr const char* columns[] = {"host_ns",        "counting_ns", "pd_ns",        "ratio",
                                   "counting_ratio", "record_ns",   "record_ratio", "pd_empty_loop_ns"};
constexpr std::size_t n_columns = std::size(columns);

struct Row {
    std::string name;
    double (*record_s)(long);  // seconds for that many steps on a record
    std::vector<double> figures[n_columns];
};

template <class S>
double record_seconds(long n) {
    S s;
    const auto start = Clock::now();
    bench::record_steps(s, n);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double seconds_of_bangs(Object* o, const host::OutputSink& sink) {
    host::set_sink(o, sink);
    std::string error;
    const auto start = Clock::now();
    for (long n = 0; n < bangs; ++n) host::send_bang(o, error);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps this process, and the Pd it starts, on the processor it runs on now,
// so that both sides of a ratio run on the same core.
void stay_on_this_cpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main() {
    stay_on_this_cpu();
    host::set_console_sink(quiet, nullptr);
    std::vector<Row> rows;
    std::vector<Object*> instances;
    std::vector<const bench::Orbit*> orbits;
    std::vector<std::string> patches;
    const std::pair<const char*, double (*)(long)> classes[] = {
        {"vt-lorenz", record_seconds<bench::LorenzState>},
        {"vt-logistic", record_seconds<bench::LogisticState>},
        {"vt-henon", record_seconds<bench::HenonState>},
    };
    for (const auto& [name, record_s] : classes) {
        std::string error;
        host::ClassDef* cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
        const bench::Orbit* orbit = nullptr;
        Object* o = cls ? bench::make_live(cls, orbit, counting, error) : nullptr;
        if (!o) {
            std::fprintf(stderr, "vt_pd_bench: %s: %s\n", name, error.c_str());
            return 1;
        }
        const std::string file = "/tmp/vt_pd_bench_" + std::to_string(getpid()) + "_" + name + ".pd";
        std::ofstream(file) << patch(*orbit);
        rows.push_back({name, record_s, {}});
        instances.push_back(o);
        orbits.push_back(orbit);
        patches.push_back(file);
    }
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < rows.size(); ++k) {
            double object_ms, empty_ms;
            if (!run_pd(patches[k], object_ms, empty_ms)) {
                std::fprintf(stderr, "vt_pd_bench: Pd gave no timing for %s\n", rows[k].name.c_str());
                return 1;
            }
            const double host_s = seconds_of_bangs(instances[k], nowhere);
            const double counting_s = seconds_of_bangs(instances[k], counting);
            const double record_s = rows[k].record_s(bangs);
            const double per_bang = 1e9 / bangs;
            const double pd = object_ms * 1e6 / bangs;
            const double values[n_columns] = {
                host_s * per_bang,        counting_s * per_bang,      pd,
                host_s * per_bang / pd,   counting_s * per_bang / pd, record_s * per_bang,
                record_s * per_bang / pd, empty_ms * 1e6 / bangs};
            for (std::size_t c = 0; c < n_columns; ++c) rows[k].figures[c].push_back(values[c]);
        }
    int status = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string dead = bench::check_alive(instances[k], *orbits[k], counting);
        if (!dead.empty()) {
            std::fprintf(stderr, "vt_pd_bench: %s: %s\n", rows[k].name.c_str(), dead.c_str());
            status = 1;
        }
        unlink(patches[k].c_str());
    }
    std::printf("%-12s", "class");
    for (const char* c : columns) std::printf(" %16s", c);
    std::printf("\n");
    std::ofstream json(VT_BENCH_PD_JSON);
    json << "{\n  \"bangs\": " << bangs << ",\n  \"rounds\": " << rounds
         << ",\n  \"cores\": " << sysconf(_SC_NPROCESSORS_ONLN) << ",\n  \"classes\": [\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        std::printf("%-12s", r.name.c_str());
        json << "    {\"name\": \"" << r.name << "\"";
        for (std::size_t c = 0; c < n_columns; ++c) {
            std::printf(" %16.2f", median(r.figures[c]));
            json << ", \"" << columns[c] << "\": " << median(r.figures[c]);
        }
        std::printf("\n");
        json << "}" << (k + 1 < rows.size() ? "," : "") << "\n";
    }
    std::printf("(%ld bangs, median of %d rounds, on one of %ld cores)\n", bangs, rounds,
                sysconf(_SC_NPROCESSORS_ONLN));
    json << "  ]\n}\n";
    for (Object* o : instances) host::destroy(o);
    return status;
}
