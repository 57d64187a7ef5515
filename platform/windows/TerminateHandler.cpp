// The handler the MinGW-w64 programs end by when an exception leaves every
// catch (a fault of the program's, never an outcome). It takes the place of
// the C++ library's own, whose demangler, there only to name the exception's
// type, is a tenth of a 32-bit program. It says what the exception says, on
// standard error where there is one, and aborts as the library's does.

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
            std::fputs("terminate called after throwing an exception\n  what():  ", stderr);
            std::fputs(thrown.what(), stderr);
            std::fputs("\n", stderr);
        } catch (...) {
            std::fputs("terminate called after throwing an exception\n", stderr);
        }
    } else {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::abort();
}

} // namespace __gnu_cxx
