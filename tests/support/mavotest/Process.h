#pragma once

#include <string>
#include <vector>

namespace mavotest {

/// The result of running an outside program.
struct ProcessResult {
    int exitCode = -1;     ///< exit status, or -1 when the program could not run or was killed
    std::string out;       ///< its standard output
    bool timedOut = false; ///< the program ran past its time and was stopped
};

/// The time an outside program gets before it is stopped: well inside the test's own limit, so
/// that a program that hangs on bad input fails its test instead of holding the whole run.
constexpr int kDefaultProcessSeconds = 240;

/// Runs `argv` (no shell) with `input` on its standard input and returns its standard output.
/// Standard error is left to the test's own. A program still running after `seconds` is killed
/// (with anything it started) and fails the current test.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {});
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input, int seconds);

/// The Debian Python interpreter, which sees the distribution's numpy, scipy and crcmod.
inline const char* systemPython() { return "/usr/bin/python3"; }

/// True when `path` names an executable file.
bool haveProgram(const std::string& path);

}  // namespace mavotest

namespace mavotest {

/// Runs a Python script with the system interpreter (extra `args` after it, `input` on its standard
/// input) and reads its output as rows of numbers, one row per line; fails the current test when
/// the script fails.
std::vector<std::vector<double>> pythonRows(const std::string& script, const std::vector<std::string>& args = {},
                                            const std::string& input = {});

}  // namespace mavotest
