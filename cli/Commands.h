#pragma once

#include <cstdio>
#include <string>
#include <vector>

/// Exit statuses of the command line.
enum ExitStatus : int {
    ExitDone = 0,
    ExitRefused = 1,
    ExitError = 2,
    ExitUsage = 64,
    ExitBadPlan = 65,  // sysexits' data error
};

/// Runs the command line given by `arguments` (without the program name):
/// results and refusals go to `out`, one line each; an error goes to `err`
/// as one line, "brennvik-cli: " and the text an error box would show.
/// Returns the exit status.
int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
