#pragma once

#include <string>
#include <vector>

/// The program's arguments after its name, as UTF-8 on every system (on
/// Windows they are taken from the wide command line, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

/// While it lives, the console shows UTF-8 output as text (a no-op where it
/// already does). The console is shared with the programs that run in it
/// after this one: its code page is put back as it was found on every way
/// out, a console control event (Ctrl-C, closing it) included.
class Utf8Output {
public:
    Utf8Output();
    ~Utf8Output();
    Utf8Output(const Utf8Output&) = delete;
    Utf8Output& operator=(const Utf8Output&) = delete;
};

/// Whether text beyond ASCII written to standard output shows as meant: on
/// POSIX, when the user's locale (LC_ALL, LC_CTYPE, LANG) is a UTF-8 one; on
/// Windows, always, while a Utf8Output lives.
bool OutputTakesUtf8();
