#pragma once

#include "platform/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One copy of a plan: the `count` blocks from number `source` on onto those
/// from `target` on, as a range copy makes them; without a count, the one
/// block, refused in a single copy's words.
struct PlannedCopy {
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::optional<std::int32_t> count;
};

/// A copy of a plan that is refused: its place in the plan, the refusal as
/// that copy made alone would give it, and, when the refused new block is
/// one an earlier copy fills, the place of that copy.
struct PlanRefusal {
    std::size_t copy = 0;
    std::string text;
    std::optional<std::size_t> filledBy = {};
};

/// Makes `copies` in the held index file `file`, in order, each seeing the
/// ones before it (a later copy may copy from blocks an earlier one filled,
/// and finds the blocks it filled in use), all or none.
///
/// Every copy is checked before any byte changes: its ranges lie in the
/// file, a range's two do not overlap, its source blocks are in use and its
/// new blocks empty; the first copy that fails is returned and nothing is
/// written. Then one record of the history keeps the old bytes of every new
/// range, the copies are written and the file flushed once, and the record
/// is marked made.
/// Should a write or the flush fail, every new block gets its previous bytes
/// back before the error leaves; should the process or the machine stop, the
/// next open does that. The file is read in its own order, not the plan's,
/// and, unless a copy reads blocks an earlier one fills, written in it too:
/// single copies onto one run of blocks, made in any order, are gathered and
/// written at once. The ranges are read and written a chunk at a time: the
/// memory is the plan's, a chunk's and at most 8 MiB gathered, whatever the
/// ranges.
///
/// The change is recorded in the history as made by `origin`, and can be
/// taken back (UndoChange.h).
///
/// Expects each count from 1 to MostRangeBlocks.
/// @throws EFCreateError, EReadError, EWriteError
std::optional<PlanRefusal> MakeCopies(TFileStream& file, const std::vector<PlannedCopy>& copies,
                                      const std::string& origin);

/// Checks `copies` in `file`, held shared at least, as MakeCopies does, and
/// changes nothing: the history is left as it was.
/// @throws EReadError
std::optional<PlanRefusal> CheckCopies(TFileStream& file, const std::vector<PlannedCopy>& copies);

/// Every refused copy of `copies` in the file held `file`, in order, each
/// checked as if the refused ones before it were left out: the refusals of
/// the copies made one after another, the refused ones skipped. With
/// `nameEveryBlock`, a single copy's refusal names its block too.
/// @throws EReadError, EInterrupted
std::vector<PlanRefusal> EveryRefusal(TFileStream& file, const std::vector<PlannedCopy>& copies,
                                      bool nameEveryBlock);

/// Opens "Anim.idx" and makes `copies` (MakeCopies), or, for a dry run,
/// opens it held shared and only checks them (CheckCopies). When a copy is
/// refused, nothing is made, and every refused copy is returned
/// (EveryRefusal, `nameEveryBlock` as there): none means the plan was made
/// (or would be). The file is
/// let go before this returns.
/// @throws as OpenIndexFile, OpenIndexFileForReading and MakeCopies
std::vector<PlanRefusal> ApplyPlan(const std::vector<PlannedCopy>& copies, bool dryRun, const std::string& origin,
                                   bool nameEveryBlock = false);
