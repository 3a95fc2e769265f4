/*
 * Starts programs with pipes on their standard streams, in two ways. run_program() feeds the input
 * and drains both outputs in one poll loop, while Session keeps the child open so that a test can
 * alternate writes and reads. Both close the parent's copies of the child's ends right after the
 * fork, because a pipe reports its end only once no process holds its write end.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vt::test {
namespace {

// Starts vt with the given standard input, output and error (closed in the
// parent's copies by the caller) and the extra environment.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int in, int out, int err,
            const std::vector<std::string>& env, std::initializer_list<int> close_in_child,
            int cpu_seconds = 0) {
    // Makes a write to a child that has gone fail with EPIPE instead of ending the test program.
    // The child inherits this, as ignored signals stay ignored across exec.
    std::signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid > 0) return pid;
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Otherwise the child would hold the write end of its own input and never see it end. This
    // follows dup2, which needs the originals.
    for (int fd : close_in_child) close(fd);
    if (cpu_seconds > 0) {
        // The limits outlast exec: with 10 seconds, SIGXCPU comes at 10 and SIGKILL at 15.
        const rlimit cpu{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds) + 5};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    // putenv keeps the pointer, not a copy; the strings live on in the child until exec.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

int exit_status(pid_t pid, long* max_rss_kb = nullptr) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (max_rss_kb) *max_rss_kb = usage.ru_maxrss;
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult run_vt(const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::string>& env) {
    return run_program(VT_PROGRAM, args, input, env);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::vector<std::string>& env, int cpu_seconds) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
    pid_t pid = spawn(program, args, in[0], out[1], err[1], env,
                      {in[0], in[1], out[0], out[1], err[0], err[1]}, cpu_seconds);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A blocking write of a long input could hang both sides, with the child stuck on a full
    // output pipe that nobody drains.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    RunResult r{0, "", ""};
    std::size_t written = 0;
    if (input.empty()) close(in[1]);
    bool in_open = !input.empty(), out_open = true, err_open = true;
    while (out_open || err_open) {
        // poll skips an entry whose descriptor is -1, which drops the input once it is closed.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in_open ? in[1] : -1, POLLOUT, 0}};
        poll(fds, 3, -1);
        char buf[4096];
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, since a hang-up may come without POLLIN; the read then
            // returns 0 and marks the end.
            if (!fds[k].revents) continue;
            ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0)
                (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            else
                (k == 0 ? out_open : err_open) = false;
        }
        if (in_open && fds[2].revents) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write, as when the child has closed its input, ends the feeding but not the
            // run.
            if (n < 0 || written == input.size()) {
                close(in[1]);
                in_open = false;
            }
        }
    }
    // The child may end its outputs before taking all its input; closing here lets one that still
    // reads finish before the wait.
    if (in_open) close(in[1]);
    close(out[0]);
    close(err[0]);
    r.status = exit_status(pid, &r.max_rss_kb);
    return r;
}

}  // namespace vt::test

namespace vt::test {

Session::Session(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
    int null = open("/dev/null", O_WRONLY);
    pid_ = spawn(VT_PROGRAM, args, in[0], out[1], null, {}, {in[0], in[1], out[0], out[1], null});
    close(null);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

Session::~Session() {
    if (pid_ > 0) finish();
}

void Session::write_line(const std::string& line) { write(line + "\n"); }

void Session::write(const std::string& bytes) {
    if (::write(in_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write");
}

bool Session::read_line(std::string& line, int timeout_ms) {
    for (;;) {
        // One read may bring several lines: from "a\nb\n" this call returns "a", and the next
        // finds "b" without polling.
        std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        pollfd fd{out_, POLLIN, 0};
        // The timeout applies to each wait, so it starts again after every piece of a line.
        if (poll(&fd, 1, timeout_ms) <= 0) return false;
        char buf[1024];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

int Session::finish() {
    // The end of input is what tells the child to stop, so this must come before the wait.
    if (in_ >= 0) close(in_);
    in_ = -1;
    const int status = exit_status(pid_);
    // Keeps the destructor from waiting for the same child again.
    pid_ = -1;
    if (out_ >= 0) close(out_);
    out_ = -1;
    return status;
}

}  // namespace vt::test
