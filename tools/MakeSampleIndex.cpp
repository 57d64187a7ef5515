// Writes a sample index file for trying the program: numbers 200 to 1023,
// used blocks below 900 except every seventh number, empty blocks from 900
// on. So 401 is used and 950 is empty.

#include "index/BlockLayout.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>

namespace {

constexpr std::int32_t LastSampleNumber = 1023;

bool SampleBlockUsed(std::int32_t number)
{
    return number < 900 && number % 7 != 0;
}

void PutLittleEndian(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make-sample-index FILE\n";
        return 64;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    for (std::int32_t number = FirstNumber; number <= LastSampleNumber; ++number) {
        for (std::int64_t index = 0; index < BlockEntries; ++index) {
            std::array<unsigned char, EntrySize> entry{};
            // A used block has a used entry every third place; the rest of
            // each entry is filler that tells where it came from.
            const bool used = SampleBlockUsed(number) && index % 3 == 0;
            PutLittleEndian(entry.data(), used ? static_cast<std::uint32_t>(number * 1000 + index)
                                               : static_cast<std::uint32_t>(EmptyMark));
            PutLittleEndian(entry.data() + 4, static_cast<std::uint32_t>(number));
            PutLittleEndian(entry.data() + 8, static_cast<std::uint32_t>(index));
            out.write(reinterpret_cast<const char*>(entry.data()), EntrySize);
        }
    }
    out.close();
    if (!out) {
        std::cerr << "make-sample-index: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
