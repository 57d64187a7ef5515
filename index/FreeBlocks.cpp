/*
 * Finds room for copies by scanning the blocks in number order under a shared hold. FreeBlocks
 * cuts empty stretches into runs of a fixed size and stops once it has enough, while FreeRuns
 * reports whole stretches and scans to the end. Both note the longest stretch they pass.
 */
#include "index/FreeBlocks.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/OpenIndexFile.h"
#include "index/Messages.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"

#include <algorithm>


std::optional<FreeFound> FreeBlocks(std::int32_t from, std::int64_t count, std::int32_t run)
{
    const auto opened = OpenIndexFileForReading();
    TFileStream& file = *opened;
    const std::int64_t fileSize = file.Size();
    if (!NumberInFile(from, fileSize)) {
        ShowMessage(NumberOutsideText(from, fileSize));
        return std::nullopt;
    }
    FreeFound found;
    found.last = from;
    if (count <= 0)
        return found;
    // Two counters, because a listed run restarts one but not the other: with run 2 and blocks 5
    // to 9 empty, the starts are 5 and 7, yet the longest is 5 blocks from 5.
    std::int32_t empties = 0;  // empty blocks in a row not yet listed
    std::int32_t streak = 0;   // empty blocks in a row
    ScanBlocks(file, from, LastTypedNumber(fileSize), [&](std::int32_t number, bool inUse) {
        found.last = number;
        empties = inUse ? 0 : empties + 1;
        streak = inUse ? 0 : streak + 1;
        // Strictly greater, so the first of equally long stretches is kept.
        if (streak > found.longest) {
            found.longest = streak;
            found.longestStart = number - streak + 1;
        }
        if (empties == run) {
            found.starts.push_back(number - run + 1);
            empties = 0;
        }
        return static_cast<std::int64_t>(found.starts.size()) < count;
    });
    return found;
}

FreeRunsFound FreeRuns(std::optional<std::int32_t> asked, std::size_t most)
{
    const auto opened = OpenIndexFileForReading();
    TFileStream& file = *opened;
    const std::int64_t fileSize = file.Size();
    FreeRunsFound found;
    const std::int32_t from = found.from = asked && NumberInFile(*asked, fileSize) ? *asked : FirstNumber;
    FreeRun run;  // the run of empty blocks that ends at the block looked at
    const auto ended = [&] {
        if (run.length > found.longest.length)
            found.longest = run;
        // A run of 5 to 10 with `from` 8 is listed as 3 blocks from 8.
        const std::int32_t first = std::max(run.start, from);
        if (run.start + run.length > from) {
            if (found.runs.size() < most)
                found.runs.push_back({first, run.start + run.length - first});
            else
                ++found.more;
        }
        run = {};
    };
    // Starts at the first block even when `from` is later, since the longest run is the whole
    // file's.
    ScanBlocks(file, FirstNumber, LastTypedNumber(fileSize), [&](std::int32_t number, bool inUse) {
        if (inUse)
            ended();
        else if (run.length++ == 0)
            run.start = number;
        return true;
    });
    // A run that reaches the end of the file has no used block after it to close it.
    ended();
    return found;
}
