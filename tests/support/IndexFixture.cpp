/*
 * Builds index files in memory for the tests, puts them on disk in a temporary working folder and
 * reads back what the tested code left there. A test usually starts from EmptyIndex, marks blocks
 * as used with SetFirstField and writes the bytes out; BlockBytes and WithBlockCopied give the
 * contents to compare with. The working folder and the message presenter belong to the whole
 * process, so their guards save the previous one and restore it, and nested guards must end in
 * reverse order.
 */
#include "tests/support/IndexFixture.h"

#include "index/BlockLayout.h"
#include "index/Checksum.h"
#include "index/history/History.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

WorkingFolder::WorkingFolder() : previous_(fs::current_path())
{
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("index-test-" + std::to_string(random()));
        // False means that the name is already there, perhaps another run's folder, so another
        // number is tried.
        if (fs::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder");
    fs::current_path(path_);
}

WorkingFolder::~WorkingFolder()
{
    // Left before it is deleted, since Windows does not remove a process's current folder.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Bytes EmptyIndex(int blocks)
{
    Bytes file(static_cast<std::size_t>(blocks * BlockSize));
    for (std::size_t entry = 0; entry * EntrySize < file.size(); ++entry) {
        unsigned char* at = &file[entry * EntrySize];
        for (int i = 0; i < 4; ++i)
            at[i] = 0xFF;
        // Setting the lowest bit keeps a sum that wraps from giving zero: entry 35, byte 10 is 245
        // + 10 + 1 = 256, cut to 0 and stored as 1.
        for (int i = 4; i < EntrySize; ++i)
            at[i] = static_cast<unsigned char>(entry * 7 + static_cast<std::size_t>(i) + 1) | 0x01;
    }
    return file;
}

void SetFirstField(Bytes& file, std::int32_t number, int entry, std::int32_t value)
{
    const auto at = static_cast<std::size_t>(BlockOffset(number) + entry * EntrySize);
    // Stored lowest byte first, so -2 becomes FE FF FF FF; a field of -1 is the four FF bytes of
    // an empty entry.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        file.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(bits >> (8 * i));
}

Bytes BlockBytes(const Bytes& file, std::int32_t number)
{
    const auto begin = file.begin() + BlockOffset(number);
    return Bytes(begin, begin + BlockSize);
}

Bytes WithBlockCopied(Bytes file, std::int32_t from, std::int32_t to)
{
    const Bytes block = BlockBytes(file, from);
    std::copy(block.begin(), block.end(), file.begin() + BlockOffset(to));
    return file;
}

bool MakeSymlink(const fs::path& target, const fs::path& link, bool folder)
{
    std::error_code error;
    if (folder)
        fs::create_directory_symlink(target, link, error);
    else
        fs::create_symlink(target, link, error);
    return !error && fs::is_symlink(fs::symlink_status(link));
}

std::string Here(std::string text)
{
    if (const auto at = text.find("{here}"); at != std::string::npos)
        text.replace(at, 6, fs::current_path().string());
    return text;
}

Bytes TwentyBlocksFourUsed()
{
    // The uses include a first field of 0, a negative one and one in the last entry, 174, so a
    // check for positive values or a scan that ends early would miss some.
    Bytes file = EmptyIndex(20);
    SetFirstField(file, 201, 0, 7);
    SetFirstField(file, 202, 174, 0);
    SetFirstField(file, 203, 90, -2);
    SetFirstField(file, 205, 3, 1);
    return file;
}

void WriteSealedJournal(const fs::path& path, const Bytes& file, std::int32_t number)
{
    const auto put = [](Bytes& bytes, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> 8 * i));
    };
    Bytes journal = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '1'};
    put(journal, file.size(), 8);
    put(journal, static_cast<std::uint64_t>(BlockOffset(number)), 8);
    put(journal, BlockSize, 8);
    put(journal, BlockSize, 8);
    put(journal, 1, 4);
    const Bytes block = BlockBytes(file, number);
    journal.insert(journal.end(), block.begin(), block.end());
    // The checksum covers the 44 bytes of head and the 2100 of the block, but not the end mark
    // that follows.
    Checksum checksum;
    checksum.Add(journal.data(), journal.size());
    journal.insert(journal.end(), {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'});
    put(journal, checksum.Value(), 8);
    WriteFile(path, journal);
}

std::vector<std::string> HistoryOf(const fs::path& index)
{
    const fs::path name = index.string() + "-history";
    if (!fs::exists(name))
        return {};
    TFileStream history(name.string(), TFileMode::OpenRead);
    std::vector<std::string> made;
    for (const Record& record : AllRecords(history).records) {
        if (record.state == RecordState::Made)
            made.push_back(record.head.origin);
    }
    return made;
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const fs::path& path)
{
    // A file that cannot be opened yields no bytes and no error, so a missing file reads like an
    // empty one.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MessageRecorder::MessageRecorder()
    : previous_(SetMessagePresenter([this](const std::string& text) {
          // Stored before onShow runs, so the callback already finds this text in texts.
          texts.push_back(text);
          if (onShow)
              onShow(text);
      }))
{
}

MessageRecorder::~MessageRecorder()
{
    SetMessagePresenter(previous_);
}
