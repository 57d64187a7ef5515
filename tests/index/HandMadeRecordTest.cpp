// Records made by hand, sealed with a checksum that holds, laid beside a
// small file: a record is trusted only for what it is. One that claims more
// blocks than any file holds is met block by block and refused at the first
// the file does not reach; a whole record placed inside a damaged one, where
// that one's whole trailer says its bytes belong to it, is never taken for a
// change; neither costs the file a byte.

#include "index/BlockLayout.h"
#include "index/Checksum.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "index/UndoChange.h"
#include "index/history/RecordFormat.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using sysfile::SystemCall;

constexpr std::int64_t FileBlocks = 20;

struct OldBlock {
    std::uint32_t repeats;
    unsigned char fill;
};

// A record of `ranges` of a file of `fileSize` bytes, sealed in `state`
// (Made unless told): its old blocks each filled with one byte, its digests
// `digests` as packed.
Bytes SealedRecord(std::int64_t fileSize, const std::vector<JournalRange>& ranges, const std::vector<OldBlock>& old,
                   const Bytes& digests, const std::string& origin = "copy by hand",
                   RecordState state = RecordState::Made)
{
    Bytes record = EncodeHead(fileSize, 1'800'000'000, origin, ranges);
    for (const OldBlock& block : old) {
        const Bytes bytes(BlockSize, block.fill);
        EncodeOldBlock(record, block.repeats, bytes.data());
    }
    record.insert(record.end(), digests.begin(), digests.end());
    Checksum checksum;
    checksum.Add(record.data(), record.size());
    const auto trailer = EncodeTrailer(checksum.Value(), static_cast<std::int64_t>(record.size() + TrailerSize),
                                       static_cast<std::int64_t>(digests.size()), state);
    record.insert(record.end(), trailer.begin(), trailer.end());
    return record;
}

// Packed digests of `count` blocks alike, in items as long as they go.
Bytes RepeatedDigests(std::int64_t count, std::uint32_t digest)
{
    Bytes bytes;
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t now = std::min<std::int64_t>(left, 0x7FFFFFFF);
        bytes.resize(bytes.size() + 8);
        PutInteger(&bytes[bytes.size() - 8], 0x80000000u | static_cast<std::uint32_t>(now), 4);
        PutInteger(&bytes[bytes.size() - 4], digest, 4);
        left -= now;
    }
    return bytes;
}

class HandMadeRecordTest : public ::testing::Test {
protected:
    // The history beside `file` names one change, damaged: undo refuses it,
    // forget drops it, and the file stays as it is.
    static void ExpectOneDamagedChange(const Bytes& file);

    WorkingFolder folder;
    MessageRecorder quiet;
};

TEST_F(HandMadeRecordTest, ClaimingMoreBlocksThanAnyFileHoldsIsRefusedAtTheFirstTheFileLacks)
{
    // 2^33 blocks of a file of 2^34: unpacked, their digests alone would
    // take 32 GiB.
    const std::int64_t claimed = std::int64_t{1} << 33;
    // Blocks all alike, each as the record says the change wrote it.
    const Bytes file(static_cast<std::size_t>(FileBlocks * BlockSize), 0x55);
    Bytes digests = RepeatedDigests(claimed, BlockDigest(BlockBytes(file, 200).data()));
    std::vector<OldBlock> old;
    for (std::int64_t left = claimed; left > 0; left -= 0xFFFFFFFF)
        old.push_back({static_cast<std::uint32_t>(std::min<std::int64_t>(left, 0xFFFFFFFF)), 0});
    WriteFile("Anim.idx", file);
    WriteFile("Anim.idx-history", SealedRecord(2 * claimed * BlockSize, {{0, claimed * BlockSize, claimed * BlockSize}}, old, digests));

    const std::vector<RecordedChange> listed = RecordedChanges();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().blocks, claimed);
    for (const UndoMode mode : {UndoMode::DryRun, UndoMode::Undo}) {
        const UndoOutcome outcome = UndoNewestChange(mode);
        EXPECT_EQ(outcome.changedBlock, FirstNumber + FileBlocks);
    }
    OpenIndexFile();
    EXPECT_EQ(ReadFile("Anim.idx"), file);
}

TEST_F(HandMadeRecordTest, RangesOverlappingOrOutOfOrderAreNoRecord)
{
    const Bytes file = EmptyIndex(FileBlocks);
    const auto size = static_cast<std::int64_t>(file.size());
    const Bytes digests = RepeatedDigests(4, BlockDigest(BlockBytes(file, 210).data()));
    for (const std::vector<JournalRange>& ranges :
         {std::vector<JournalRange>{{0, 2 * BlockSize, 0}, {BlockSize, 2 * BlockSize, 0}},
          std::vector<JournalRange>{{4 * BlockSize, 2 * BlockSize, 0}, {0, 2 * BlockSize, 0}}}) {
        WriteFile("Anim.idx", file);
        WriteFile("Anim.idx-history", SealedRecord(size, ranges, {{4, 0}}, digests));
        const std::vector<RecordedChange> listed = RecordedChanges();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_TRUE(listed.front().damaged);
        EXPECT_TRUE(UndoNewestChange(UndoMode::Undo).refusal);
        EXPECT_EQ(ReadFile("Anim.idx"), file);
    }
}

// Sealed with a checksum that holds, in any state, yet not of this form:
// its digests count another number of blocks, or an old block repeats no
// times. Damaged: no command stops at it, and it is never played back.
TEST_F(HandMadeRecordTest, ARecordNotOfThisFormIsDamagedInAnyState)
{
    const Bytes file = EmptyIndex(FileBlocks);
    const auto size = static_cast<std::int64_t>(file.size());
    const std::uint32_t digest = BlockDigest(BlockBytes(file, 210).data());
    const std::vector<JournalRange> one{{BlockOffset(210), BlockSize, BlockOffset(201)}};
    for (const RecordState state : {RecordState::Made, RecordState::Pending, RecordState::Undoing}) {
        for (const auto& [old, digests] : {std::pair{std::vector<OldBlock>{{1, 0x33}}, RepeatedDigests(2, digest)},
                                           std::pair{std::vector<OldBlock>{{0, 0x33}, {1, 0x33}}, RepeatedDigests(1, digest)}}) {
            WriteFile("Anim.idx", file);
            WriteFile("Anim.idx-history", SealedRecord(size, one, old, digests, "copy 201 210", state));
            ExpectOneDamagedChange(file);
        }
    }
}

// A history of nothing but heads, each claiming as many ranges as the rest
// of the history holds: a look reads it a few times over at most, not once
// for every head in it, so that its time grows with the history's size, not
// with its square.
TEST_F(HandMadeRecordTest, HeadsThatClaimTheRestOfTheHistoryCostItsSize)
{
    constexpr std::size_t Size = (1 << 20) / 72 * 72;
    Bytes history;
    while (history.size() < Size) {
        Bytes head = EncodeHead(std::int64_t{1} << 40, 1'800'000'000, "", {{0, BlockSize, 0}});
        PutInteger(&head[32], (Size - history.size() - RecordHeadSize - TrailerSize) / SourcedRangeSize, 8);
        history.insert(history.end(), head.begin(), head.end());
    }
    WriteFile("Anim.idx", EmptyIndex(FileBlocks));
    WriteFile("Anim.idx-history", history);
    std::int64_t read = 0;
    {
        FaultHookScope count([&](SystemCall call, const sysfile::CallDetails& details) {
            if (call == SystemCall::Read && details.file.ends_with("-history"))
                read += static_cast<std::int64_t>(details.count);
            return sysfile::InjectedFault{};
        });
        RecordedChanges();
    }
    // A look walks it twice (for a change to finish, then for the list), a
    // few readings each; one reading a head would be some 15 GB.
    EXPECT_LT(read, 32 * static_cast<std::int64_t>(Size));
}

TEST_F(HandMadeRecordTest, AWholeRecordInsideADamagedOneIsNoChange)
{
    // A range of four blocks, each old block different, so that the record
    // holds room enough for another inside it.
    Bytes file = EmptyIndex(FileBlocks);
    const Bytes before = file;
    const std::int64_t target = BlockOffset(210);
    Bytes digests;
    digests.resize(24);
    PutInteger(&digests[0], 4, 4);
    for (int i = 0; i < 4; ++i)
        PutInteger(&digests[4 + 4 * static_cast<std::size_t>(i)], BlockDigest(BlockBytes(file, 210 + i).data()), 4);
    Bytes outer = SealedRecord(static_cast<std::int64_t>(file.size()), {{target, 4 * BlockSize, BlockOffset(201)}},
                               {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, digests, "copy 201 210 --count 4");
    // Inside its old blocks: a record whole by itself that would write bytes
    // this file never held over block 215, which holds them now.
    const Bytes foreign(BlockSize, 0xAB);
    Bytes inner = SealedRecord(static_cast<std::int64_t>(file.size()), {{BlockOffset(215), BlockSize, BlockOffset(201)}}, {{1, 0xEE}},
                               RepeatedDigests(1, BlockDigest(foreign.data())), "copy 201 215");
    std::copy(foreign.begin(), foreign.end(), file.begin() + BlockOffset(215));
    const std::size_t inside = (static_cast<std::size_t>(HeadLength(outer.data()).value()) + 8 + 7) / 8 * 8;
    ASSERT_LT(inside + inner.size(), outer.size() - digests.size() - TrailerSize);
    std::copy(inner.begin(), inner.end(), outer.begin() + static_cast<std::ptrdiff_t>(inside));
    // And its head damaged, so that it reads as no record from its start.
    outer[2] ^= 0x10;
    for (const bool cutOffAfter : {false, true}) {
        SCOPED_TRACE(cutOffAfter ? "then a record cut off" : "at the end");
        Bytes history = outer;
        // A change killed while its record was written: the first part of one.
        if (cutOffAfter)
            history.insert(history.end(), inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(inner.size() / 2));
        WriteFile("Anim.idx", file);
        WriteFile("Anim.idx-history", history);
        ExpectOneDamagedChange(file);
    }
    EXPECT_NE(file, before);
}

void HandMadeRecordTest::ExpectOneDamagedChange(const Bytes& file)
{
    // A look, before the next holder deals with the history's end, and after.
    for (int look = 0; look < 2; ++look) {
        const std::vector<RecordedChange> listed = RecordedChanges();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_TRUE(listed.front().damaged);
        OpenIndexFile();
    }
    EXPECT_TRUE(UndoNewestChange(UndoMode::Undo).refusal);
    EXPECT_EQ(ReadFile("Anim.idx"), file);
    EXPECT_TRUE(UndoNewestChange(UndoMode::Forget).change);
    EXPECT_TRUE(RecordedChanges().empty());
    EXPECT_FALSE(UndoNewestChange(UndoMode::Undo).change);
    EXPECT_EQ(ReadFile("Anim.idx"), file);
}

} // namespace
