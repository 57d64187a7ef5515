// Lays arbitrary bytes beside a small "Anim.idx" as its journal and opens
// the file as the next command would. Never a crash or an overflow; the file
// changes only when the journal is sealed and fits it, and then into the
// blocks the journal records; a journal that is kept comes with an error.
//
// Both forms are read: one range in the header ("BRVKJRN1"), or a list of
// ranges after it ("BRVKJRN2").
//
// Input: byte 0 chooses whether the fuzzer seals the rest itself (an end
// mark and the checksum after it), so that the reading past the seal is
// explored too; the rest is the journal.
//
// A third mode damages a real history of three copies instead: the input
// names where, and the bytes laid over it there. Whatever the damage, after
// every command (the open, the list, undo, forget):
// - the file is written nowhere outside the blocks those copies wrote, and
//   each of those is whole as before the copy or as after it;
// - what the list names as newest is what undo names;
// - a record whose trailer the damage left whole (a sealed one) is never cut
//   away as one cut off, and the list names each of them;
// - undo takes back only the newest of them: never an older change while a
//   newer sealed record stands, whatever that one's head holds.

#include "index/BlockStatus.h"
#include "index/CopyBlock.h"
#include "index/Checksum.h"
#include "index/OpenIndexFile.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/ShowMessage.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t Block = 2100;
constexpr std::size_t Blocks = 3;
constexpr std::array<unsigned char, 8> EndMark = {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "journal fuzzer: %s\n", what.c_str());
    std::abort();
}

Bytes ReadAll(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const char* name, const Bytes& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t Get(const unsigned char* at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

bool IsSealed(const Bytes& journal)
{
    if (journal.size() < 48)  // the shortest header (32 bytes) and the trailer
        return false;
    const std::size_t body = journal.size() - 16;
    if (!std::equal(EndMark.begin(), EndMark.end(), journal.begin() + static_cast<std::ptrdiff_t>(body)))
        return false;
    Checksum checksum;
    checksum.Add(journal.data(), body);
    return Get(&journal[body + 8], 8) == checksum.Value();
}

// The file as a sealed journal that was played back leaves it: the blocks
// of its records, each as many times as it says, over its ranges in order.
// A journal of one range in the earlier form holds the range in its header.
Bytes PlayedBack(Bytes file, const Bytes& journal)
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // offset, length
    std::size_t records = 0;
    if (journal[7] == '2') {
        const std::size_t count = static_cast<std::size_t>(Get(&journal[24], 8));
        for (std::size_t i = 0; i < count; ++i)
            ranges.emplace_back(Get(&journal[32 + 16 * i], 8), Get(&journal[40 + 16 * i], 8));
        records = 32 + 16 * count;
    } else {
        ranges.emplace_back(Get(&journal[16], 8), Get(&journal[24], 8));
        records = 40;
    }
    std::size_t range = 0;
    std::size_t at = ranges[0].first;
    for (std::size_t record = records; record + 2104 <= journal.size() - 16; record += 2104) {
        for (std::uint64_t n = Get(&journal[record], 4); n > 0; --n, at += Block) {
            while (at >= ranges[range].first + ranges[range].second)
                at = ranges[++range].first;
            if (at + Block > file.size())
                Fail("a journal was played back past the end of the file");
            std::memcpy(&file[at], &journal[record + 4], Block);
        }
    }
    return file;
}

// The trailer this fuzzer seals a history's last record with, written here
// apart from the program's own code: the end mark, the checksum of the
// record before it, the record's length, its digests' length (taken to be 8,
// one packed digest, as in the seeds) and the state `state` picks.
void SealRecord(Bytes& history, unsigned state)
{
    static const char* const states[] = {"PENDING\0", "MADE\0\0\0\0", "UNDOING\0", "REDONE\0\0"};
    Checksum checksum;
    checksum.Add(history.data(), history.size());
    const std::uint64_t fields[] = {checksum.Value(), history.size() + 40, 8};
    history.insert(history.end(), {'B', 'R', 'V', 'K', 'E', 'N', 'D', '2'});
    for (const std::uint64_t field : fields) {
        for (int i = 0; i < 8; ++i)
            history.push_back(static_cast<unsigned char>(field >> 8 * i));
    }
    history.insert(history.end(), states[state], states[state] + 8);
}

// Arbitrary bytes as the history, its last record sealed by the fuzzer when
// asked: the next holder of the file either refuses with an error and
// changes nothing, or deals with the history's end once: afterwards the
// history is what it was or a part of it from its start, the file changed
// only when the history lost its end, and looks (the list, a dry run of
// undo) and a second holder find nothing more to do.
void FuzzHistory(Bytes history, const Bytes& file)
{
    WriteAll("Anim.idx", file);
    WriteAll("Anim.idx-history", history);
    bool failed = false;
    try {
        OpenIndexFile();
    } catch (const Exception&) {
        failed = true;
    }
    const Bytes after = ReadAll("Anim.idx");
    const Bytes left = ReadAll("Anim.idx-history");
    if (failed) {
        if (left != history || after != file)
            Fail("an error, and the history not kept or the file changed");
        return;
    }
    if (left.size() > history.size() || !std::equal(left.begin(), left.end(), history.begin()))
        Fail("the history is not what it was, nor a part of it from its start");
    if (after != file && left.size() == history.size())
        Fail("the file changed, and the history kept the record that changed it");
    for (const auto& next : {std::function<void()>([] { RecordedChanges(); }),
                             std::function<void()>([] { UndoNewestChange(UndoMode::DryRun); }),
                             std::function<void()>([] { OpenIndexFile(); })}) {
        try {
            next();
        } catch (const Exception&) {
        }
        if (ReadAll("Anim.idx") != after || ReadAll("Anim.idx-history") != left)
            Fail("a look, or a second holder, found more to do");
    }
}

// Blocks 200 to 207, 201 to 203 in use and copied onto 205 to 207, one
// record a copy; made once by the program itself. `ends`: where each
// record ends, oldest first.
struct ThreeCopies {
    Bytes before;
    Bytes file;
    Bytes history;
    std::vector<std::size_t> ends;
};

ThreeCopies& Made()
{
    static ThreeCopies made;
    return made;
}

void MakeThreeCopies()
{
    Bytes file(8 * Block);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(i % 12 < 4 ? 0xFF : i * 7);
    for (std::size_t block = 1; block <= 3; ++block)
        file[block * Block + 12 * block] = 0;
    WriteAll("Anim.idx", file);
    unlink("Anim.idx-history");
    for (const char* const copy : {"201", "202", "203"})
        CopyBlock(copy, std::to_string(std::atoi(copy) + 4));
    Made() = {file, ReadAll("Anim.idx"), ReadAll("Anim.idx-history"), {}};
    const Bytes& history = Made().history;
    // Walked back from the end by each trailer's length.
    for (std::size_t end = history.size(); end >= 40;) {
        Made().ends.insert(Made().ends.begin(), end);
        end -= static_cast<std::size_t>(Get(&history[end - 24], 8));
    }
    if (Made().ends.size() != 3)
        Fail("the three copies made no history of three records");
}

// The history of three copies with `damage` laid over it at `at` (from its
// end when `fromEnd`, where the newest record lies), its length as `cut`
// says: every command leaves the blocks before 205 as they are.
void FuzzDamagedHistory(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return;
    const ThreeCopies& made = Made();
    Bytes history = made.history;
    const std::size_t at = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % history.size();
    const bool fromEnd = (data[2] & 1) != 0;
    const std::size_t place = fromEnd ? history.size() - 1 - at : at;
    for (std::size_t i = 4; i < size && place + i - 4 < history.size(); ++i)
        history[place + i - 4] ^= data[i];
    // Cut short by up to 255 bytes, as a power cut leaves a record.
    history.resize(history.size() - std::min<std::size_t>(data[3] >> 1, history.size()));
    WriteAll("Anim.idx", made.file);
    WriteAll("Anim.idx-history", history);
    // The records whose trailers are as they were: sealed, whatever else
    // the damage reached.
    std::vector<std::size_t> sealed;
    for (std::size_t i = 0; i < made.ends.size(); ++i) {
        const std::size_t end = made.ends[i];
        if (end <= history.size() &&
            std::equal(history.begin() + static_cast<std::ptrdiff_t>(end - 40), history.begin() + static_cast<std::ptrdiff_t>(end),
                       made.history.begin() + static_cast<std::ptrdiff_t>(end - 40)))
            sealed.push_back(i);
    }
    // Those of them the history still holds, oldest first.
    const auto standing = [&] {
        const std::size_t size = ReadAll("Anim.idx-history").size();
        std::vector<std::size_t> left;
        for (const std::size_t i : sealed) {
            if (made.ends[i] <= size)
                left.push_back(i);
        }
        return left;
    };
    const auto wholeBlocks = [&](const char* after) {
        const Bytes now = ReadAll("Anim.idx");
        if (now.size() != made.file.size() || !std::equal(now.begin(), now.begin() + 5 * Block, made.file.begin()))
            Fail(std::string("the file was written outside the recorded blocks by ") + after);
        for (std::size_t block = 5; block < 8; ++block) {
            const auto at = static_cast<std::ptrdiff_t>(block * Block);
            if (!std::equal(now.begin() + at, now.begin() + at + Block, made.file.begin() + at) &&
                !std::equal(now.begin() + at, now.begin() + at + Block, made.before.begin() + at))
                Fail(std::string("a block was left neither as before nor as after by ") + after);
        }
    };
    const auto attempt = [](const std::function<void()>& command) {
        try {
            command();
        } catch (const Exception&) {
        }
    };
    attempt([] { OpenIndexFile(); });
    wholeBlocks("the open");
    if (standing() != sealed)
        Fail("the open cut away a sealed record");
    for (int step = 0; step < 5; ++step) {
        std::optional<RecordedChange> listed;
        std::optional<RecordedChange> named;
        bool looked = true;
        std::vector<std::size_t> before = standing();
        try {
            const std::vector<RecordedChange> changes = RecordedChanges();
            if (changes.size() < before.size())
                Fail("the list does not name every sealed record");
            if (!changes.empty())
                listed = changes.front();
            named = UndoNewestChange(UndoMode::DryRun).change;
        } catch (const Exception&) {
            looked = false;
        }
        if (looked && listed != named)
            Fail("the list and undo name different changes");
        if (looked && !named)
            break;
        const Bytes file = ReadAll("Anim.idx");
        attempt([] {
            if (UndoNewestChange(UndoMode::Undo).refusal)
                UndoNewestChange(UndoMode::Forget);
        });
        wholeBlocks("undo");
        const Bytes now = ReadAll("Anim.idx");
        for (std::size_t block = 5; block < 8 && !before.empty(); ++block) {
            const auto at = static_cast<std::ptrdiff_t>(block * Block);
            if (block != 5 + before.back() && !std::equal(now.begin() + at, now.begin() + at + Block, file.begin() + at))
                Fail("undo took back another change than the newest sealed one");
        }
        const std::vector<std::size_t> after = standing();
        if (!before.empty())
            before.pop_back();
        if (after.size() < before.size() || !std::equal(before.begin(), before.end(), after.begin()))
            Fail("undo or forget dropped a sealed record older than the newest");
    }
}

// Removes the files that records of a foreign file were set aside in.
void RemoveSetAside()
{
    if (DIR* folder = opendir(".")) {
        while (const dirent* entry = readdir(folder)) {
            if (std::strncmp(entry->d_name, "Anim.idx-history-aside-", 23) == 0)
                unlink(entry->d_name);
        }
        closedir(folder);
    }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char folder[] = "/dev/shm/journal-fuzz-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
    std::atexit([] {
        unlink("Anim.idx");
        unlink("Anim.idx-journal");
        unlink("Anim.idx-history");
        RemoveSetAside();
        rmdir(folder);
    });
    SetNoticePresenter([](const std::string&) {});
    SetMessagePresenter([](const std::string&) {});
    MakeThreeCopies();
    return 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 0x12) == 0x10) {
        FuzzDamagedHistory(data + 1, size - 1);
        unlink("Anim.idx-history");
        RemoveSetAside();
        return 0;
    }
    Bytes journal(data + 1, data + size);
    Bytes file(Blocks * Block);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(i % 12 < 4 ? 0xFF : i * 13);
    // The second bit: the bytes are the history's, not a journal of an
    // earlier version.
    if (data[0] & 2) {
        if (data[0] & 1)
            SealRecord(journal, (data[0] >> 2) & 3);
        FuzzHistory(journal, file);
        unlink("Anim.idx-history");
        RemoveSetAside();
        return 0;
    }
    if (data[0] & 1) {
        Checksum checksum;
        checksum.Add(journal.data(), journal.size());
        journal.insert(journal.end(), EndMark.begin(), EndMark.end());
        for (int i = 0; i < 8; ++i)
            journal.push_back(static_cast<unsigned char>(checksum.Value() >> 8 * i));
    }
    WriteAll("Anim.idx", file);
    WriteAll("Anim.idx-journal", journal);

    bool failed = false;
    try {
        BlockStatus({"200"});
    } catch (const Exception&) {
        failed = true;
    }
    const Bytes after = ReadAll("Anim.idx");
    const bool kept = access("Anim.idx-journal", F_OK) == 0;
    const bool sealed = IsSealed(journal);
    if (failed) {
        if (!sealed || !kept || after != file)
            Fail("an error, and the journal not kept or the file changed");
    } else if (kept) {
        Fail("the journal was kept without an error");
    } else if (!sealed && after != file) {
        Fail("a journal that is not sealed changed the file");
    } else if (sealed && after != PlayedBack(file, journal)) {
        Fail("a sealed journal was played back wrong");
    }
    unlink("Anim.idx-journal");
    return 0;
}
