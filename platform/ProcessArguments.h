#pragma once

#include <string>
#include <vector>

/// The program's arguments after its name, as UTF-8 on every system (on
/// Windows they are taken from the wide command line, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

/// Makes the console show UTF-8 output as text (a no-op where it already does).
void UseUtf8Output();

/// Whether text beyond ASCII written to standard output shows as meant: on
/// POSIX, when the user's locale (LC_ALL, LC_CTYPE, LANG) is a UTF-8 one; on
/// Windows, always, once UseUtf8Output has run.
bool OutputTakesUtf8();
