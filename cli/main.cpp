/*
 * Runs one command line and exits with its status.
 */
#include "cli/Commands.h"
#include "platform/ProcessArguments.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // Comes before any command can open a file.
    KeepStandardStreamsTaken();
    return RunCommandLine(Utf8Arguments(argc, argv), stdout, stderr);
}
