#pragma once

// A second reading of the number grammar, written apart from the one in the
// program and in another way (a regular expression and arithmetic on digit
// strings), for fuzzers to hold the two against each other.

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

inline std::optional<std::int32_t> ReferenceStrToInt(const std::string& text)
{
    static const std::regex grammar(R"(^ *(?:([+-]?)([0-9]+)|(?:\$|x|X|0x|0X)([0-9A-Fa-f]+))$)");
    std::smatch match;
    if (!std::regex_match(text, match, grammar))
        return std::nullopt;
    const auto significant = [](const std::string& digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string::npos ? std::string("0") : digits.substr(first);
    };
    if (match[3].matched) {
        const std::string digits = significant(match[3].str());
        if (digits.size() > 8)
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoull(digits, nullptr, 16)));
    }
    const std::string digits = significant(match[2].str());
    if (digits.size() > 10)
        return std::nullopt;
    const long long magnitude = std::stoll(digits);
    const long long value = match[1].str() == "-" ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
