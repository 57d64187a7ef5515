#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// Where standard input, output or error is closed, takes its number with
/// the null device, opened the other way round (standard output for
/// reading), so that using it fails as on a closed stream while no file the
/// program opens gets that number: an Anim.idx opened as standard output
/// would take every line printed. To be called first thing. On Windows,
/// nothing: a file's handle never becomes a standard stream.
void KeepStandardStreamsTaken();

/// The program's arguments after its name, as UTF-8 on every system (on
/// Windows they are taken from the wide command line, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

/// Writes `utf8` to `stream` (standard output or error) so that it reads
/// right: on Windows, to a console as UTF-16 text, whatever the console's
/// code page (which is left alone: other programs share it), in pieces the
/// console takes, and to a file or pipe as the UTF-8 bytes; on POSIX, as the
/// bytes. Returns whether all of it was written (or buffered to be).
bool WriteText(std::FILE* stream, std::string_view utf8);

/// Whether `stream` (standard output or error) is a terminal, or on Windows
/// a console, that a person reads.
bool IsTerminal(std::FILE* stream);

/// Whether text beyond ASCII written to standard output shows as meant: on
/// POSIX, when the user's locale (LC_ALL, LC_CTYPE, LANG) is a UTF-8 one; on
/// Windows, always (see WriteText).
bool OutputTakesUtf8();
