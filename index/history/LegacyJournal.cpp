#include "index/history/LegacyJournal.h"

#include "index/Checksum.h"
#include "index/history/PlayBack.h"
#include "platform/Exception.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

constexpr Mark HeadMark = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '2'};
constexpr Mark EndMark = {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'};
// The earlier form: one range, whose offset and length the header holds.
constexpr Mark OneRangeMark = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '1'};

// The mark, the index file's size, the block size, the number of ranges: 8
// bytes each; then each range's offset and length, 8 bytes each.
constexpr std::size_t HeaderSize = 32;
// The earlier form's header: the mark, the file's size, the range's offset
// and length, the block size.
constexpr std::size_t OneRangeHeaderSize = 40;
// The end mark and the checksum.
constexpr std::size_t JournalTrailerSize = 16;

// What a sealed journal records: the file's size, the ranges, and where
// their records begin.
struct Recorded {
    std::int64_t fileSize = 0;
    std::vector<JournalRange> ranges;
    std::int64_t records = 0;
};

// Whether the journal is sealed: its end mark stands at its end, and the
// checksum after it is that of every byte before it. Nothing else of it is
// trusted before that, so a journal of a form this version does not know is
// still told apart from one that was cut off.
bool Sealed(TFileStream& journal, std::int64_t size)
{
    if (size < static_cast<std::int64_t>(HeaderSize + JournalTrailerSize))
        return false;
    const std::int64_t body = size - static_cast<std::int64_t>(JournalTrailerSize);
    std::array<unsigned char, JournalTrailerSize> trailer{};
    journal.Seek(body);
    journal.ReadBuffer(trailer.data(), trailer.size());
    if (!std::equal(EndMark.begin(), EndMark.end(), trailer.begin()))
        return false;
    return GetInteger(&trailer[8], 8) == ChecksumOfStretch(journal, 0, body);
}

[[noreturn]] void RaiseNotPlayable(const TFileStream& journal, const TFileStream& file, const std::string& why)
{
    throw EJournalError("Cannot undo the interrupted copy that " + journal.FileName() + " records: " + why +
                        "; it is kept, and " + file.FileName() + " is left as it is");
}

// What the journal beside `file` records when it is sealed; nothing when
// it is not, and may go. A sealed journal that this version cannot play back
// onto `file` is an error, and stays.
std::optional<Recorded> ReadSealedJournal(TFileStream& journal, const TFileStream& file)
{
    const std::int64_t size = journal.Size();
    if (!Sealed(journal, size))
        return std::nullopt;
    const auto notOurs = [&] { RaiseNotPlayable(journal, file, "it is written in a form this version does not read"); };
    const std::int64_t body = size - static_cast<std::int64_t>(JournalTrailerSize);
    std::array<unsigned char, OneRangeHeaderSize> head{};
    journal.Seek(0);
    journal.ReadBuffer(head.data(), HeaderSize);  // a sealed journal holds more
    Recorded recorded;
    std::uint64_t blockSize = 0;
    if (std::equal(HeadMark.begin(), HeadMark.end(), head.begin())) {
        blockSize = GetInteger(&head[16], 8);
        const std::uint64_t ranges = GetInteger(&head[24], 8);
        // Any bytes may stand here: nothing is added that could overflow.
        if (ranges == 0 || ranges > static_cast<std::uint64_t>(body - static_cast<std::int64_t>(HeaderSize)) / RangeSize)
            notOurs();
        std::vector<unsigned char> table(static_cast<std::size_t>(ranges) * RangeSize);
        journal.ReadBuffer(table.data(), table.size());
        for (std::size_t at = 0; at < table.size(); at += RangeSize)
            recorded.ranges.push_back({static_cast<std::int64_t>(GetInteger(&table[at], 8)),
                                       static_cast<std::int64_t>(GetInteger(&table[at + 8], 8))});
        recorded.records = static_cast<std::int64_t>(HeaderSize + table.size());
    } else if (body >= static_cast<std::int64_t>(OneRangeHeaderSize) &&
               std::equal(OneRangeMark.begin(), OneRangeMark.end(), head.begin())) {
        journal.ReadBuffer(&head[HeaderSize], OneRangeHeaderSize - HeaderSize);
        blockSize = GetInteger(&head[32], 8);
        recorded.ranges.push_back(
            {static_cast<std::int64_t>(GetInteger(&head[16], 8)), static_cast<std::int64_t>(GetInteger(&head[24], 8))});
        recorded.records = OneRangeHeaderSize;
    } else {
        notOurs();
    }
    if (blockSize != BlockSize)
        RaiseNotPlayable(journal, file, "its blocks are of " + std::to_string(blockSize) + " bytes");
    recorded.fileSize = static_cast<std::int64_t>(GetInteger(&head[8], 8));
    const std::int64_t records = body - recorded.records;
    if (records < static_cast<std::int64_t>(OldBlockSize) || records % static_cast<std::int64_t>(OldBlockSize) != 0)
        notOurs();
    std::int64_t recordBlocks = 0;
    std::array<unsigned char, 4> repeats{};
    for (std::int64_t at = recorded.records; at < body; at += static_cast<std::int64_t>(OldBlockSize)) {
        journal.Seek(at);
        journal.ReadBuffer(repeats.data(), repeats.size());
        const auto count = static_cast<std::int64_t>(GetInteger(repeats.data(), 4));
        if (count == 0)
            notOurs();
        recordBlocks += count;
    }
    // Each range lies in the file, and together they take every record's
    // blocks: the sum stops as soon as it passes them, so it cannot overflow.
    std::int64_t rangeBlocks = 0;
    for (const JournalRange& range : recorded.ranges) {
        if (range.offset < 0 || range.offset % BlockSize != 0 || range.length <= 0 || range.length % BlockSize != 0 ||
            range.offset > recorded.fileSize || range.length > recorded.fileSize - range.offset)
            notOurs();
        rangeBlocks += range.length / BlockSize;
        if (rangeBlocks > recordBlocks)
            notOurs();
    }
    if (rangeBlocks != recordBlocks)
        notOurs();
    if (recorded.fileSize != file.Size())
        RaiseNotPlayable(journal, file,
                         "it was made for a file of " + std::to_string(recorded.fileSize) + " bytes, and " +
                             file.FileName() + " has " + std::to_string(file.Size()));
    return recorded;
}

// Opens the journal `name` beside `file` and plays it back when it is
// sealed; nothing when it is not. Returns what was played back.
std::optional<Recorded> PlayBackIfSealed(TFileStream& file, const std::string& name)
{
    TFileStream journal(name, TFileMode::OpenRead);
    std::optional<Recorded> recorded = ReadSealedJournal(journal, file);
    if (recorded)
        PlayBackOldBlocks(file, journal, recorded->records, recorded->ranges);
    return recorded;
}

// Removes a journal whose old bytes are back in the file, flushed. Its end
// mark is broken and that flushed first: should its name come back after a
// power cut (a folder that cannot be flushed, a file system that does not
// order a removal), or should another program not let it go, it is no
// sealed journal, and never plays back over a change made after it.
void RemoveJournal(const std::string& name)
{
    {
        TFileStream journal(name, TFileMode::OpenWrite);
        const std::array<unsigned char, 8> broken{};
        journal.Seek(journal.Size() - static_cast<std::int64_t>(JournalTrailerSize));
        journal.WriteBuffer(broken.data(), broken.size());
        journal.Flush();
    }
    try {
        RemoveFile(name);
        FlushFolderOf(name);
    } catch (const Exception&) {
    }
}

// Removes a journal cut off before it touched the file, when it can: one
// that another program will not let go is left for a later command, and is
// never a reason to refuse what this one does. Another look may have
// removed it already.
void RemoveUnsealedJournal(const std::string& name)
{
    try {
        RemoveFileIfThere(name);
    } catch (const EFDeleteError&) {
    }
}

} // namespace

std::string JournalNameOf(const TFileStream& file)
{
    return file.ResolvedName() + "-journal";
}

std::optional<std::vector<JournalRange>> PlayBackEarlierJournal(TFileStream& file)
{
    const std::string journal = JournalNameOf(file);
    if (!FileExists(journal))
        return std::nullopt;
    const std::optional<Recorded> undone = PlayBackIfSealed(file, journal);
    if (!undone) {
        RemoveUnsealedJournal(journal);
        return std::nullopt;
    }
    // A sealed one must go before anything else changes the file: played
    // back again later, it would undo what came after it.
    RemoveJournal(journal);
    return undone->ranges;
}

bool SealedEarlierJournalBeside(const TFileStream& file)
{
    const std::string name = JournalNameOf(file);
    if (!FileExists(name))
        return false;
    // Looks share the file: another may remove a journal that is not sealed
    // at any moment, and one gone is no journal.
    std::optional<TFileStream> journal;
    try {
        journal.emplace(name, TFileMode::OpenRead);
    } catch (const EFOpenError& error) {
        if (error.Reason() == std::errc::no_such_file_or_directory)
            return false;
        throw;
    }
    if (ReadSealedJournal(*journal, file))
        return true;
    // Not sealed: cut off before the file was touched. Removing it changes
    // the folder, not the file, so a look may do it.
    journal.reset();
    RemoveUnsealedJournal(name);
    return false;
}
