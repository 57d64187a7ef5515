#pragma once

#include <algorithm>
#include <string>
#include <string_view>

/// `text` (UTF-8) with every letter in lower case, by the system's own
/// Unicode case mapping, so that Cyrillic and accented letters are lowered
/// too. Bytes that are not valid UTF-8 are kept as they are.
std::string LowerCase(const std::string& text);

/// Whether `a` and `b` are the same but for the letter case of A to Z: how
/// the file format's name, "Anim.idx", is matched where the system's own
/// names keep their case.
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}
