// Holds StrToInt against the reference reading of the grammar: any
// difference in value, or in accepting or refusing, or a wrong error text,
// stops the fuzzer.

#include "platform/Exception.h"
#include "platform/StrToInt.h"
#include "tests/fuzz/ReferenceStrToInt.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = ReferenceStrToInt(text);
    try {
        const std::int32_t value = StrToInt(text);
        if (!expected || *expected != value) {
            std::fprintf(stderr, "accepted as %d, reference says %s\n", value,
                         expected ? std::to_string(*expected).c_str() : "refused");
            std::abort();
        }
    } catch (const EConvertError& error) {
        if (expected) {
            std::fprintf(stderr, "refused, reference says %d\n", *expected);
            std::abort();
        }
        if (error.Message() != "'" + text + "' is not a valid integer value")
            std::abort();
    }
    return 0;
}
