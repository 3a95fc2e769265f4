// Runs the vt program as a separate process.
#pragma once

#include <string>
#include <vector>

namespace vt::test {

struct RunResult {
    int status;  // exit status, or 128 + signal
    std::string out, err;
    long max_rss_kb = 0;  // the most memory the program held, resident
};

// Inside a TEST body, write RunResult: gtest's Test::Run hides this name.
using Run = RunResult;

// Runs a program (searched on PATH when it has no slash) with the arguments,
// feeding `input` on standard input; with cpu_seconds, killed (SIGXCPU,
// then SIGKILL) past that much processor time.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "", const std::vector<std::string>& env = {},
                      int cpu_seconds = 0);

// Runs vt with the arguments, feeding `input` on standard input.
RunResult run_vt(const std::vector<std::string>& args, const std::string& input = "",
                 const std::vector<std::string>& env = {});

}  // namespace vt::test

namespace vt::test {

// A running vt fed one line at a time, for checking that it answers each
// line before its input ends.
class Session {
public:
    explicit Session(const std::vector<std::string>& args);
    ~Session();
    void write_line(const std::string& line);
    void write(const std::string& bytes);  // as they are, in one write
    // Reads one line of standard output; empty optional-like "" and false on timeout.
    bool read_line(std::string& line, int timeout_ms = 5000);
    int finish();  // closes standard input and waits; the exit status

private:
    int pid_ = -1, in_ = -1, out_ = -1;
    std::string buffer_;
};

}  // namespace vt::test
