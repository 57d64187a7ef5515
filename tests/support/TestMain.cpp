// The test programs' main. Run as `PROGRAM --probe-open FILE` it only tries
// to open FILE as the program does and exits 0 when that succeeds, 1 when it
// is refused: the second process of the tests that check the file is held.

#include "platform/Exception.h"
#include "platform/FileStream.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--probe-open") == 0) {
        try {
            TFileStream probe(argv[2]);
            return 0;
        } catch (const EFOpenError&) {
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
