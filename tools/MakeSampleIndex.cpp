// Writes a sample index file for trying the program: numbers 200 to 1023,
// used blocks below 900 except every seventh number, empty blocks from 900
// on. So 401 is used and 950 is empty. A file already there is left alone
// unless --force is given: it may be a real index.

#include "index/BlockLayout.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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

constexpr const char* Usage =
    "Usage: make-sample-index [--force] FILE\n"
    "Writes a sample Anim.idx to FILE: numbers 200 to 1023, 401 used, 950 empty.\n"
    "  --force  write over FILE when it is there already\n"
    "  --help   show this help and end\n";

} // namespace

int main(int argc, char* argv[])
{
    bool force = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (argument == "--force" && !force) {
            force = true;
        } else if (argument.starts_with("-") || !file.empty()) {
            std::cerr << "make-sample-index: unexpected '" << argument << "'\n" << Usage;
            return 64;
        } else {
            file = argument;
        }
    }
    if (file.empty()) {
        std::cerr << "make-sample-index: no FILE given\n" << Usage;
        return 64;
    }
    std::error_code error;
    if (!force && std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found) {
        std::cerr << "make-sample-index: " << file << " is there already; give --force to write over it\n";
        return 1;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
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
        std::cerr << "make-sample-index: cannot write " << file << '\n';
        return 1;
    }
    return 0;
}
