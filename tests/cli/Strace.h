#pragma once

// strace, which the command-line tests use to stop a real process at a
// chosen system call (its fault injection).

#include "tests/support/IndexFixture.h"

#include <cstdlib>
#include <filesystem>

inline constexpr const char* Strace = "/usr/bin/strace";

/// Whether strace can trace a program here.
inline bool StraceWorks()
{
#ifdef BRENNVIK_SANITIZED
    // LeakSanitizer cannot look for leaks in a process that is traced: the
    // programs run under strace here go without that look.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
    return std::filesystem::exists(Strace) && RunProcess(Strace, {"-o", "/dev/null", "/bin/true"}).status == 0;
}
