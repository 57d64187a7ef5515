// Runs the whole copy command on a generated "Anim.idx" and two generated
// texts, and holds the outcome against a small model of what it must be:
// the message or error, and every byte of the file afterwards.
//
// Input: byte 0 gives the number of whole blocks (0-7) and byte 1 the bytes
// of a tail after them (0-31); byte 2 marks which blocks are in use, byte 3
// where their used entry lies and byte 4 what it holds; the rest is the
// source text, a newline, and the new-number text.

#include "index/CopyBlock.h"
#include "index/IndexState.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"
#include "tests/fuzz/ReferenceStrToInt.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t Entry = 12;
constexpr std::size_t Block = 2100;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "model disagrees: %s\n", what.c_str());
    std::abort();
}

Bytes ReadAll()
{
    std::ifstream in("Anim.idx", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of its own in memory-backed storage, kept for the whole run
    // and removed when the fuzzer ends.
    static char folder[] = "/dev/shm/copyblock-fuzz-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
    std::atexit([] {
        unlink("Anim.idx");
        rmdir(folder);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::size_t blocks = data[0] % 8;
    const std::size_t tail = data[1] % 32;
    const std::uint8_t usedMask = data[2];
    const std::size_t usedEntry = data[3] % 175;
    const std::uint32_t usedValues[] = {0, 0xFFFFFFFE, 0x7FFFFFFF, 0x80000000};
    const std::uint32_t usedValue = usedValues[data[4] % 4];
    const std::string texts(reinterpret_cast<const char*>(data + 5), size - 5);
    const auto newline = texts.find('\n');
    if (newline == std::string::npos)
        return 0;
    const std::string sourceText = texts.substr(0, newline);
    const std::string newText = texts.substr(newline + 1);

    // The file: empty entries with telling filler, the marked blocks with one
    // used entry, a tail of arbitrary bytes.
    Bytes file(blocks * Block + tail);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = i % Entry < 4 ? 0xFF : static_cast<unsigned char>(i * 31 + 7);
    for (std::size_t b = 0; b < blocks; ++b) {
        if (usedMask >> b & 1) {
            for (std::size_t k = 0; k < 4; ++k)
                file[b * Block + usedEntry * Entry + k] = static_cast<unsigned char>(usedValue >> (8 * k));
        }
    }
    {
        std::ofstream out("Anim.idx", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    // What must happen.
    std::string expectedError;
    std::string expectedMessage;
    Bytes expectedFile = file;
    const auto source = ReferenceStrToInt(sourceText);
    const auto target = ReferenceStrToInt(newText);
    const auto blockOf = [&](std::int32_t number) { return static_cast<long long>(number) - 200; };
    const auto inFile = [&](std::int32_t number) { return blockOf(number) >= 0 && blockOf(number) < static_cast<long long>(blocks); };
    const std::string range = blocks == 0 ? " номер вне файла! В файле нет ни одного целого блока."
                                          : " номер вне файла! Допустимы номера от 200 до " + std::to_string(199 + blocks) + ".";
    if (!source) {
        expectedError = "'" + sourceText + "' is not a valid integer value";
    } else if (!target) {
        expectedError = "'" + newText + "' is not a valid integer value";
    } else if (!inFile(*source)) {
        expectedMessage = "Исходный" + range;
    } else if (!inFile(*target)) {
        expectedMessage = "Новый" + range;
    } else if (!(usedMask >> blockOf(*source) & 1)) {
        expectedMessage = "Исходный блок пуст!";
    } else if (usedMask >> blockOf(*target) & 1) {
        expectedMessage = "Новый блок используется!";
    } else {
        expectedMessage = "Усё!";
        std::copy_n(file.begin() + blockOf(*source) * Block, Block, expectedFile.begin() + blockOf(*target) * Block);
    }

    // What does happen.
    std::vector<std::string> messages;
    const MessagePresenter previous = SetMessagePresenter([&](const std::string& text) { messages.push_back(text); });
    std::string error;
    try {
        CopyBlock(sourceText, newText);
    } catch (const Exception& e) {
        error = e.Message();
    }
    SetMessagePresenter(previous);

    if (error != expectedError)
        Fail("error '" + error + "', expected '" + expectedError + "'");
    if (messages != (expectedMessage.empty() ? std::vector<std::string>{} : std::vector<std::string>{expectedMessage}))
        Fail("messages differ from '" + expectedMessage + "'");
    if (ReadAll() != expectedFile)
        Fail("the file's bytes differ");
    if (IndexFile)
        Fail("the file was left open");
    try {
        TFileStream again("Anim.idx");
    } catch (const EFOpenError&) {
        Fail("the file was left held");
    }
    return 0;
}
