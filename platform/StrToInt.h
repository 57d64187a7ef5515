#pragma once

#include <cstdint>
#include <string_view>

/// Converts a text to a signed 32-bit integer.
///
/// Accepted, after any leading space characters: an optional "+" or "-" and
/// one or more decimal digits within the 32-bit range; or "$", "x", "X", "0x"
/// or "0X" (no sign) and one or more hexadecimal digits, at most eight
/// significant, whose 32-bit pattern is read as a signed number ("$FFFFFFFF"
/// is -1). Anything else, trailing blanks included, is refused.
///
/// @throws EConvertError "'<text>' is not a valid integer value", quoting the
///         text exactly as given.
std::int32_t StrToInt(std::string_view text);
