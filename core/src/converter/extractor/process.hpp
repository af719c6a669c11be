// Starting external programs found through the executable search path.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace veltrane::extractor {

struct ExitStatus {
    bool exited = false;  // a normal exit with `code`; otherwise ended by `signal`
    int code = 0;
    int signal = 0;
    bool success() const { return exited && code == 0; }
    // "exit status: N", or "signal: N (SIGNAME)".
    std::string describe() const;
};

struct CapturedRun {
    ExitStatus status;
    std::string out;
    bool out_truncated = false;  // standard output exceeded the capture limit; the program was stopped
};

// Runs the program with standard input empty and standard output and error captured (standard
// error is read and discarded). Output beyond max_output bytes stops the program. The error side
// is the start error's description.
Result<CapturedRun> run_captured(const std::vector<std::string>& argv, std::size_t max_output);

// Runs the program with the three standard streams inherited from this process, in this process's
// environment with the NAME=VALUE entries of extra_env added (replacing variables of those names).
Result<ExitStatus> run_inherited(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

// A path handed to a program as an argument: one that begins with "-" gets "./" in front, so the
// program cannot read it as an option.
std::string path_argument(const std::string& path);

}  // namespace veltrane::extractor
