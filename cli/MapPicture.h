#pragma once

#include "index/BlockMap.h"

#include <string>

/// The picture of a block map, for a terminal: rows of 50 numbers, each
/// starting with its first number right-aligned to the widest of them and a
/// blank, then one mark a number, a blank between each ten; a last line
/// "U used, E empty". The marks are "#" for used and "." for empty, or
/// "█" and "·" when `unicode`. Every line ends with a newline.
std::string MapPicture(const BlockMap& map, bool unicode);
