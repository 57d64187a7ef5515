#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <functional>

/// Tells `visit` for each number from `from` to `to`, in order, whether its
/// block is in use, until `visit` returns false. Blocks are read many at a
/// time, each once: a scan of a large file costs about one read of it.
/// Expects every number of the stretch inside the file.
/// @throws EReadError
void ScanBlocks(TFileStream& file, std::int32_t from, std::int32_t to,
                const std::function<bool(std::int32_t number, bool inUse)>& visit);
