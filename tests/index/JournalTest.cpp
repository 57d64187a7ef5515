// What the next open does with a journal found beside "Anim.idx": a sealed
// one is played back and the user told; one that is not sealed is removed;
// a sealed one that cannot be played back stops every command, and nothing
// changes.

#include "index/BlockLayout.h"
#include "index/BlockStatus.h"
#include "index/Checksum.h"
#include "index/CopyBlock.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 211; the journal holds the old bytes of 208 to 210, two of
// them alike, and the file has part of a copy over them.
Bytes Untouched()
{
    Bytes file = EmptyIndex(12);
    const Bytes alike = BlockBytes(file, 209);
    std::copy(alike.begin(), alike.end(), file.begin() + BlockOffset(210));
    return file;
}

Bytes PartCopied()
{
    Bytes file = Untouched();
    SetFirstField(file, 208, 3, 7);
    SetFirstField(file, 209, 0, 7);
    return file;
}

// A journal of the form before the history, as a copy onto `ranges` (first
// number and count) of Untouched() left it when stopped: committed, never
// finished. Written here, apart from the program's own code.
Bytes EarlierJournal(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges)
{
    const Bytes file = Untouched();
    WriteFile("Anim.idx", file);
    const auto put = [](Bytes& bytes, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> 8 * i));
    };
    Bytes journal = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '2'};
    put(journal, file.size(), 8);
    put(journal, BlockSize, 8);
    put(journal, ranges.size(), 8);
    std::vector<Bytes> blocks;
    for (const auto& [first, count] : ranges) {
        put(journal, static_cast<std::uint64_t>(BlockOffset(first)), 8);
        put(journal, static_cast<std::uint64_t>(count) * BlockSize, 8);
        for (std::int32_t number = first; number < first + count; ++number)
            blocks.push_back(BlockBytes(file, number));
    }
    for (std::size_t at = 0; at < blocks.size();) {
        std::size_t run = 1;
        while (at + run < blocks.size() && blocks[at + run] == blocks[at])
            ++run;
        put(journal, run, 4);
        journal.insert(journal.end(), blocks[at].begin(), blocks[at].end());
        at += run;
    }
    Checksum checksum;
    checksum.Add(journal.data(), journal.size());
    journal.insert(journal.end(), {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'});
    put(journal, checksum.Value(), 8);
    return journal;
}

// A whole journal of blocks 208 to 210.
Bytes WholeJournal()
{
    const Bytes journal = EarlierJournal({{208, 3}});
    WriteFile("Anim.idx-journal", journal);
    return journal;
}

// The same journal in the first form of one range: its offset and length
// in the header, beside the file's size and the block size.
Bytes EarlierFormJournal()
{
    const Bytes journal = WholeJournal();
    Bytes earlier = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '1'};
    earlier.insert(earlier.end(), journal.begin() + 8, journal.begin() + 16);   // file size
    earlier.insert(earlier.end(), journal.begin() + 32, journal.begin() + 48);  // offset, length
    earlier.insert(earlier.end(), journal.begin() + 16, journal.begin() + 24);  // block size
    earlier.insert(earlier.end(), journal.begin() + 48, journal.end());
    return earlier;
}

// The journal of a plan of two copies, onto 208 and onto 209 to 210.
Bytes PlanJournal()
{
    return EarlierJournal({{208, 1}, {209, 2}});
}

struct Found {
    const char* name;
    std::function<void()> lay;   // lays the journal (and the file) out
    std::string error;           // what every command then says
    std::string notice;          // what the user is told
    bool restored;               // whether the file is Untouched() afterwards
    bool journalStays;
};

void PrintTo(const Found& row, std::ostream* out)
{
    *out << row.name;
}

const std::string Undone = "Прерванное копирование в блоки 208–210 отменено: блоки возвращены как были. Копирование можно просто повторить.";

class JournalTest : public ::testing::TestWithParam<Found> {
protected:
    WorkingFolder folder;
};

TEST_P(JournalTest, TheNextOpenDealsWithIt)
{
    const Found& row = GetParam();
    row.lay();
    const Bytes file = ReadFile("Anim.idx");
    MessageRecorder recorder;
    std::string error;
    try {
        BlockStatus({"208"});
    } catch (const Exception& raised) {
        error = raised.Message();
    }
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(recorder.texts, row.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.notice});
    EXPECT_EQ(ReadFile("Anim.idx"), row.restored ? Untouched() : file);
    EXPECT_EQ(fs::exists("Anim.idx-journal"), row.journalStays);
    EXPECT_NO_THROW(TFileStream("Anim.idx")) << "the file is still held";
}

// The journal's bytes changed by `change`, over a part-copied file.
std::function<void()> Changed(std::function<void(Bytes&)> change)
{
    return [change] {
        Bytes journal = WholeJournal();
        change(journal);
        WriteFile("Anim.idx-journal", journal);
        WriteFile("Anim.idx", PartCopied());
    };
}

void Reseal(Bytes& journal)
{
    Checksum checksum;
    checksum.Add(journal.data(), journal.size() - 16);
    const std::uint64_t value = checksum.Value();
    for (int i = 0; i < 8; ++i)
        journal[journal.size() - 8 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> 8 * i);
}

// The same, sealed anew: its checksum made again over the changed bytes.
std::function<void()> ChangedAndSealed(std::function<void(Bytes&)> change)
{
    return Changed([change](Bytes& journal) {
        change(journal);
        Reseal(journal);
    });
}

// `make`'s journal, sealed anew, over a part-copied file.
std::function<void()> Laid(Bytes (*make)())
{
    return [make] {
        Bytes journal = make();
        Reseal(journal);
        WriteFile("Anim.idx-journal", journal);
        WriteFile("Anim.idx", PartCopied());
    };
}

const std::string Kept = "; it is kept, and Anim.idx is left as it is";

INSTANTIATE_TEST_SUITE_P(
    Journals, JournalTest,
    ::testing::Values(
        Found{"Whole", Changed([](Bytes&) {}), "", Undone, true, false},
        Found{"CutShort", Changed([](Bytes& j) { j.resize(j.size() - 100); }), "", "", false, false},
        Found{"WithoutItsEnd", Changed([](Bytes& j) { j.resize(j.size() - 16); }), "", "", false, false},
        Found{"ZerosAtItsEnd", Changed([](Bytes& j) { std::fill(j.end() - 600, j.end(), 0); }), "", "", false, false},
        Found{"AByteChanged", Changed([](Bytes& j) { j[1000] ^= 0x20; }), "", "", false, false},
        Found{"Empty", Changed([](Bytes& j) { j.clear(); }), "", "", false, false},
        // The commit point: the end mark overwritten once the copy is on disk.
        Found{"Unsealed", Changed([](Bytes& j) { std::fill(j.end() - 16, j.end() - 8, 0); }), "", "", false, false},
        Found{"OfTheEarlierForm", Laid(EarlierFormJournal), "", Undone, true, false},
        Found{"OfAPlan", Laid(PlanJournal), "",
              "Прерванный план из 2 копирований отменён: блоки возвращены как были. План можно просто применить снова.",
              true, false},
        Found{"SealedByAnotherVersion", ChangedAndSealed([](Bytes& j) { j[7] = '3'; }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"SealedWithAnotherBlockSize", ChangedAndSealed([](Bytes& j) { j[16] = 0x68, j[17] = 0x10; }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: its blocks are of 4200 bytes" + Kept,
              "", false, true},
        Found{"SealedWithARunOfNoBlocks", ChangedAndSealed([](Bytes& j) { std::fill(j.begin() + 48, j.begin() + 52, 0); }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"SealedWithMoreRangesThanItHolds", ChangedAndSealed([](Bytes& j) { j[24] = 0xFF, j[30] = 0x7F; }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"SealedWithARangeOffABlock", ChangedAndSealed([](Bytes& j) { j[32] += 12; }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        // A block more than the ranges take, or a record of no block with
        // the totals right.
        Found{"SealedWithMoreRecordsThanItsRangesTake",
              ChangedAndSealed([](Bytes& j) {
                  const Bytes last(j.end() - 16 - 2104, j.end() - 16);
                  j.insert(j.end() - 16, last.begin(), last.end());
              }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"SealedWithARecordOfNoBlock",
              ChangedAndSealed([](Bytes& j) {
                  Bytes none(2104, 0xFF);
                  std::fill_n(none.begin(), 4, 0);
                  j.insert(j.end() - 16, none.begin(), none.end());
              }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"SealedWithARangeLongerThanItsBlocks", ChangedAndSealed([](Bytes& j) { j[40] = 0xD0, j[41] = 0x20; }),
              "Cannot undo the interrupted copy that Anim.idx-journal records: it is written in a form this version "
              "does not read" + Kept,
              "", false, true},
        Found{"ForAFileOfAnotherSize",
              [] {
                  WholeJournal();
                  Bytes grown = PartCopied();
                  grown.resize(grown.size() + BlockSize, 0xFF);
                  WriteFile("Anim.idx", grown);
              },
              "Cannot undo the interrupted copy that Anim.idx-journal records: it was made for a file of 25200 "
              "bytes, and Anim.idx has 27300" + Kept,
              "", false, true},
        Found{"AFolder",
              [] {
                  WriteFile("Anim.idx", PartCopied());
                  fs::create_directory("Anim.idx-journal");
              },
              "Cannot open file Anim.idx-journal", "", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two looks meet one journal that is not sealed: the other removes it just
// before this one opens it, or just before this one removes it. Gone is no
// journal, and the look goes on.
TEST(JournalRaceTest, AJournalAnotherLookRemovesFirstIsNone)
{
    for (const SystemCall raced : {SystemCall::Open, SystemCall::Delete}) {
        WorkingFolder folder;
        Changed([](Bytes& j) { j.resize(j.size() - 100); })();
        {
            FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
                if (call == raced && details.file.ends_with("-journal"))
                    fs::remove(details.file);
                return sysfile::InjectedFault{};
            });
            EXPECT_NO_THROW(BlockStatus({"208"})) << static_cast<int>(raced);
        }
        EXPECT_FALSE(fs::exists("Anim.idx-journal"));
    }
}

// A journal that another program will not let go (held open on Windows) is
// left for a later command, and the look and the copy go on: one that is
// not sealed was cut off before it touched the file; a sealed one, once
// played back, has its seal broken before it goes, and is no journal to
// play back again over what came after it.
TEST(JournalHeldTest, AJournalThatCannotGoStopsNoCommand)
{
    for (const bool sealed : {false, true}) {
        WorkingFolder folder;
        Changed([sealed](Bytes& j) {
            if (!sealed)
                j.resize(j.size() - 100);
        })();
        {
            MessageRecorder quiet;
            FaultHookScope hook([](SystemCall call, const sysfile::CallDetails& details) {
                return sysfile::InjectedFault{call == SystemCall::Delete && details.file.ends_with("-journal") ? EACCES : 0};
            });
            EXPECT_NO_THROW(BlockStatus({"208"}));
            EXPECT_TRUE(ReadFile("Anim.idx") == (sealed ? Untouched() : PartCopied())) << sealed;
            // A later change writes the journal's blocks again.
            WriteFile("Anim.idx", PartCopied());
            EXPECT_NO_THROW(CopyBlock("208", "211"));
            const Bytes copied = WithBlockCopied(PartCopied(), 208, 211);
            EXPECT_TRUE(ReadFile("Anim.idx") == copied) << sealed;
            EXPECT_NO_THROW(BlockStatus({"208"}));
            EXPECT_TRUE(ReadFile("Anim.idx") == copied) << sealed << ": the journal played back over a later change";
        }
        EXPECT_TRUE(fs::exists("Anim.idx-journal")) << sealed;
    }
}

} // namespace
