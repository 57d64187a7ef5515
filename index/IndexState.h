#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <memory>

// State the copy command shares with the occupancy test for the length of one
// run. Every run sets it afresh; between runs no file is open.

/// The open "Anim.idx", held exclusively while a run lasts.
extern std::unique_ptr<TFileStream> IndexFile;

/// The converted source and new numbers of the current run.
extern std::int32_t SourceNumber;
extern std::int32_t NewNumber;

/// One entry read by BlockInUse; allocated only while the test runs.
extern std::unique_ptr<unsigned char[]> EntryBuffer;
