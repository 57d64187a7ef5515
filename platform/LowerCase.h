#pragma once

#include <string>

/// `text` (UTF-8) with every letter in lower case, by the system's own
/// Unicode case mapping, so that Cyrillic and accented letters are lowered
/// too. Bytes that are not valid UTF-8 are kept as they are.
std::string LowerCase(const std::string& text);
