// The rules of every writer (files/output.h) through the commands that
// write: a regular file replaced with its mode, a symlink followed, a
// character device and a FIFO written in place, a directory and a read-only
// file refused; a full file system and the signals that end a program leave
// the old file as it was and no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files/output.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a directory.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The writers: each command line that writes FILE (the file's extension
// follows), and what its file starts with.
struct Writer {
    const char* ext;
    std::vector<std::string> args;
    std::string magic;
};
const std::vector<Writer> writers = {
    {".png", {"plot", "--points", "2000", "--size", "64x48", "-o", "FILE", "vt-henon"}, "\x89PNG"},
    {".svg", {"plot", "--series", "--points", "50", "--size", "64x48", "-o", "FILE", "vt-henon"}, "<?xml"},
    {".wav", {"render", "--samples", "100", "-o", "FILE", "vt-lorenz"}, "RIFF"},
    {".flac", {"render", "--samples", "100", "--normalize", "-o", "FILE", "vt-lorenz"}, "fLaC"},
    {".shard",
     {"lyapunov", "--plane", "lambda", "3", "4", "lambda", "3", "4", "--size", "3x2", "--steps", "50",
      "--shard", "0/1", "-o", "FILE", "vt-logistic"},
     "vt lyapunov shard"},
};

RunResult write_to(const Writer& w, const std::string& file) {
    std::vector<std::string> args = w.args;
    for (std::string& a : args)
        if (a == "FILE") a = file;
    return run_vt(args);
}

TEST(Files, EachTargetByTheRulesForEveryWriter) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(std::string("writer ") + w.ext);
        Scratch s;
        // A regular file: replaced by a new one with its mode (not the umask's).
        const std::string plain = s.file(std::string("plain") + w.ext);
        std::ofstream(plain) << "old";
        chmod(plain.c_str(), 0640);
        struct stat before, after;
        stat(plain.c_str(), &before);
        RunResult r = write_to(w, plain);
        ASSERT_EQ(r.status, 0) << r.err;
        stat(plain.c_str(), &after);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written over";
        EXPECT_EQ(slurp(plain).rfind(w.magic, 0), 0u);

        // A symlink: its target is written, and the link stays a link.
        const std::string target = s.file(std::string("target") + w.ext),
                          link = s.file(std::string("link") + w.ext);
        std::ofstream(target) << "old";
        fs::create_symlink(fs::path(target).filename(), link);
        r = write_to(w, link);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(slurp(target).rfind(w.magic, 0), 0u);
        // A dangling one: its target is made.
        const std::string made = s.file(std::string("made") + w.ext),
                          dangling = s.file(std::string("dangling") + w.ext);
        fs::create_symlink(fs::path(made).filename(), dangling);
        r = write_to(w, dangling);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dangling));
        EXPECT_EQ(slurp(made).rfind(w.magic, 0), 0u);

        // A character device (the null device, made here): written in place.
        const std::string device = s.file(std::string("null") + w.ext);
        if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            r = write_to(w, device);
            EXPECT_EQ(r.status, 0) << r.err;
            struct stat st;
            stat(device.c_str(), &st);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still a device";
        } else {
            std::printf("a character device: skipped, mknod: %s (not root)\n", std::strerror(errno));
        }

        // Refused before any work, nothing written: a directory, a read-only file.
        const std::string dir = s.file(std::string("dir") + w.ext), ro = s.file(std::string("ro") + w.ext);
        fs::create_directory(dir);
        std::ofstream(ro) << "old";
        chmod(ro.c_str(), 0444);
        for (const auto& [file, says] :
             {std::pair{dir, "Is a directory"}, std::pair{ro, "is read-only (mode 0444)"}}) {
            r = write_to(w, file);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        }
        EXPECT_EQ(slurp(ro), "old");
        for (const std::string& n : names_in(s.dir)) EXPECT_NE(n.rfind(".vt-", 0), 0u) << n << " is left";
    }
}

// The reader is a process of its own: a thread here would be in the way of fork.
TEST(Files, AFifoIsWrittenInPlace) {
    Scratch s;
    const std::string fifo = s.file("pipe.flac"), got = s.file("got");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const RunResult r = run_program(
        "bash",
        {"-c", "cat \"$1\" >\"$2\" & \"$0\" render --samples 100 -o \"$1\" vt-lorenz; s=$?; wait; exit $s",
         VT_PROGRAM, fifo, got});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(got).rfind("fLaC", 0), 0u);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(Files, NamesAsLongAsTheDirectoryTakes) {
    Scratch s;
    for (std::size_t length : {246u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".wav";
        const RunResult r = run_vt({"render", "--samples", "10", "-o", s.file(name), "vt-lorenz"});
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    }
    EXPECT_EQ(s.files(), 2u);
}

// A file system of 128 KiB, mounted here: what does not fit is a write
// error (3), and the old file stays as it was, with no temporary file.
TEST(Files, AFullFileSystemKeepsTheOldFile) {
    Scratch s;
    const std::string small = s.file("small");
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "a full file system: skipped, mount tmpfs: " << std::strerror(errno)
                     << " (needs root and a sandbox that allows it)";
    struct Case {
        std::vector<std::string> args;  // FILE: the file kept
        const char* file;
        const char* says;
    } cases[] = {
        {{"plot", "--size", "800x800", "--background", "white", "-o", "FILE", "vt-clifford"},
         "keep.png",
         "No space left on device"},
        {{"plot", "--size", "2000x2000", "-o", "FILE", "vt-clifford"}, "keep.pdf", "No space left on device"},
        {{"render", "--seconds", "2", "-o", "FILE", "vt-lorenz"}, "keep.wav", "needs 1.2 MB"},
        {{"render", "--seconds", "5", "-o", "FILE", "vt-lorenz"}, "keep.flac", "No space left on device"},
        {{"render", "--seconds", "86400", "--samplerate", "1000000", "-o", "FILE", "vt-lorenz"},
         "keep.wav",
         "needs 1.0 TB"},
        {{"lyapunov", "--plane", "lambda", "3", "4", "lambda", "3", "4", "--size", "200x100", "--steps", "10",
          "--transient", "10", "--shard", "0/1", "-o", "FILE", "vt-logistic"},
         "keep.shard",
         "No space left on device"},
    };
    for (const Case& c : cases) {
        const std::string file = small + "/" + c.file;
        std::ofstream(file) << "old";
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "FILE") a = file;
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 3) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(slurp(file), "old") << c.file;
        EXPECT_EQ(names_in(small), std::vector<std::string>{c.file}) << "only the old file";
        fs::remove(file);
    }
    umount(small.c_str());
}

// The pid's descriptors that are open on something in dir.
bool writes_into(pid_t pid, const std::string& dir) {
    std::error_code e;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
        const std::string to = fs::read_symlink(fd.path(), e).string();
        if (to.rfind(dir + "/", 0) == 0) return true;
    }
    return false;
}

// A render ended by a signal while it writes leaves the old file and nothing else.
TEST(Files, SignalsThatEndARenderLeaveTheOldFile) {
    for (int sig : {SIGQUIT, SIGUSR1, SIGTERM, SIGINT, SIGHUP}) {
        Scratch s;
        const std::string keep = s.file("keep.wav");
        std::ofstream(keep) << "old";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            signal(sig, SIG_DFL);
            execl(VT_PROGRAM, VT_PROGRAM, "render", "--seconds", "3600", "--samplerate", "8000", "-o",
                  keep.c_str(), "vt-lorenz", nullptr);
            _exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!writes_into(pid, s.dir.string()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << strsignal(sig) << ": status " << status;
        EXPECT_EQ(slurp(keep), "old") << strsignal(sig);
        EXPECT_EQ(names_in(s.dir.string()), std::vector<std::string>{"keep.wav"}) << strsignal(sig);
    }
}

// Where the file system makes no unnamed files, the temporary file has a
// hidden name, which the signal that ends the program removes.
TEST(Files, AHiddenTemporaryNameGoesWithTheSignal) {
    Scratch s;
    const std::string keep = s.file("keep.png");
    std::ofstream(keep) << "old";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        files::Output out;
        std::string error;
        if (!out.open(keep, error, {false}) || !out.write("new", 3, error)) _exit(1);
        const std::string name = out.temporary();
        if (write(ready[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char name[64] = {};
    ASSERT_GT(read(ready[0], name, sizeof name - 1), 0);
    close(ready[0]);
    EXPECT_TRUE(fs::exists(s.file(name))) << "a hidden name while it is written: " << name;
    kill(pid, SIGQUIT);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
    EXPECT_EQ(slurp(keep), "old");
    EXPECT_EQ(names_in(s.dir.string()), std::vector<std::string>{"keep.png"});
}

}  // namespace
}  // namespace vt::test
