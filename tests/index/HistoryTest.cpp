// What the next holder of "Anim.idx" does with the end of the history beside
// it: a record of a change cut off (Pending) is played back and goes; one of
// an undoing cut off (Undoing) is finished the same way; a change made stays;
// a record cut off before it was sealed, or bytes that are no record, are cut
// off the history; a sealed record that cannot be played back stops every
// command, and nothing changes. A look leaves the history as it lies.

#include "index/BlockLayout.h"
#include "index/BlockStatus.h"
#include "index/OpenIndexFile.h"
#include "index/history/History.h"
#include "index/history/JournalWriter.h"
#include "index/history/RecordFormat.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Blocks 200 to 211, 201 in use; a copy of 201 to 203 onto 208 to 210 was
// cut off with part of it written.
Bytes Untouched()
{
    Bytes file = EmptyIndex(12);
    for (const std::int32_t number : {201, 202, 203})
        SetFirstField(file, number, 1, number);
    return file;
}

Bytes PartCopied()
{
    return WithBlockCopied(WithBlockCopied(Untouched(), 201, 208), 202, 209);
}

// The digests of the new blocks 208 to 210 as the copy writes them.
std::vector<std::uint32_t> NewDigests()
{
    std::vector<std::uint32_t> digests;
    for (const std::int32_t from : {201, 202, 203})
        digests.push_back(BlockDigest(BlockBytes(Untouched(), from).data()));
    return digests;
}

// The history of a copy made onto 205 before, when `earlier`, then the
// record of the copy onto 208 to 210 as the copy left it: sealed, Pending.
Bytes PendingHistory(bool earlier = false)
{
    WriteFile("Anim.idx", Untouched());
    fs::remove("Anim.idx-history");
    if (earlier) {
        MessageRecorder quiet;
        OpenIndexFile();
        TFileStream file("Anim.idx");
        JournalWriter made(file, {{BlockOffset(205), BlockSize, BlockOffset(201)}}, "copy 201 205");
        made.Append(Untouched().data() + BlockOffset(205), 1);
        made.Commit({0});
        made.Finish();
    }
    {
        TFileStream file("Anim.idx");
        JournalWriter journal(file, {{BlockOffset(208), 3 * BlockSize, BlockOffset(201)}},
                              "copy 201 208 --count 3");
        journal.Append(Untouched().data() + BlockOffset(208), 3);
        journal.Commit(NewDigests());
    }
    return ReadFile("Anim.idx-history");
}

// Lays the history `change` makes of a Pending one over a part-copied file.
std::function<void()> Laid(std::function<void(Bytes&)> change, bool earlier = false)
{
    return [change, earlier] {
        Bytes history = PendingHistory(earlier);
        change(history);
        WriteFile("Anim.idx-history", history);
        WriteFile("Anim.idx", PartCopied());
    };
}

// Its state, the last 8 bytes, as `mark`.
std::function<void(Bytes&)> State(const char (&mark)[9])
{
    return [&mark](Bytes& history) { std::copy(mark, mark + 8, history.end() - 8); };
}

struct Found {
    const char* name;
    std::function<void()> lay;
    std::string error;    // what every command then says
    std::string notice;   // what the user is told
    bool restored;        // whether the file is Untouched() afterwards
    std::size_t listed;   // the changes the history lists afterwards
    bool cut;             // whether bytes after the last whole record go
};

void PrintTo(const Found& row, std::ostream* out)
{
    *out << row.name;
}

class HistoryTest : public ::testing::TestWithParam<Found> {
protected:
    WorkingFolder folder;
};

TEST_P(HistoryTest, TheNextHolderDealsWithItsEnd)
{
    const Found& row = GetParam();
    row.lay();
    const Bytes file = ReadFile("Anim.idx");
    const Bytes history = ReadFile("Anim.idx-history");
    MessageRecorder recorder;
    if (row.notice.empty() && row.error.empty()) {
        // A look that finds nothing to play back leaves the history as it lies.
        BlockStatus({"208"});
        EXPECT_EQ(ReadFile("Anim.idx-history"), history) << "a look changed the history";
    }
    std::string error;
    try {
        OpenIndexFile();
    } catch (const Exception& raised) {
        error = raised.Message();
    }
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(recorder.texts, row.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.notice});
    EXPECT_EQ(ReadFile("Anim.idx"), row.restored ? Untouched() : file);
    EXPECT_EQ(HistoryOf("Anim.idx").size(), row.listed);
    if (row.cut) {
        EXPECT_LT(ReadFile("Anim.idx-history").size(), history.size()) << "nothing was cut off the history";
        EXPECT_EQ(ReadFile("Anim.idx-history").size() % 8, 0u) << "the history was cut amid a record";
    } else if (!row.restored) {
        EXPECT_EQ(ReadFile("Anim.idx-history"), history) << "the history was changed";
    }
}

const std::string Undone = "Прерванное копирование в блоки 208–210 отменено: блоки возвращены как были. Копирование можно просто повторить.";

INSTANTIATE_TEST_SUITE_P(
    Ends, HistoryTest,
    ::testing::Values(
        Found{"Pending", Laid([](Bytes&) {}), "", Undone, true, 0, true},
        Found{"PendingAfterAMadeOne", Laid([](Bytes&) {}, true), "", Undone, true, 1, true},
        Found{"Undoing", Laid(State("UNDOING\0")), "",
              "Прерванная отмена копирования в блоки 208–210 доведена до конца: блоки возвращены как были.", true, 0, true},
        Found{"Made", Laid(State("MADE\0\0\0\0")), "", "", false, 1, false},
        Found{"PendingWithAByteChanged", Laid([](Bytes& h) { h[200] ^= 0x20; }), "", "", false, 0, true},
        Found{"CutShort", Laid([](Bytes& h) { h.resize(h.size() - 100); }, true), "", "", false, 1, true},
        Found{"ZerosAtItsEnd", Laid([](Bytes& h) { std::fill(h.end() - 600, h.end(), 0); }, true), "", "", false, 1, true},
        Found{"BytesAfterAMadeOne",
              Laid([](Bytes& h) {
                  std::copy(std::begin("MADE\0\0\0"), std::begin("MADE\0\0\0") + 8, h.end() - 8);
                  h.insert(h.end(), {'j', 'u', 'n', 'k'});
              }),
              "", "", false, 1, true},
        // A head that counts 2^30 ranges: read as no record, never as one.
        Found{"AHeadOfMoreRangesThanTheHistoryHolds", Laid([](Bytes& h) { h[35] = 0x40; }), "", "", false, 0, true},
        // Damaged, or a later version's: never played back, nothing cut.
        Found{"OfAStateThisVersionDoesNotKnow", Laid(State("REDONE\0\0")), "", "", false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A record is played back only into the file it was made in. Into another
// (one restored from a backup or copied from elsewhere since the change was
// cut off), nothing is written: the record moves to a file of its own beside
// the history, and the notice says so. A block torn between what it held and
// what the copy wrote, each sector the one or the other, is the copy's own,
// and is put back; one with a sector that is neither is another file's.
struct Beside {
    const char* name;
    std::function<Bytes()> file;  // laid beside a history whose newest record is as `state` says
    const char* state;
    std::string why;              // the notice's reason; empty: played back
};

void PrintTo(const Beside& row, std::ostream* out)
{
    *out << row.name;
}

class ForeignFileTest : public ::testing::TestWithParam<Beside> {
protected:
    WorkingFolder folder;
};

TEST_P(ForeignFileTest, GetsNothingWrittenAndTheRecordSetAside)
{
    const Beside& row = GetParam();
    Bytes history = PendingHistory(true);
    std::copy(row.state, row.state + 8, history.end() - 8);
    WriteFile("Anim.idx-history", history);
    const Bytes file = row.file();
    WriteFile("Anim.idx", file);
    MessageRecorder recorder;
    OpenIndexFile();
    EXPECT_EQ(HistoryOf("Anim.idx"), std::vector<std::string>{"copy 201 205"}) << "the earlier change was lost";
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().starts_with("Anim.idx-history-aside-"))
            aside.push_back(entry.path());
    if (row.why.empty()) {
        EXPECT_EQ(ReadFile("Anim.idx"), Untouched());
        EXPECT_TRUE(aside.empty());
        ASSERT_EQ(recorder.texts.size(), 1u);
        EXPECT_EQ(recorder.texts[0].find("Запись"), std::string::npos) << recorder.texts[0];
        return;
    }
    EXPECT_EQ(ReadFile("Anim.idx"), file) << "a foreign file was written";
    ASSERT_EQ(aside.size(), 1u);
    const Bytes kept = ReadFile(aside[0]);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), history.end() - static_cast<std::ptrdiff_t>(kept.size())))
        << "the record set aside is not the one the history held";
    EXPECT_EQ(ReadFile("Anim.idx-history").size() + kept.size(), history.size());
    const std::string work = std::string(row.state) == "UNDOING"
        ? "Запись о прерванной отмене копирования в блоки 208–210"
        : "Запись о прерванном копировании в блоки 208–210";
    EXPECT_EQ(recorder.texts, std::vector<std::string>{work + " не применена: Anim.idx с тех пор заменён другим файлом (" +
                                                       row.why + "), и в нём ничего не изменено. Запись отложена в " +
                                                       aside[0].filename().string() + "."});
}

// Block 208 holding its first `sectors` sectors as the copy wrote them, the
// rest as before.
Bytes TornAt208(int sectors)
{
    Bytes file = Untouched();
    const Bytes written = BlockBytes(Untouched(), 201);
    const std::int64_t to = (BlockOffset(208) / 512 + sectors) * 512 - BlockOffset(208);
    std::copy(written.begin(), written.begin() + to, file.begin() + BlockOffset(208));
    return file;
}

// `file` with the first ten entries of block 208 in use, each its own way.
Bytes LiveEntriesIn208(Bytes file)
{
    for (int entry = 0; entry < 10; ++entry)
        SetFirstField(file, 208, entry, 7000 + entry);
    return file;
}

const std::string In208 = "блок 208 не такой, каким был до копирования или после него";

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFileTest,
    ::testing::Values(
        Beside{"OfAnotherSize",
               [] {
                   Bytes grown = PartCopied();
                   grown.resize(grown.size() + BlockSize, 0xFF);
                   return grown;
               },
               "PENDING", "в нём 27300 байт, а не 25200"},
        // The first such block is named.
        Beside{"WithBlocksInUseThatTheCopyFoundEmpty",
               [] { return WithBlockCopied(WithBlockCopied(Untouched(), 203, 208), 203, 209); }, "PENDING", In208},
        Beside{"WithABlockInUseThatTheUndoingFoundEmpty", [] { return WithBlockCopied(Untouched(), 203, 208); },
               "UNDOING", In208},
        Beside{"WithABlockTornBetweenBeforeAndAfter", [] { return TornAt208(2); }, "PENDING", ""},
        // Some of its sectors as before, one that is neither: another file's.
        Beside{"WithABlockOfLiveEntriesAndTheRestAsBefore", [] { return LiveEntriesIn208(Untouched()); }, "PENDING",
               In208},
        Beside{"WithABlockOfLiveEntriesTheUndoingFoundEmpty", [] { return LiveEntriesIn208(PartCopied()); },
               "UNDOING", In208},
        Beside{"WithTheCopyMadeWhole", [] { return WithBlockCopied(PartCopied(), 203, 210); },
               "UNDOING", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The name a record is set aside under, taken by a link that an archive
// may bring (to a file, or to nothing), is passed by like a file of that
// name: the record goes under the next name, and what the link leads to is
// never written.
TEST(SetAsideTest, WritesNothingThroughALinkAtTheNameAside)
{
    const Bytes outside{1, 2, 3};
    for (const char* leadsTo : {"outside", "gone"}) {
        WorkingFolder folder;
        WriteFile("outside", outside);
        WriteFile("Anim.idx-history", PendingHistory(true));
        std::int64_t time = 0;
        {
            TFileStream history("Anim.idx-history", TFileMode::OpenRead);
            time = NewestRecord(history)->head.time;
        }
        const auto when = static_cast<std::time_t>(time);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&when));
        const std::string aside = std::string("Anim.idx-history-aside-") + stamp;
        if (!MakeSymlink(leadsTo, aside))
            GTEST_SKIP() << NoSymlinkHere;
        const Bytes foreign = WithBlockCopied(Untouched(), 203, 208);
        WriteFile("Anim.idx", foreign);
        MessageRecorder recorder;
        OpenIndexFile();
        EXPECT_EQ(ReadFile("Anim.idx"), foreign) << leadsTo;
        EXPECT_EQ(ReadFile("outside"), outside) << leadsTo;
        EXPECT_FALSE(fs::exists("gone")) << leadsTo;
        EXPECT_EQ(fs::read_symlink(aside), leadsTo);
        EXPECT_EQ(HistoryOf("Anim.idx"), std::vector<std::string>{"copy 201 205"}) << leadsTo;
        ASSERT_EQ(recorder.texts.size(), 1u) << leadsTo;
        EXPECT_TRUE(recorder.texts[0].ends_with("Запись отложена в " + aside + "-2.")) << recorder.texts[0];
        EXPECT_GT(fs::file_size(aside + "-2"), 0u) << leadsTo;
    }
}

// A plan whose second copy is from the block right after the first copy's
// new block, both cut off with their first sectors written: each torn block
// is told by its own source's bytes, and both are put back.
TEST(TornPlanTest, TellsEachBlockByItsOwnSource)
{
    const WorkingFolder folder;
    Bytes before = Untouched();
    SetFirstField(before, 209, 5, 909);
    WriteFile("Anim.idx", before);
    {
        TFileStream file("Anim.idx");
        JournalWriter journal(file,
                              {{BlockOffset(208), BlockSize, BlockOffset(201)},
                               {BlockOffset(210), BlockSize, BlockOffset(209)}},
                              "apply plan");
        journal.Append(before.data() + BlockOffset(208), 1);
        journal.Append(before.data() + BlockOffset(210), 1);
        journal.Commit({BlockDigest(BlockBytes(before, 201).data()), BlockDigest(BlockBytes(before, 209).data())});
    }
    Bytes torn = before;
    for (const auto& [from, to] : {std::pair{201, 208}, std::pair{209, 210}}) {
        const std::int64_t sector = (BlockOffset(to) / 512 + 1) * 512;
        std::copy(before.begin() + BlockOffset(from), before.begin() + BlockOffset(from) + (sector - BlockOffset(to)),
                  torn.begin() + BlockOffset(to));
    }
    ASSERT_NE(torn, before);
    WriteFile("Anim.idx", torn);
    MessageRecorder recorder;
    OpenIndexFile();
    EXPECT_EQ(ReadFile("Anim.idx"), before);
}

// A range longer than the pieces it is read in: a foreign block in its last
// piece is found as one in its first, and the first of two is named.
TEST(ForeignRangeTest, TheFirstForeignBlockOfALongRangeIsNamed)
{
    for (const auto& [foreign, named] : {std::pair{std::vector<std::int32_t>{345}, 345},
                                         std::pair{std::vector<std::int32_t>{290, 345}, 290}}) {
        WorkingFolder folder;
        Bytes before = EmptyIndex(150);
        for (std::int32_t number = 201; number < 271; ++number)
            SetFirstField(before, number, number % 175, number);
        WriteFile("Anim.idx", before);
        {
            TFileStream file("Anim.idx");
            JournalWriter journal(file, {{BlockOffset(280), 70 * BlockSize, BlockOffset(201)}},
                                  "copy 201 280 --count 70");
            journal.Append(before.data() + BlockOffset(280), 70);
            std::vector<std::uint32_t> digests;
            for (std::int32_t number = 201; number < 271; ++number)
                digests.push_back(BlockDigest(BlockBytes(before, number).data()));
            journal.Commit(digests);
        }
        // Half the range written, and blocks since made another's.
        Bytes file = before;
        for (std::int32_t number = 280; number < 315; ++number)
            file = WithBlockCopied(file, number - 79, number);
        for (const std::int32_t number : foreign)
            file = WithBlockCopied(file, 250, number);
        WriteFile("Anim.idx", file);
        MessageRecorder recorder;
        OpenIndexFile();
        EXPECT_EQ(ReadFile("Anim.idx"), file) << "a foreign file was written";
        ASSERT_EQ(recorder.texts.size(), 1u);
        EXPECT_NE(recorder.texts[0].find("(блок " + std::to_string(named) + " не такой,"), std::string::npos)
            << recorder.texts[0];
    }
}

} // namespace
