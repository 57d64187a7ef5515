// A history with one record damaged: a byte of one of its parts changed in
// the newest, a middle or the first of six records, then nothing more, a
// record cut off after it, or a trim. The damaged record costs only itself:
// every other change is listed and can be taken back, newest first; the
// damaged one is named from the start, refused when reached, and dropped by
// Forget alone, never cut away as a record cut off; what `history` lists as
// newest is what undo names; nothing crashes.

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "index/UndoChange.h"
#include "index/history/History.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Copies = 6;

// Blocks 200 to 239, 201 to 206 in use: each copied onto 230 to 235, one
// record a copy.
struct SixCopies {
    Bytes before;
    Bytes after;
    Bytes history;
    std::vector<Record> records;
};

const SixCopies& Made()
{
    static const SixCopies made = [] {
        const WorkingFolder folder;
        SixCopies six;
        six.before = EmptyIndex(40);
        for (int i = 0; i < Copies; ++i)
            SetFirstField(six.before, 201 + i, i, 1000 + i);
        WriteFile("Anim.idx", six.before);
        {
            MessageRecorder quiet;
            for (int i = 0; i < Copies; ++i)
                CopyBlock(std::to_string(201 + i), std::to_string(230 + i));
        }
        six.after = ReadFile("Anim.idx");
        six.history = ReadFile("Anim.idx-history");
        TFileStream history("Anim.idx-history", TFileMode::OpenRead);
        six.records = AllRecords(history).records;
        return six;
    }();
    return made;
}

// State: a byte of it changed; OtherState: another state whole in its place;
// LengthByAKibibyte: the length off by 1024, a multiple of 8.
enum class Part {
    HeadMark, RangeCount, OriginLength, OldBlockCount, Digests, EndMark, Checksum, Length, LengthByAKibibyte, State,
    OtherState
};
enum class Then { Nothing, CutOffRecord, Trim };

struct Damage {
    Part part;
    int record;  // 0 the first, Copies - 1 the newest
    Then then;
};

std::string Name(const Damage& damage)
{
    static const char* const parts[] = {"HeadMark", "RangeCount", "OriginLength",      "OldBlockCount",
                                        "Digests",  "EndMark",    "Checksum",          "Length",
                                        "LengthByAKibibyte",      "State",             "OtherState"};
    static const char* const thens[] = {"", "ThenACutOffRecord", "ThenATrim"};
    const char* const where = damage.record == 0 ? "OfTheFirst" : damage.record == Copies - 1 ? "OfTheNewest" : "OfAMiddleOne";
    return std::string(parts[static_cast<int>(damage.part)]) + where + thens[static_cast<int>(damage.then)];
}

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << Name(damage);
}

// Where `part` of `record` lies in the history.
std::size_t PlaceOf(const Record& record, Part part)
{
    const auto trailer = static_cast<std::size_t>(record.End()) - TrailerSize;
    const auto start = static_cast<std::size_t>(record.start);
    switch (part) {
    case Part::HeadMark:
        return start + 3;
    case Part::RangeCount:
        return start + 32;
    case Part::OriginLength:
        return start + 40;
    case Part::OldBlockCount:
        return start + static_cast<std::size_t>(record.head.oldAt);
    case Part::Digests:
        return trailer - static_cast<std::size_t>(record.digestsLength) + 4;
    case Part::EndMark:
        return trailer + 2;
    case Part::Checksum:
        return trailer + 8;
    case Part::Length:
        return trailer + 16;
    case Part::LengthByAKibibyte:
        return trailer + 17;
    case Part::State:
    case Part::OtherState:
        break;
    }
    return trailer + 33;
}

// The file with every copy made but those onto the blocks `undone`.
Bytes Standing(Bytes file, const std::vector<std::int64_t>& undone)
{
    for (int i = 0; i < Copies; ++i) {
        if (std::find(undone.begin(), undone.end(), 230 + i) == undone.end())
            file = WithBlockCopied(file, 201 + i, 230 + i);
    }
    return file;
}

class DamagedHistoryTest : public ::testing::TestWithParam<Damage> {
protected:
    WorkingFolder folder;
};

TEST_P(DamagedHistoryTest, CostsOnlyItself)
{
    const SixCopies& six = Made();
    const Damage& damage = GetParam();
    Bytes history = six.history;
    const Record& damaged = six.records[static_cast<std::size_t>(damage.record)];
    if (damage.part == Part::OtherState)
        std::copy_n("PENDING", 8, history.begin() + damaged.End() - 8);
    else
        history[PlaceOf(damaged, damage.part)] ^= 0x04;
    if (damage.then == Then::CutOffRecord) {
        // A copy killed while its record was written: the first part of one.
        const Record& first = six.records.front();
        history.insert(history.end(), six.history.begin(), six.history.begin() + first.length / 16 * 8);
    }
    WriteFile("Anim.idx", six.after);
    WriteFile("Anim.idx-history", history);
    std::vector<int> kept(Copies);
    for (int i = 0; i < Copies; ++i)
        kept[static_cast<std::size_t>(i)] = i;
    if (damage.then == Then::Trim) {
        // Down to the four newest records.
        std::int64_t newest = 0;
        for (int i = 2; i < Copies; ++i)
            newest += six.records[static_cast<std::size_t>(i)].length;
        MessageRecorder quiet;
        TrimHistory("Anim.idx-history", static_cast<std::int64_t>(history.size()) - 1, newest, false);
        EXPECT_FALSE(std::filesystem::exists("Anim.idx-history-trimmed"));
        if (std::filesystem::file_size("Anim.idx-history") < history.size())
            kept.erase(kept.begin(), kept.begin() + 2);
    }

    // Newest first, as undo reaches them.
    std::vector<std::int64_t> expected;
    for (auto i = kept.rbegin(); i != kept.rend(); ++i) {
        if (*i != damage.record)
            expected.push_back(230 + *i);
    }
    MessageRecorder quiet;
    const bool stays = std::find(kept.begin(), kept.end(), damage.record) != kept.end();
    // A look lists every change but the damaged one, which it names once.
    {
        const std::vector<RecordedChange> looked = RecordedChanges();
        std::vector<std::int64_t> listed;
        for (const RecordedChange& change : looked) {
            if (!change.damaged)
                listed.push_back(change.first);
        }
        EXPECT_EQ(listed, expected) << "a look lost a record, or listed a damaged one";
        // A damaged record is named once, the newest too: it was sealed,
        // so it is no record cut off while it was written.
        EXPECT_EQ(looked.size() - listed.size(), stays ? 1u : 0u) << "the damaged record was not named once";
    }
    // A state turned whole into another cannot be told from it: once the
    // changes after it are taken back, the record reads as a change cut
    // off, which the next open undoes.
    if (damage.part == Part::OtherState) {
        EXPECT_EQ(RecordedChanges().size(), expected.size() + (stays ? 1 : 0)) << "the record in another state was not named";
        return;
    }
    std::vector<std::int64_t> undone;
    for (int step = 0; step < 2 * Copies; ++step) {
        const std::vector<RecordedChange> listed = RecordedChanges();
        const UndoOutcome look = UndoNewestChange(UndoMode::DryRun);
        if (listed.empty()) {
            EXPECT_FALSE(look.change) << "undo names a change that history does not list";
            break;
        }
        ASSERT_TRUE(look.change) << "history lists " << ChangeLine(listed.front()) << ", undo finds nothing";
        EXPECT_EQ(*look.change, listed.front()) << "history and undo name different changes";
        if (listed.front().damaged) {
            EXPECT_EQ(look.refusal, UnreadableChangeText(listed.front().origin.empty()
                                                             ? std::nullopt
                                                             : std::optional(LocalTimeText(listed.front().time))));
            const UndoOutcome refused = UndoNewestChange(UndoMode::Undo);
            EXPECT_TRUE(refused.refusal) << "a damaged record was taken back";
            EXPECT_EQ(ReadFile("Anim.idx"), Standing(six.before, undone)) << "a refused undo changed the file";
            EXPECT_TRUE(UndoNewestChange(UndoMode::Forget).change);
            continue;
        }
        EXPECT_FALSE(look.refusal) << *look.refusal;
        undone.push_back(listed.front().first);
        const UndoOutcome done = UndoNewestChange(UndoMode::Undo);
        EXPECT_FALSE(done.refusal);
    }
    EXPECT_EQ(undone, expected) << "a record was lost, or another taken back";
    // What stands: the damaged change, and those whose records the trim dropped.
    EXPECT_EQ(ReadFile("Anim.idx"), Standing(six.before, undone));
}

// Damage across one record's trailer and the next one's head mark: flipped
// bits that leave the first one's state, or zeros over all of it (a sector
// lost). Two records, named, refused and dropped as two; the first stays
// named once the second is dropped, whose trailer it no longer has.
class DamagedStretchTest : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedStretchTest, AcrossTwoRecordsIsNamedAsTwo)
{
    const bool zeros = GetParam();
    const SixCopies& six = Made();
    const WorkingFolder folder;
    Bytes history = six.history;
    const Record& earlier = six.records[2];
    const auto end = static_cast<std::size_t>(earlier.End());
    for (std::size_t at = end - TrailerSize; at < end + 8; ++at) {
        if (zeros)
            history[at] = 0;
        else if (at < end - 8 || at >= end)
            history[at] ^= 0x04;
    }
    WriteFile("Anim.idx", six.after);
    WriteFile("Anim.idx-history", history);
    MessageRecorder quiet;
    std::vector<bool> damaged;
    for (const RecordedChange& change : RecordedChanges())
        damaged.push_back(change.damaged);
    EXPECT_EQ(damaged, (std::vector<bool>{false, false, true, true, false, false}));
    for (int step = 0; step < 2; ++step)
        EXPECT_FALSE(UndoNewestChange(UndoMode::Undo).refusal);
    for (const std::size_t left : {3u, 2u}) {
        EXPECT_TRUE(UndoNewestChange(UndoMode::Undo).refusal);
        EXPECT_TRUE(UndoNewestChange(UndoMode::Forget).change);
        OpenIndexFile();
        EXPECT_EQ(RecordedChanges().size(), left);
    }
    for (int step = 0; step < 2; ++step)
        EXPECT_FALSE(UndoNewestChange(UndoMode::Undo).refusal);
    EXPECT_EQ(ReadFile("Anim.idx"), Standing(six.before, {235, 234, 231, 230}));
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStretchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ZerosOverItAll" : "BitsFlippedButTheState"; });

std::vector<Damage> EveryDamage()
{
    std::vector<Damage> all;
    for (const Part part : {Part::HeadMark, Part::RangeCount, Part::OriginLength, Part::OldBlockCount, Part::Digests,
                            Part::EndMark, Part::Checksum, Part::Length, Part::LengthByAKibibyte, Part::State,
                            Part::OtherState}) {
        for (const int record : {0, Copies / 2, Copies - 1}) {
            // A newest record Pending and whole is a change cut off, which
            // the next open undoes: no damage to tell.
            if (part == Part::OtherState && record == Copies - 1)
                continue;
            for (const Then then : {Then::Nothing, Then::CutOffRecord, Then::Trim})
                all.push_back({part, record, then});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Parts, DamagedHistoryTest, ::testing::ValuesIn(EveryDamage()),
                         [](const auto& info) { return Name(info.param); });

} // namespace
