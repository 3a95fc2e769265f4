// Runs the vt program as a separate process.
#pragma once

#include <string>
#include <vector>

namespace vt::test {

struct Run {
    int status;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs a program with the arguments, feeding `input` on standard input.
Run run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                const std::vector<std::string>& env = {});

// Runs vt with the arguments, feeding `input` on standard input.
Run run_vt(const std::vector<std::string>& args, const std::string& input = "",
           const std::vector<std::string>& env = {});

}  // namespace vt::test
