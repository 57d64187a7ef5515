#pragma once

#include "index/history/RecordFormat.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"

#include <cstdint>
#include <vector>

/// Writes the old blocks that `source` holds from `at` on (RecordFormat.h)
/// back over `ranges` of `file`, in their order, showing the progress, and
/// flushes `file`.
/// @throws EReadError, EWriteError
void PlayBackOldBlocks(TFileStream& file, TFileStream& source, std::int64_t at, const std::vector<JournalRange>& ranges,
                       const ProgressStage& stage = {"undoing"});
