#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <span>

/// Writes `bytes` at `offset`, where the file holds `previous` (as many
/// bytes), and pushes them to stable storage. Should the write or the flush
/// fail (a full disk, an I/O error), `previous` is written back and flushed
/// in turn, so that no failed run leaves the span half written; then the
/// first failure is raised. From the first write until the file is whole
/// again, copied or put back, requests to end the process wait
/// (InterruptHold), so that no Ctrl-C or shutdown leaves it half written
/// either.
/// @throws EWriteError
void WriteRestoringOnFailure(TFileStream& file, std::int64_t offset, std::span<const unsigned char> bytes,
                             std::span<const unsigned char> previous);
