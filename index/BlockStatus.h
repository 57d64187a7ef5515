#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BlockState {
    std::int32_t number;
    bool inUse;
};

/// Whether the blocks of the given numbers are in use, in the order given.
///
/// Opens "Anim.idx" exclusively, as the copy command does, converts every
/// text before looking at any block, and refuses the first number whose
/// block is not wholly inside the file: the refusal is shown with
/// ShowMessage and nothing is returned.
///
/// @throws EFOpenError, EConvertError, EReadError
std::optional<std::vector<BlockState>> BlockStatus(const std::vector<std::string>& numberTexts);
