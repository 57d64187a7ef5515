#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <vector>

/// Writes `bytes` at `offset`, where the file holds `previous` (as many
/// bytes), and with `flush` pushes them to stable storage. Should the write,
/// or that flush, fail (a full disk, an I/O error), `previous` is written
/// back, so that no failed run leaves the span half written; then the first
/// failure is raised.
/// @throws EWriteError
void WriteRestoringOnFailure(TFileStream& file, std::int64_t offset, const std::vector<unsigned char>& bytes,
                             const std::vector<unsigned char>& previous, bool flush);
