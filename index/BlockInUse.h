#pragma once

#include <cstdint>

/// Whether block `number` of IndexFile holds at least one used entry, that
/// is one whose first field is not EmptyMark. Reads the block one entry at a
/// time, all of its entries, and leaves the position at the block's end.
/// Expects IndexFile open and `number` inside the file; changes no byte.
/// @throws EReadError when an entry cannot be read whole.
bool BlockInUse(std::int32_t number);
