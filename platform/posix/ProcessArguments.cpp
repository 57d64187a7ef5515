// POSIX: arguments arrive as the bytes the caller gave; terminals take UTF-8.

#include "platform/ProcessArguments.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

void KeepStandardStreamsTaken()
{
    for (const int number : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(number, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest number free is this one, those before it being taken.
        const int null = open("/dev/null", number == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null != -1 && null != number) {
            dup2(null, number);
            close(null);
        }
    }
}

std::vector<std::string> Utf8Arguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool WriteText(std::FILE* stream, std::string_view utf8)
{
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool OutputTakesUtf8()
{
    // The program itself runs in the "C" locale; the user's is asked for
    // just this once.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string kept = previous ? previous : "C";
    const bool utf8 = std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, kept.c_str());
    return utf8;
}
