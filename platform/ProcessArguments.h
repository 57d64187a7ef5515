#pragma once

#include <string>
#include <vector>

/// The program's arguments after its name, as UTF-8 on every system (on
/// Windows they are taken from the wide command line, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

/// Makes the console show UTF-8 output as text (a no-op where it already does).
void UseUtf8Output();
