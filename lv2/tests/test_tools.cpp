// The bundle through the LV2 tools: lv2_validate on every Turtle file,
// lv2ls and lv2info with LV2_PATH naming the bundle's folder, every port as
// the class data makes it; jalv running a plug-in headless on JACK's dummy
// back end, recorded with jack_rec; and make install's bundle in
// PREFIX/lib/lv2, where LV2_PATH finds it and it plays as the build's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio/soundfile.h"
#include "classdata/classdata.h"
#include "host.h"
#include "lv2/layout.h"
#include "lv2/table.h"
#include "tests/process.h"
#include "tests/scratch.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

// The tests share the built bundle's path, compiled in, and the environment entry made from it.
// The tool tests run outside programs against that bundle and judge them by exit status and
// printed text; the last two also compare samples. Where a tool's path was compiled in empty, the
// test or the part that needs it is skipped.
const std::string bundle = VT_LV2_BUNDLE;
// LV2_PATH lists folders that hold bundles, hence the parent: /b/lv2/vt.lv2 gives LV2_PATH=/b/lv2.
// This must stay below bundle, which is initialised first.
const std::string lv2_path = "LV2_PATH=" + fs::path(bundle).parent_path().string();

// The && chain stops at the first step that fails, with error saying why. A function returning a
// value can't use ASSERT, so a failure is recorded and the layout is returned as it stands; the
// caller's check of the port count then ends the test.
lv2::Layout layout_of(const std::string& cls) {
    classdata::Facts f;
    lv2::Layout l;
    std::string error;
    const host::SearchPath path{VT_PLUGIN_DIR};
    host::ClassDef* c = host::load_class(cls, path, error);
    EXPECT_TRUE(c && classdata::read_facts(cls, path, f, error) && lv2::layout_of(*c, f, l, error)) << error;
    return l;
}

TEST(Tools, Lv2ValidateFindsNoError) {
    if (std::string(VT_LV2_VALIDATE).empty()) GTEST_SKIP() << "no lv2_validate (scripts/setup lv2)";
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(bundle))
        if (e.path().extension() == ".ttl") files.push_back(e.path().string());
    // One .ttl for each table row: a table of 100 rows needs 102 files, so a file missing or left
    // over stops the test here.
    ASSERT_EQ(files.size(), static_cast<std::size_t>(lv2::table_size) + 2);  // and manifest.ttl, vt.ttl
    const test::RunResult r = test::run_program(VT_LV2_VALIDATE, files);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Both streams are searched together, so it doesn't matter which one the tool writes its
    // summary to.
    EXPECT_NE((r.out + r.err).find("Found 0 errors"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("warning"), std::string::npos) << r.out << r.err;
}

TEST(Tools, Lv2lsAndLv2infoListEveryPlugInWithItsPorts) {
    if (std::string(VT_LV2INFO).empty()) GTEST_SKIP() << "no lv2info (scripts/setup lv2)";
    const test::RunResult ls = test::run_program(VT_LV2LS, {}, "", {lv2_path});
    ASSERT_EQ(ls.status, 0) << ls.err;
    std::vector<std::string> want;
    for (int k = 0; k < lv2::table_size; ++k) want.push_back(lv2::table[k].uri);
    // Only the wanted list is sorted. The tool's own order is compared as printed, so a duplicate,
    // an extra line or another order fails.
    std::sort(want.begin(), want.end());
    std::istringstream listed(ls.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(listed, line);) got.push_back(line);
    EXPECT_EQ(got, want);

    for (int k = 0; k < lv2::table_size; ++k) {
        const lv2::TablePlugin& d = lv2::table[k];
        SCOPED_TRACE(d.cls);
        const test::RunResult info = test::run_program(VT_LV2INFO, {d.uri}, "", {lv2_path});
        ASSERT_EQ(info.status, 0) << info.err;
        const lv2::Layout l = layout_of(d.cls);
        // Besides checking the table, this stops the test when layout_of failed and left no ports.
        ASSERT_EQ(static_cast<int>(l.ports.size()), d.port_count);
        EXPECT_NE(info.out.find("Name:              " + l.cls + ": " + l.title), std::string::npos);
        for (std::size_t i = 0; i < l.ports.size(); ++i) {
            const lv2::Port& p = l.ports[i];
            // The colon and newline keep port 1 from matching the heading of port 10.
            const std::size_t at = info.out.find("\tPort " + std::to_string(i) + ":\n");
            ASSERT_NE(at, std::string::npos) << "port " << i;
            // The block ends at the next port's heading. For the last port find gives npos, and
            // substr cuts the huge length down to the end of the text.
            const std::string block = info.out.substr(at, info.out.find("\tPort ", at + 1) - at);
            const char* type = p.kind == lv2::Kind::output ? "AudioPort" : lv2::is_cv(p.kind) ? "CVPort" : "ControlPort";
            EXPECT_NE(block.find(std::string("lv2core#") + type), std::string::npos) << block;
            EXPECT_NE(block.find("Symbol:      " + p.symbol + "\n"), std::string::npos) << block;
            EXPECT_NE(block.find("Name:        " + p.name + "\n"), std::string::npos) << block;
            if (lv2::is_control(p.kind)) {  // lv2info gives no ranges for CV ports
                char range[128];
                // The values go through float first because the tool prints single-precision
                // numbers: 16777217 would be expected as 16777216.000000.
                std::snprintf(range, sizeof range, "Minimum:     %f\n\t\tMaximum:     %f\n\t\tDefault:     %f\n",
                              static_cast<double>(static_cast<float>(p.lo)),
                              static_cast<double>(static_cast<float>(p.hi)),
                              static_cast<double>(static_cast<float>(p.value)));
                EXPECT_NE(block.find(range), std::string::npos) << block << "wanted\n" << range;
            }
        }
    }
}

// A program in the background, its output to a file, its input a pipe.
struct Child {
    pid_t pid = -1;
    // The write end of the child's input. Nothing is written to it; holding it open keeps a child
    // that reads its input from seeing end of file before stop().
    int in = -1;
    // If pipe fails, pid and in stay -1 and stop() has nothing to do. A program that can't be
    // started shows up only later, when the test waits for what it should provide.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
        int p[2];
        if (pipe(p) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(p[0], 0);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            // Both streams share one open file and so one offset; opened twice, they would
            // overwrite each other.
            dup2(out, 2);
            close(p[0]);
            // If the child kept its copy of the write end, its own input would never reach end of
            // file.
            close(p[1]);
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // would otherwise run or be flushed twice.
            _exit(127);
        }
        close(p[0]);
        in = p[1];
    }
    // A failed ASSERT returns from the test early, and this still ends the child. Locals go in
    // reverse order, so jalv stops before jackd.
    ~Child() { stop(); }
    // Closing the input comes first, as a hint to quit; the child then has about 50 x 20 ms = 1 s
    // before SIGTERM. Both fields end at -1, so the destructor's call after an explicit stop()
    // does nothing.
    void stop() {
        if (in >= 0) close(in);
        in = -1;
        if (pid <= 0) return;
        for (int k = 0; k < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (kill(pid, SIGTERM) == 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

std::string text_of(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// jalv plays vt-henon at one step a sample, x at half scale, into JACK's
// dummy back end; jack_rec records it; the recording is a stretch of vt
// render's samples (to the 32-bit integers jack_rec writes).
TEST(Tools, JalvPlaysAPlugInHeadless) {
    if (std::string(VT_JALV).empty() || std::string(VT_JACKD).empty() || std::string(VT_JACK_REC).empty())
        GTEST_SKIP() << "no jalv, jackd or jack_rec (scripts/setup lv2)";
    test::Scratch dir;
    // The process id keeps test runs going on at the same time from sharing a server name.
    const std::string server = "vt-lv2-test-" + std::to_string(getpid());
    // jalv and jack_rec get no server argument; they find the server through JACK_DEFAULT_SERVER.
    const std::vector<std::string> env = {"JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1",
                                          lv2_path};
    Child jackd({VT_JACKD, "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}, env, dir.file("jackd.log"));
    const test::RunResult up = test::run_program("jack_wait", {"-s", server, "-w", "-t", "20"}, "", env);
    ASSERT_EQ(up.status, 0) << up.out << up.err << text_of(dir.file("jackd.log"));
    // A plug-in built with the sanitizers needs their runtime loaded first.
    std::vector<std::string> jalv_env = env;
    if (!std::string(VT_LV2_PRELOAD).empty())
        jalv_env.insert(jalv_env.end(), {std::string("LD_PRELOAD=") + VT_LV2_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"});
    Child jalv({VT_JALV, "-x", "-n", "vtjalv", "-c", "freq=48000", "-c", "scale_x=0.5", "-c", "offset_x=0",
                "urn:vt:vt-henon"},
               jalv_env, dir.file("jalv.log"));
    // jalv registers its ports some time after the fork, so they are polled for, with up to 200
    // pauses of 50 ms, before recording.
    bool ports = false;
    for (int k = 0; k < 200 && !ports; ++k) {
        ports = test::run_program("jack_lsp", {"-s", server}, "", env).out.find("vtjalv:out_x") != std::string::npos;
        if (!ports) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ports) << text_of(dir.file("jalv.log"));
    const test::RunResult rec =
        test::run_program(VT_JACK_REC, {"-f", dir.file("rec.wav"), "-d", "1", "-b", "32", "vtjalv:out_x"}, "", env, 60);
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    // The client stops before its server, and both before the log is read, so that output jalv
    // still held in its buffers is there.
    jalv.stop();
    jackd.stop();
    const std::string said = text_of(dir.file("jalv.log"));
    EXPECT_NE(said.find("Plugin:       urn:vt:vt-henon"), std::string::npos) << said;

    audio::Sound got, want;
    std::string error;
    ASSERT_TRUE(audio::read(dir.file("rec.wav"), got, error)) << error;
    // Half a second at 48000 Hz; it also keeps the 16-sample probe below within the recording.
    ASSERT_GE(got.length(), 24000);
    // 1440000 samples are 30 s at 48000 Hz, room for the unknown time jalv played before recording
    // began.
    const test::RunResult r = test::run_vt(
        {"render", "--samples", "1440000", "--freq", "48000", "--outlets", "0", "-o", dir.file("want.wav"), "vt-henon"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(audio::read(dir.file("want.wav"), want, error)) << error;
    // Compares recorded sample k with rendered sample at + k, halved to match scale_x=0.5: a
    // rendered 1.2 must be recorded as 0.6, within 1e-6.
    auto near = [&](long long at, long long k) {
        return std::fabs(static_cast<double>(want.frames[static_cast<std::size_t>(at + k)]) * 0.5 -
                         got.frames[static_cast<std::size_t>(k)]) < 1e-6;
    };
    long long start = -1;
    // Slides the recording along the render; the bound keeps at + k inside it. Sixteen matching
    // samples pick the first candidate start, and the loop after it checks the whole recording
    // there.
    for (long long at = 0; at + got.length() <= want.length() && start < 0; ++at) {
        bool all = true;
        for (long long k = 0; k < 16 && all; ++k) all = near(at, k);
        if (all) start = at;
    }
    ASSERT_GE(start, 0) << "the recording is no stretch of the first 30 s of vt render's";
    for (long long k = 0; k < got.length(); ++k) ASSERT_TRUE(near(start, k)) << "sample " << k;
}

// make install puts the bundle in PREFIX/lib/lv2; named on LV2_PATH it is
// found, and its plug-ins play what the build's do.
TEST(Tools, InstalledWhereLV2PathFindsIt) {
    test::Scratch dir;
    const std::string prefix = dir.file("prefix");
    const test::RunResult install = test::run_program(VT_CMAKE, {"--install", VT_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.err;
    const std::string installed = prefix + "/lib/lv2/vt.lv2";
    for (const char* f : {"manifest.ttl", "vt.ttl", "vt.so", "vt-henon.ttl"})
        EXPECT_TRUE(fs::is_regular_file(installed + "/" + f)) << f;
    if (!std::string(VT_LV2LS).empty()) {
        // The newline in the search keeps a longer URI with the same beginning from passing.
        const test::RunResult ls = test::run_program(VT_LV2LS, {}, "", {"LV2_PATH=" + prefix + "/lib/lv2"});
        EXPECT_NE(ls.out.find("urn:vt:vt-lorenz\n"), std::string::npos) << ls.out << ls.err;
    }
    // Each bundle gets a world of its own, since both describe the same URIs. The plug-ins are
    // declared after the worlds and so are destroyed before them.
    lv2test::World built(bundle), moved(installed);
    lv2test::Plugin a(built, "urn:vt:vt-lorenz"), b(moved, "urn:vt:vt-lorenz");
    ASSERT_TRUE(a.ok() && b.ok());
    // Eight blocks of 512 compare 4096 samples for exact equality; each block is checked before
    // the next run, and the state carries over between blocks.
    for (int k = 0; k < 8; ++k) {
        a.run(512);
        b.run(512);
        for (int j = 0; j < a.outputs(); ++j)
            ASSERT_EQ(std::vector<float>(a.output(j), a.output(j) + 512), std::vector<float>(b.output(j), b.output(j) + 512));
    }
}

}  // namespace
