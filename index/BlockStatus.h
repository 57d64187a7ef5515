#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BlockState {
    std::int32_t number;
    bool inUse;
    std::string outside;  // the refusal of a number outside the file; empty inside
};

/// Whether the blocks of the given numbers are in use, in the order given;
/// a number whose block is not wholly inside the file gets its refusal in
/// its place.
///
/// Opens "Anim.idx" shared, as every look does, and converts every text
/// before looking at any block.
///
/// @throws EFOpenError, EConvertError, EReadError
std::vector<BlockState> BlockStatus(const std::vector<std::string>& numberTexts);
