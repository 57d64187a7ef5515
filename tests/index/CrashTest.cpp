// The machine stops in the middle of a copy: at the N-th write, copy inside
// the file, flush, creation, removal or folder flush, every later call fails and the disk is
// left as a disk may be left by a power cut. Each file keeps what it held at
// its last flush, and its writes since are all kept, all dropped, or torn at
// 512-byte sectors (a grown file then has zeros where its new bytes did not
// arrive); a file made or removed since its folder's last flush may or may
// not be there. Then the next open recovers, and the file must hold either
// its bytes before the copy or the whole copy: the whole copy, once the
// program has said "Усё!". The history beside it agrees: it lists the
// change when the file holds it, not when it does not, and what it lists as
// newest can be taken back. An undo is stopped the same way.
//
// On Windows a folder is not flushed (NTFS logs its changes of names in
// order, with the data it flushes): there a flush of any file makes every
// earlier creation and removal stay, and a folder's flush does nothing.

#include "index/BlockLayout.h"
#include "index/BlockStatus.h"
#include "index/ChangeOrigin.h"
#include "index/CopyBlock.h"
#include "index/CopyPlan.h"
#include "index/CopyRange.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "index/UndoChange.h"
#include "index/history/History.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using sysfile::CallDetails;
using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

constexpr std::int64_t Sector = 512;

// One file as the disk and as the running program see it.
struct FileModel {
    bool exists = false;         // as the program sees it
    bool entryDurable = true;    // its being there, or not, survives a stop
    Bytes current;               // as the program sees it
    Bytes durable;               // as of its last flush
    std::vector<std::int64_t> pendingSectors;  // sectors written since
    bool resized = false;                      // its length changed since
    // Sectors a failed flush left unwritten and marked clean, as Linux does:
    // no later flush writes them, though the program reads them as written.
    std::vector<std::int64_t> lostSectors;
};

// What each file's writes since its last flush become.
enum class Writes { Kept, Dropped, Torn };

// Records what the copy does to the disk until the `stopAt`-th write,
// flush, creation, removal or folder flush, and fails every call from
// there on. Writes move `writeLimit` bytes at the most (0: no limit), so
// that a large write is many points.
class Disk {
public:
    // `failFlush`: the how-manieth flush fails once, and the run goes on;
    // the writes it was to push reach the disk as `failedFlushReaches` says
    // (torn as `seed` says), and those that did not never will.
    explicit Disk(int stopAt, std::size_t writeLimit = 0, int failFlush = 0,
                  Writes failedFlushReaches = Writes::Dropped, unsigned seed = 0)
        : stopAt_(stopAt), writeLimit_(writeLimit), failFlush_(failFlush), failedFlushReaches_(failedFlushReaches),
          random_(seed)
    {
        for (const char* name : {"Anim.idx", "Anim.idx-journal", "Anim.idx-history"}) {
            FileModel& file = files_[name];
            file.exists = std::filesystem::exists(name);
            if (file.exists)
                file.current = file.durable = ReadFile(name);
        }
    }

    InjectedFault Call(SystemCall call, const CallDetails& details)
    {
        if (stopped_)
            return {EIO, 0};
        const bool point = call == SystemCall::Write || call == SystemCall::Copy || call == SystemCall::Sync ||
                           call == SystemCall::Create || call == SystemCall::Delete || call == SystemCall::FolderSync ||
                           call == SystemCall::Resize || call == SystemCall::Rename;
        if (point && ++points_ == stopAt_) {
            stopped_ = true;
            // A write the machine stopped in may have reached the disk in
            // part: it counts as written and not flushed.
            if (call == SystemCall::Write || call == SystemCall::Copy)
                Write(details);
            return {EIO, 0};
        }
        if ((call == SystemCall::Sync || call == SystemCall::FolderSync) && ++flushes_ == failFlush_) {
            failedAt_ = points_;
            if (call == SystemCall::Sync)
                FailFlush(files_[details.file]);
            else if (failedFlushReaches_ == Writes::Kept)
                FlushEntries();
            return {EIO, 0};
        }
        switch (call) {
        case SystemCall::Write:
        case SystemCall::Copy:
            Write(details);
            return {0, writeLimit_};
        case SystemCall::Sync:
            Flush(files_[details.file]);
#ifdef _WIN32
            FlushEntries();
#endif
            break;
        case SystemCall::Create:
            files_[details.file] = {true, false, {}, {}, {}, false, {}};
            break;
        case SystemCall::Delete:
            files_[details.file].exists = false;
            files_[details.file].entryDurable = false;
            break;
        case SystemCall::Resize:
            // Cut or grown: the length as of the last flush until the next.
            files_[details.file].current.resize(static_cast<std::size_t>(details.offset));
            files_[details.file].resized = true;
            break;
        case SystemCall::Rename: {
            FileModel moved = files_[details.file];
            moved.entryDurable = false;
            files_[details.renamedTo] = moved;
            files_[details.file].exists = false;
            files_[details.file].entryDurable = false;
            break;
        }
        case SystemCall::FolderSync:
#ifndef _WIN32
            FlushEntries();
#endif
            break;
        default:
            break;
        }
        return {};
    }

    bool Stopped() const { return stopped_; }
    // The points passed so far, and of them the flushes; the point of the
    // flush that failed.
    int Points() const { return points_; }
    int Flushes() const { return flushes_; }
    int FailedAt() const { return failedAt_; }

    // Lays the disk out as the stop left it, with the choices given.
    void LeaveAfterStop(Writes index, Writes journal, bool journalEntryFlips, std::mt19937& random) const
    {
        for (const auto& [name, file] : files_) {
            const bool there = file.entryDurable || !journalEntryFlips ? file.exists : !file.exists;
            if (!there) {
                std::filesystem::remove(name);
                continue;
            }
            WriteFile(name, Contents(file, name == "Anim.idx" ? index : journal, random));
        }
    }

private:
    // A write, or a copy from elsewhere in the file (details.bytes empty).
    void Write(const CallDetails& details)
    {
        FileModel& file = files_[details.file];
        const std::size_t count = writeLimit_ ? std::min(details.count, writeLimit_) : details.count;
        const auto end = static_cast<std::size_t>(details.offset) + count;
        const Bytes bytes = details.bytes
            ? Bytes(static_cast<const unsigned char*>(details.bytes), static_cast<const unsigned char*>(details.bytes) + count)
            : Bytes(file.current.begin() + details.source, file.current.begin() + details.source + static_cast<std::ptrdiff_t>(count));
        if (file.current.size() < end)
            file.current.resize(end);
        std::copy(bytes.begin(), bytes.end(), file.current.begin() + details.offset);
        for (std::int64_t sector = details.offset / Sector; sector * Sector < static_cast<std::int64_t>(end); ++sector) {
            file.pendingSectors.push_back(sector);
            std::erase(file.lostSectors, sector);
        }
    }

    void FlushEntries()
    {
        for (auto& [name, file] : files_)
            file.entryDurable = true;
    }

    static void Flush(FileModel& file)
    {
        file.durable = OnDisk(file, {});
        file.pendingSectors.clear();
        file.resized = false;
    }

    // The flush of `file` fails; whatever of its writes did not reach the
    // disk is lost.
    void FailFlush(FileModel& file)
    {
        const std::vector<std::int64_t> missed = Missed(file, failedFlushReaches_, random_);
        file.durable = OnDisk(file, missed);
        file.lostSectors.insert(file.lostSectors.end(), missed.begin(), missed.end());
        file.pendingSectors.clear();
        file.resized = false;
    }

    // Which of the writes since the last flush do not reach the disk.
    static std::vector<std::int64_t> Missed(const FileModel& file, Writes writes, std::mt19937& random)
    {
        if (writes == Writes::Kept)
            return {};
        if (writes == Writes::Dropped)
            return file.pendingSectors;
        std::vector<std::int64_t> missed;
        for (const std::int64_t sector : file.pendingSectors) {
            if (random() % 2 == 0)
                missed.push_back(sector);
        }
        return missed;
    }

    // The file on the disk when the sectors lost earlier and `missed` did
    // not reach it: the sector as it was, and zeros where the file had not
    // reached.
    static Bytes OnDisk(const FileModel& file, const std::vector<std::int64_t>& missed)
    {
        Bytes disk = file.current;
        for (const std::vector<std::int64_t>* sectors : {&file.lostSectors, &missed}) {
            for (const std::int64_t sector : *sectors) {
                const auto start = std::min(static_cast<std::size_t>(sector * Sector), disk.size());
                const std::size_t end = std::min(start + static_cast<std::size_t>(Sector), disk.size());
                const std::size_t old = std::clamp(file.durable.size(), start, end);
                std::copy(file.durable.begin() + static_cast<std::ptrdiff_t>(start),
                          file.durable.begin() + static_cast<std::ptrdiff_t>(old), disk.begin() + static_cast<std::ptrdiff_t>(start));
                std::fill(disk.begin() + static_cast<std::ptrdiff_t>(old), disk.begin() + static_cast<std::ptrdiff_t>(end), 0);
            }
        }
        return disk;
    }

    static Bytes Contents(const FileModel& file, Writes writes, std::mt19937& random)
    {
        if (writes == Writes::Dropped && file.lostSectors.empty() && (!file.pendingSectors.empty() || file.resized))
            return file.durable;
        return OnDisk(file, Missed(file, writes, random));
    }

    std::map<std::string, FileModel> files_;
    int stopAt_;
    std::size_t writeLimit_;
    int failFlush_;
    Writes failedFlushReaches_;
    std::mt19937 random_;
    int failedAt_ = 0;
    int points_ = 0;
    int flushes_ = 0;
    bool stopped_ = false;
};

struct Copy {
    const char* name;
    Bytes before;
    Bytes after;
    std::function<void()> run;
    std::size_t writeLimit = 0;
    Bytes history = {};     // beside the file before the run
    bool undoing = false;   // the run takes a change back: the history lists one fewer after it
};

// Lays the file and its history out as before the run.
void Lay(const Copy& copy)
{
    WriteFile("Anim.idx", copy.before);
    std::filesystem::remove("Anim.idx-history");
    if (!copy.history.empty())
        WriteFile("Anim.idx-history", copy.history);
}

// Blocks 200 to 211, 201 in use; a single copy onto 210.
Copy SingleCopy()
{
    Bytes before = EmptyIndex(12);
    SetFirstField(before, 201, 0, 9);
    return {"single copy", before, WithBlockCopied(before, 201, 210), [] { CopyBlock("201", "210"); }};
}

// Blocks 200 to 219, 201 to 204 in use; onto 212 to 215.
Copy SmallRange()
{
    Bytes before = EmptyIndex(20);
    Bytes after = before;
    for (std::int32_t number = 201; number <= 204; ++number)
        SetFirstField(before, number, number % 175, number);
    after = before;
    for (std::int32_t number = 201; number <= 204; ++number)
        after = WithBlockCopied(after, number, number + 11);
    return {"range of 4", before, after, [] { CopyRange("201", "212", 4); }};
}

// 300 blocks in use onto 300 empty ones, half of them alike: the range
// spans chunks, and its journal holds both single blocks and runs.
Copy LargeRange()
{
    Bytes before = EmptyIndex(600);
    for (std::int32_t number = 200; number < 500; ++number)
        SetFirstField(before, number, number % 175, number);
    std::fill(before.begin() + BlockOffset(650), before.end(), 0xFF);
    Bytes after = before;
    std::copy(before.begin(), before.begin() + 300 * BlockSize, after.begin() + BlockOffset(500));
    return {"range of 300", before, after, [] { CopyRange("200", "500", 300); }, 32 * 1024};
}

// Blocks 200 to 219, 201 to 203 in use; a plan of three copies, the second
// from the block the first fills. "Усё!" is said as the command line says
// it: once the whole plan is made.
Copy APlan()
{
    Bytes before = EmptyIndex(20);
    for (std::int32_t number = 201; number <= 203; ++number)
        SetFirstField(before, number, 2 * number % 175, number);
    Bytes after = before;
    for (const auto& [from, to] : {std::pair{201, 210}, {210, 211}, {202, 214}, {203, 215}})
        after = WithBlockCopied(after, from, to);
    return {"plan of 3", before, after, [] {
                if (ApplyPlan({{201, 210, std::nullopt}, {210, 211, std::nullopt}, {202, 214, 2}}, false, "apply test.plan").empty())
                    ShowMessage(DoneText);
            }};
}

// Blocks 200 to 219, 201 to 203 in use; a plan of single copies onto 210 to
// 212, none from a block another fills, in no order: they are gathered and
// written at once, and their journal keeps the new blocks in the order of
// the file, not of the plan.
Copy AGatheredPlan()
{
    Bytes before = EmptyIndex(20);
    for (std::int32_t number = 201; number <= 203; ++number)
        SetFirstField(before, number, 3 * number % 175, number);
    Bytes after = before;
    for (const auto& [from, to] : {std::pair{201, 212}, {203, 210}, {202, 211}})
        after = WithBlockCopied(after, from, to);
    return {"gathered plan", before, after, [] {
                if (ApplyPlan({{201, 212, std::nullopt}, {203, 210, std::nullopt}, {202, 211, std::nullopt}}, false, "apply test.plan").empty())
                    ShowMessage(DoneText);
            }};
}

// The undo of `made`: its file after the copy, with the history that
// records it, taken back to its file before.
Copy UndoOf(const Copy& made, const char* name)
{
    Lay(made);
    {
        MessageRecorder quiet;
        made.run();
    }
    return {name, ReadFile("Anim.idx"), made.before, [] {
                if (UndoNewestChange(UndoMode::Undo).change)
                    ShowMessage(DoneText);
            },
            made.writeLimit, ReadFile("Anim.idx-history"), true};
}

// How a flush fails: the how-manieth, and what of its writes reaches the
// disk.
struct FailedFlush {
    int flush;
    Writes reaches;
};

// How many points a whole run of `copy` passes, and how many flushes; in
// a run where a flush fails as `failed` says, the point of that flush.
struct Run {
    int points;
    int flushes;
    int failedAt;
};

Run AWholeRun(const Copy& copy, FailedFlush failed = {0, Writes::Dropped})
{
    Lay(copy);
    Disk disk(0, copy.writeLimit, failed.flush, failed.reaches);
    MessageRecorder quiet;
    FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
    try {
        copy.run();
    } catch (const Exception&) {
    }
    return {disk.Points(), disk.Flushes(), disk.FailedAt()};
}

int PointsOfAWholeRun(const Copy& copy)
{
    return AWholeRun(copy).points;
}

// The next open after the disk was laid out: the file must be as before the
// copy or as after it, as after once "Усё!" was said; the history lists the
// change exactly when the file holds it, and taking the newest back gives
// the other of the two. Returns the file as the open left it.
Bytes ExpectRecovered(const Copy& copy, bool toldDone, const std::string& context)
{
    MessageRecorder recorder;
    const std::size_t listedBefore = HistoryOf("Anim.idx").size();
    try {
        BlockStatus({"200"});
    } catch (const Exception& error) {
        ADD_FAILURE() << context << ": the next open failed: " << error.Message();
    }
    const Bytes recovered = ReadFile("Anim.idx");
    if (toldDone)
        EXPECT_TRUE(recovered == copy.after) << context << ": \"Усё!\" was said, and the change is undone or torn";
    else
        EXPECT_TRUE(recovered == copy.before || recovered == copy.after) << context << ": neither before nor after";
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal")) << context << ": a journal is left";
    const std::size_t listed = HistoryOf("Anim.idx").size();
    EXPECT_LE(listed, listedBefore) << context << ": the open added to the history";
    const bool changed = recovered == copy.after;
    const std::size_t expected = copy.undoing ? (changed ? 0 : 1) : (changed ? 1 : 0);
    EXPECT_EQ(listed, expected) << context << ": the history does not agree with the file";
    if (::testing::Test::HasFailure() || listed == 0)
        return recovered;
    try {
        UndoNewestChange(UndoMode::Undo);
    } catch (const Exception& error) {
        ADD_FAILURE() << context << ": the change the history lists cannot be taken back: " << error.Message();
    }
    EXPECT_TRUE(ReadFile("Anim.idx") == (changed ? copy.before : copy.after))
        << context << ": taking back the change the history lists gives neither before nor after";
    return recovered;
}

// One stop: the copy runs until the `stopAt`-th point; the disk is laid out
// with the choices given, and the next open recovers.
void StopAndRecover(const Copy& copy, int stopAt, Writes index, Writes journal, bool journalEntryFlips,
                    unsigned seed)
{
    Lay(copy);
    Disk disk(stopAt, copy.writeLimit);
    bool toldDone = false;
    {
        MessageRecorder told;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
        try {
            copy.run();
        } catch (const Exception&) {
        }
        toldDone = std::find(told.texts.begin(), told.texts.end(), DoneText) != told.texts.end();
    }
    ASSERT_TRUE(disk.Stopped());
    std::mt19937 random(seed);
    disk.LeaveAfterStop(index, journal, journalEntryFlips, random);

    const std::string context = std::string(copy.name) + ", stopped at point " + std::to_string(stopAt) +
                                ", writes of the file " + std::to_string(static_cast<int>(index)) +
                                ", of the journal " + std::to_string(static_cast<int>(journal)) +
                                (journalEntryFlips ? ", the journal's entry not flushed" : "") + ", seed " +
                                std::to_string(seed);
    ExpectRecovered(copy, toldDone, context);
}

// A run in which a flush fails as `failed` says, then a power cut at the
// `stopAt`-th point, or once the run has ended (0), whatever it said.
void FailAFlushThenCutThePower(const Copy& copy, FailedFlush failed, int stopAt, Writes index, Writes journal,
                               bool journalEntryFlips, unsigned seed)
{
    Lay(copy);
    Disk disk(stopAt, copy.writeLimit, failed.flush, failed.reaches, seed);
    bool toldDone = false;
    std::string error;
    {
        MessageRecorder told;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
        try {
            copy.run();
        } catch (const Exception& raised) {
            error = raised.Message();
        }
        toldDone = std::find(told.texts.begin(), told.texts.end(), DoneText) != told.texts.end();
    }
    const std::string context = std::string(copy.name) + ", flush " + std::to_string(failed.flush) +
                                " failed, its writes " + std::to_string(static_cast<int>(failed.reaches)) + " (" +
                                (toldDone ? "told done" : error) + "), then the power cut " +
                                (stopAt ? "at point " + std::to_string(stopAt) : std::string("after the run")) +
                                ", writes of the file " + std::to_string(static_cast<int>(index)) +
                                ", of the journal " + std::to_string(static_cast<int>(journal)) +
                                (journalEntryFlips ? ", the journal's entry not flushed" : "") + ", seed " +
                                std::to_string(seed);
    if (!disk.Stopped()) {
        EXPECT_NE(toldDone, !error.empty()) << context << ": neither told done nor an error";
    }
    std::mt19937 random(seed);
    disk.LeaveAfterStop(index, journal, journalEntryFlips, random);
    const Bytes recovered = ExpectRecovered(copy, toldDone, context);
    // An error of a run that ended says what the next open finds: nothing
    // changed, the change undone (or its undoing finished), or either, when
    // it says so.
    if (!disk.Stopped() && !toldDone && !::testing::Test::HasFailure() &&
        error.find("settled") == std::string::npos) {
        const bool finishedNext = error.find("the next time") != std::string::npos;
        EXPECT_EQ(recovered, finishedNext && copy.undoing ? copy.after : copy.before) << context;
    }
}

class CrashTest : public ::testing::Test {
protected:
    WorkingFolder folder;
};

TEST_F(CrashTest, EveryStopOfASingleCopyASmallRangeOrAPlanOrAnUndoLeavesBeforeOrAfter)
{
    for (const Copy& copy : {SingleCopy(), SmallRange(), APlan(), AGatheredPlan(),
                             UndoOf(SingleCopy(), "undo of a single copy"), UndoOf(APlan(), "undo of a plan")}) {
        const int points = PointsOfAWholeRun(copy);
        int stops = 0;
        for (int stopAt = 1; stopAt <= points; ++stopAt) {
            for (const Writes index : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
                for (const Writes journal : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
                    const unsigned seeds = index == Writes::Torn || journal == Writes::Torn ? 4 : 1;
                    for (const bool flips : {false, true}) {
                        for (unsigned seed = 0; seed < seeds; ++seed) {
                            StopAndRecover(copy, stopAt, index, journal, flips, seed);
                            if (HasFailure())
                                return;
                            ++stops;
                        }
                    }
                }
            }
        }
        std::cout << copy.name << ": " << points << " points, " << stops << " stops recovered\n";
    }
}

TEST_F(CrashTest, RandomStopsOfALargeRangeOrItsUndoLeaveBeforeOrAfter)
{
    for (const Copy& copy : {LargeRange(), UndoOf(LargeRange(), "undo of a range of 300")}) {
        const int points = PointsOfAWholeRun(copy);
        // A run that passes no point (a copy refused at once) cannot be stopped.
        ASSERT_GT(points, 0) << copy.name << " made no write, flush, creation or removal";
        std::mt19937 random(20261216);
        for (int run = 0; run < 60 && !HasFailure(); ++run) {
            const int stopAt = 1 + static_cast<int>(random() % static_cast<unsigned>(points));
            const auto writes = [&] { return static_cast<Writes>(random() % 3); };
            const Writes index = writes();
            const Writes journal = writes();
            StopAndRecover(copy, stopAt, index, journal, random() % 2 == 0, random());
        }
        std::cout << copy.name << ": " << points << " points, 60 stops recovered\n";
    }
}

// Each flush fails in turn, its writes reaching the disk whole, not at all
// or in part (and those that did not never will: no later flush is
// trusted to push them), then the power is cut once the run has ended,
// and at every point after the failed flush, the putting back included.
TEST_F(CrashTest, AFailedFlushThenAPowerCutLeavesWhatTheProgramSaid)
{
    for (const Copy& copy : {SingleCopy(), SmallRange(), APlan(), AGatheredPlan(),
                             UndoOf(SingleCopy(), "undo of a single copy"), UndoOf(APlan(), "undo of a plan")}) {
        const int flushes = AWholeRun(copy).flushes;
        int cuts = 0;
        for (int flush = 1; flush <= flushes; ++flush) {
            for (const Writes reaches : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
                const FailedFlush failed{flush, reaches};
                for (const Writes index : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
                    for (const Writes journal : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
                        for (const bool flips : {false, true}) {
                            FailAFlushThenCutThePower(copy, failed, 0, index, journal, flips, 7);
                            ++cuts;
                        }
                    }
                }
                // Three layouts of the disk at each point after the failure,
                // drawn at random but the same each run.
                const auto run = AWholeRun(copy, failed);
                std::mt19937 random(static_cast<unsigned>(flush * 3 + static_cast<int>(reaches)));
                for (int stopAt = run.failedAt + 1; stopAt <= run.points; ++stopAt) {
                    for (int layout = 0; layout < 3; ++layout) {
                        const auto writes = [&] { return static_cast<Writes>(random() % 3); };
                        const Writes index = writes();
                        const Writes journal = writes();
                        FailAFlushThenCutThePower(copy, failed, stopAt, index, journal, random() % 2 == 0, random());
                        ++cuts;
                    }
                }
                if (HasFailure())
                    return;
            }
        }
        std::cout << copy.name << ": each of " << flushes << " flushes failed in turn, then " << cuts
                  << " power cuts\n";
    }
}

// A history past `limit` bytes: the record of a copy onto 211 made from the
// command line, again and again; and the length of one record.
struct FullHistory {
    Bytes bytes;
    std::size_t record = 0;
};

FullHistory HistoryPast(std::int64_t limit)
{
    Lay(SingleCopy());
    SetChangeMaker(ChangeMaker::CommandLine);
    {
        MessageRecorder quiet;
        CopyBlock("201", "211");
    }
    SetChangeMaker(ChangeMaker::Window);
    const Bytes record = ReadFile("Anim.idx-history");
    FullHistory full{{}, record.size()};
    while (static_cast<std::int64_t>(full.bytes.size()) <= limit)
        full.bytes.insert(full.bytes.end(), record.begin(), record.end());
    return full;
}

// The history trimmed (here at a limit of 100 KB, cut to 50 KB): the oldest
// records go, through a new file that takes the history's name. The machine
// stops at every point of that; the next open finds one history, whole, the
// old one or the new. (The folder's entries are those of its last flush:
// whether a name made or changed since stays is walked in the tests above.)
TEST_F(CrashTest, EveryStopWhileTheHistoryIsTrimmedLeavesOneWholeHistory)
{
    constexpr std::int64_t Limit = 100 << 10;
    constexpr std::int64_t Trimmed = 50 << 10;
    const FullHistory history = HistoryPast(Limit);
    const Bytes& full = history.bytes;
    const std::size_t held = full.size() / history.record;
    const std::size_t kept = static_cast<std::size_t>(Trimmed) / history.record;
    const auto trim = [&] { TrimHistory("Anim.idx-history", Limit, Trimmed, false); };
    WriteFile("Anim.idx-history", full);
    int points = 0;
    {
        Disk disk(0, 4096);
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
        trim();
        points = disk.Points();
    }
    ASSERT_EQ(HistoryOf("Anim.idx").size(), kept) << "the history was not trimmed";
    for (int stopAt = 1; stopAt <= points && !HasFailure(); ++stopAt) {
        for (const Writes writes : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
            WriteFile("Anim.idx-history", full);
            std::filesystem::remove("Anim.idx-history-trimmed");
            Disk disk(stopAt, 4096);
            {
                FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
                trim();
            }
            std::mt19937 random(static_cast<unsigned>(stopAt));
            disk.LeaveAfterStop(writes, writes, false, random);
            const std::string context = "stopped at point " + std::to_string(stopAt) + " of " + std::to_string(points) +
                                        ", writes " + std::to_string(static_cast<int>(writes));
            OpenIndexFile();
            {
                TFileStream history("Anim.idx-history", TFileMode::OpenRead);
                EXPECT_EQ(AllRecords(history).end, history.Size()) << context << ": the history is not whole";
            }
            const std::size_t listed = HistoryOf("Anim.idx").size();
            EXPECT_TRUE(listed == held || listed == kept) << context << ": " << listed << " listed";
        }
    }
}

// A copy whose record takes the history past 64 MiB: the oldest records go,
// the copy is kept as the newest, and can be taken back.
TEST_F(CrashTest, AHistoryPastItsLimitKeepsTheNewestChanges)
{
    const Copy copy = SingleCopy();
    FullHistory full = HistoryPast(HistoryLimit);
    full.bytes.resize(full.bytes.size() - full.record);
    WriteFile("Anim.idx", copy.before);
    WriteFile("Anim.idx-history", full.bytes);
    {
        MessageRecorder quiet;
        copy.run();
    }
    EXPECT_LE(std::filesystem::file_size("Anim.idx-history"), static_cast<std::uintmax_t>(HistoryTrimmedSize));
    const std::vector<std::string> listed = HistoryOf("Anim.idx");
    EXPECT_GT(listed.size(), 10000u);
    EXPECT_EQ(listed.back(), "window 201 210");
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-history-trimmed"));
    EXPECT_TRUE(UndoNewestChange(UndoMode::Undo).change);
    EXPECT_EQ(ReadFile("Anim.idx"), copy.before);
}

// A first run killed as it flushed the folder of the history it made: its
// record stands in a file whose name a power cut may still take away. The
// next run finds it, undoes it and copies: whatever stops that run, the
// power cut included, leaves the file before or after.
TEST_F(CrashTest, AFirstRunKilledAtItsFolderFlushThenAPowerCutInTheNextCopyLeavesBeforeOrAfter)
{
    const Copy copy = SingleCopy();
    // Runs the killed first run, then the next, through `disk`; returns
    // whether the next said "Усё!".
    const auto twoRuns = [&](Disk& disk, int& firstRunPoints) {
        Lay(copy);
        bool killed = false;
        {
            MessageRecorder quiet;
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
                killed = killed || call == SystemCall::FolderSync;
                return killed ? InjectedFault{EIO, 0} : disk.Call(call, details);
            });
            EXPECT_THROW(copy.run(), Exception);
        }
        EXPECT_TRUE(killed) << "the first run flushed no folder";
        firstRunPoints = disk.Points();
        MessageRecorder told;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
        try {
            copy.run();
        } catch (const Exception&) {
        }
        return std::find(told.texts.begin(), told.texts.end(), DoneText) != told.texts.end();
    };
    int first = 0;
    int points = 0;
    {
        Disk whole(0);
        twoRuns(whole, first);
        points = whole.Points() - first;
    }
    ASSERT_GT(points, 0);
    for (int stopAt = 1; stopAt <= points + 1 && !HasFailure(); ++stopAt) {
        for (const Writes writes : {Writes::Kept, Writes::Dropped, Writes::Torn}) {
            // Past the last point: the power cut once the run has ended.
            Disk disk(stopAt <= points ? first + stopAt : 0);
            int unused = 0;
            const bool toldDone = twoRuns(disk, unused);
            std::mt19937 random(static_cast<unsigned>(stopAt));
            disk.LeaveAfterStop(writes, writes, true, random);
            ExpectRecovered(copy, toldDone,
                            "the next run stopped at point " + std::to_string(stopAt) + " of " + std::to_string(points) +
                                ", writes " + std::to_string(static_cast<int>(writes)));
        }
    }
}

// A journal of the earlier form, left by a copy cut off, is played back and
// removed, and a copy onto the same block follows in a history of an earlier
// change, which flushes no folder. A power cut then may bring the journal's
// name back: it must not play back over the later copy.
TEST_F(CrashTest, AnEarlierFormJournalRemovedNeverComesBackToUndoALaterCopy)
{
    const Copy copy = SingleCopy();
    Lay(copy);
    {
        MessageRecorder quiet;
        CopyBlock("201", "211");
    }
    const Bytes before = ReadFile("Anim.idx");
    const Bytes history = ReadFile("Anim.idx-history");
    for (const auto& [folderFlushFails, writes] :
         {std::pair{false, Writes::Kept}, std::pair{true, Writes::Kept}, std::pair{true, Writes::Dropped}}) {
        WriteFile("Anim.idx", before);
        WriteFile("Anim.idx-history", history);
        WriteSealedJournal("Anim.idx-journal", before, 210);
        bool toldDone = false;
        Disk disk(0);
        {
            MessageRecorder told;
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
                if (folderFlushFails && call == SystemCall::FolderSync)
                    return InjectedFault{EIO, 0};
                return disk.Call(call, details);
            });
            copy.run();
            toldDone = std::find(told.texts.begin(), told.texts.end(), DoneText) != told.texts.end();
        }
        ASSERT_TRUE(toldDone);
        std::mt19937 random(1);
        disk.LeaveAfterStop(Writes::Kept, writes, true, random);
        MessageRecorder quiet;
        BlockStatus({"200"});
        EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(before, 201, 210))
            << (folderFlushFails ? "the folder's flush failing" : "the folder flushed") << ", the journal's writes "
            << static_cast<int>(writes)
            << ": the journal came back and undid the later copy";
    }
}

// A history left past its limit (by a trim that could not be made) is not
// trimmed again at every change, only once a change takes it past the next
// MiB.
TEST_F(CrashTest, AHistoryLeftPastItsLimitIsTrimmedAgainAtTheNextStep)
{
    const Copy copy = SingleCopy();
    const FullHistory full = HistoryPast(HistoryLimit);
    const Bytes one(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(full.record));
    for (const bool crosses : {false, true}) {
        Bytes history = full.bytes;
        while (crosses && static_cast<std::int64_t>(history.size() + full.record) <= HistoryLimit + (1 << 20))
            history.insert(history.end(), one.begin(), one.end());
        WriteFile("Anim.idx", copy.before);
        WriteFile("Anim.idx-history", history);
        {
            MessageRecorder quiet;
            copy.run();
        }
        const auto size = std::filesystem::file_size("Anim.idx-history");
        if (crosses)
            EXPECT_LE(size, static_cast<std::uintmax_t>(HistoryTrimmedSize)) << "not trimmed at the next MiB";
        else
            EXPECT_EQ(size, history.size() + full.record) << "trimmed again before the next MiB";
    }
}

// Lays out `copy` as the machine stopping at its first write of the file
// leaves it: its record sealed, Pending, and the file untouched.
void LayCutOffOnceSealed(const Copy& copy)
{
    Lay(copy);
    Disk first(0);
    int sealedAt = 0;
    {
        MessageRecorder quiet;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
            if (sealedAt == 0 && call == SystemCall::Write && details.file == "Anim.idx")
                sealedAt = first.Points() + 1;
            return first.Call(call, details);
        });
        copy.run();
    }
    Lay(copy);
    Disk stop(sealedAt);
    {
        MessageRecorder quiet;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return stop.Call(call, details); });
        try {
            copy.run();
        } catch (const Exception&) {
        }
    }
    std::mt19937 random(1);
    stop.LeaveAfterStop(Writes::Kept, Writes::Kept, false, random);
}

// Once the program has said so (an undo's «Усё!», a recovery's notice), a
// power cut brings back no record of what it finished: the next open finds
// nothing to finish, and says nothing.
TEST_F(CrashTest, APowerCutAfterAnUndoOrARecoveryWasToldBringsNothingBack)
{
    const Copy undo = UndoOf(SingleCopy(), "undo of a single copy");
    // A copy cut off after its record was sealed, before it wrote.
    const Copy made = SingleCopy();
    for (const bool recovery : {false, true}) {
        if (recovery)
            LayCutOffOnceSealed(made);
        else
            Lay(undo);
        Disk disk(0);
        std::vector<std::string> told;
        {
            MessageRecorder recorder;
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
            if (recovery)
                BlockStatus({"200"});
            else
                undo.run();
            told = recorder.texts;
        }
        ASSERT_EQ(told.size(), 1u) << recovery;
        std::mt19937 random(2);
        disk.LeaveAfterStop(Writes::Dropped, Writes::Dropped, false, random);
        MessageRecorder after;
        BlockStatus({"200"});
        EXPECT_EQ(after.texts, std::vector<std::string>{})
            << (recovery ? "the recovery" : "the undo") << " came back after a power cut: it had said " << told[0];
    }
}

// A record set aside from a file since replaced is on disk before it leaves
// the history: a power cut then leaves it in the one or the other.
TEST_F(CrashTest, ARecordSetAsideSurvivesAPowerCut)
{
    const Copy made = SingleCopy();
    LayCutOffOnceSealed(made);
    const Bytes record = ReadFile("Anim.idx-history");
    // Another file of the same size in its place, whose block 210 is in
    // use all through.
    Bytes other = made.before;
    for (int entry = 0; entry < 175; ++entry)
        SetFirstField(other, 210, entry, entry);
    WriteFile("Anim.idx", other);
    Disk disk(0);
    {
        MessageRecorder told;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) { return disk.Call(call, details); });
        BlockStatus({"200"});
        ASSERT_EQ(told.texts.size(), 1u);
        ASSERT_NE(told.texts[0].find("Запись отложена"), std::string::npos) << told.texts[0];
    }
    std::mt19937 random(3);
    disk.LeaveAfterStop(Writes::Dropped, Writes::Dropped, false, random);
    bool kept = ReadFile("Anim.idx-history") == record;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        kept = kept || (entry.path().filename().string().starts_with("Anim.idx-history-aside-") && ReadFile(entry.path()) == record);
    EXPECT_TRUE(kept) << "the record set aside was lost";
}

} // namespace
