/*
 * Turns text into a signed 32-bit integer, with refusals passed up as empty optionals until
 * StrToInt makes them an exception. Parse settles notation and sign first, then hands the
 * remaining characters to one digit reader shared by both bases. The caller's limit, not the
 * reader, sets the range.
 */
#include "platform/StrToInt.h"

#include "platform/Exception.h"

#include <optional>
#include <string>

namespace {

std::optional<int> DigitValue(char c, int base)
{
    // 16 marks a character that is no digit: it fails the check below for base 10 and base 16
    // alike. In base 10 that check also refuses 'a', which gives 10.
    int value = 16;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    if (value >= base)
        return std::nullopt;
    return value;
}

// Reads one or more digits up to the end of the text. The magnitude is kept
// in 64 bits and capped just above `limit`, so no text can overflow it.
std::optional<std::uint64_t> ReadDigits(std::string_view digits, int base, std::uint64_t limit)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        const auto digit = DigitValue(c, base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(*digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    return magnitude;
}

std::optional<std::int32_t> Parse(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);

    // A matched prefix is final: "$" alone or "$-1" is refused, never retried as decimal.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            // Eight significant digits fill 32 bits; leading zeros are free.
            const auto pattern = ReadDigits(text.substr(prefix.size()), 16, 0xFFFFFFFFu);
            if (!pattern)
                return std::nullopt;
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(*pattern));
        }
    }

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The negative side reaches one further, so "-2147483648" passes while "2147483648" is
    // refused.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    const auto magnitude = ReadDigits(text, 10, limit);
    if (!magnitude)
        return std::nullopt;
    // Widened before negating, because 2147483648 itself does not fit in 32 signed bits.
    const auto value = static_cast<std::int64_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

std::int32_t StrToInt(std::string_view text)
{
    if (const auto value = Parse(text))
        return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
