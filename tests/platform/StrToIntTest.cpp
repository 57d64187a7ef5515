/*
 * Runs StrToInt over a table of texts, each row a test of its own under the row's name. A row
 * holds either the number expected or nothing, and in the second case the text must be refused
 * with EConvertError and a message that quotes it.
 */
#include "platform/Exception.h"
#include "platform/StrToInt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Conversion {
    const char* name;
    std::string text;
    std::optional<std::int32_t> value; // nothing: the text is refused
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Conversion& row, std::ostream* out)
{
    *out << row.name;
}

class StrToIntTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(StrToIntTest, AcceptsOrRefusesAsTheGrammarSays)
{
    const Conversion& row = GetParam();
    if (row.value) {
        EXPECT_EQ(StrToInt(row.text), *row.value);
        return;
    }
    // FAIL leaves the test at once when no exception comes. An exception of another type is not
    // caught here, and the framework reports it as a failure.
    try {
        StrToInt(row.text);
        FAIL() << "accepted";
    } catch (const EConvertError& error) {
        // The text is quoted whole, blanks and an embedded NUL included, because both sides are
        // compared as std::string and not as C strings.
        EXPECT_EQ(error.Message(), "'" + row.text + "' is not a valid integer value");
    }
}

// Decimal texts must fit 32 signed bits, but hexadecimal ones give the bit pattern: $191 is 256 +
// 9 * 16 + 1 = 401, and $FFFFFFFF is -1. Leading zeros do not count towards the eight hex digits,
// so $0FFFFFFFF passes and $100000000 does not. The smallest value is written as -2147483647 - 1
// because 2147483648 does not fit an int. In EmbeddedNul the literal is split so that "\0" does
// not take the digits after it as part of one octal escape.
const Conversion Conversions[] = {
    {"Zero", "0", 0},
    {"Plain", "401", 401},
    {"LeadingBlanks", "  401", 401},
    {"LeadingZeros", "000000000000401", 401},
    {"Plus", "+401", 401},
    {"Minus", "-401", -401},
    {"MinusZero", "-0", 0},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"DollarHex", "$191", 401},
    {"ZeroXHex", "0x191", 401},
    {"ZeroCapitalXHex", "0X191", 401},
    {"XHex", "x191", 401},
    {"CapitalXHex", "X191", 401},
    {"MixedCaseHexDigits", "$aBcDeF", 0xABCDEF},
    {"LowerCaseHexLetters", "$abcdef", 0xABCDEF},
    {"UpperCaseHexLetters", "$ABCDEF", 0xABCDEF},
    {"ZeroXLowerCaseHex", "0xff", 255},
    {"BlanksBeforeHex", "  $191", 401},
    {"EightFsAreMinusOne", "$FFFFFFFF", -1},
    {"TopBitIsNegative", "$80000000", -2147483647 - 1},
    {"NineHexDigitsWithLeadingZero", "$0FFFFFFFF", -1},
    {"ManyLeadingHexZeros", "0x0000000000191", 401},

    {"Empty", "", std::nullopt},
    {"BlanksOnly", "   ", std::nullopt},
    {"TrailingBlank", "401 ", std::nullopt},
    {"InnerBlank", "4 01", std::nullopt},
    {"BlankAfterSign", "- 1", std::nullopt},
    {"LeadingTab", "\t401", std::nullopt},
    {"SignOnly", "-", std::nullopt},
    {"DollarOnly", "$", std::nullopt},
    {"ZeroXOnly", "0x", std::nullopt},
    {"SignedDollarHex", "-$191", std::nullopt},
    {"PlusDollarHex", "+$191", std::nullopt},
    {"DoubleSign", "--1", std::nullopt},
    {"AboveLargest", "2147483648", std::nullopt},
    {"BelowSmallest", "-2147483649", std::nullopt},
    {"FarTooManyDigits", "99999999999999999999999", std::nullopt},
    {"NineSignificantHexDigits", "$100000000", std::nullopt},
    {"HexLetterInDecimal", "12a", std::nullopt},
    {"HexSuffix", "191h", std::nullopt},
    {"NotHexDigit", "$19G", std::nullopt},
    {"DoublePrefix", "0x$1", std::nullopt},
    {"FullWidthDigits", "\xEF\xBC\x94\xEF\xBC\x90\xEF\xBC\x91", std::nullopt},
    {"EmbeddedNul", std::string("4\0" "01", 4), std::nullopt},
    {"Decimal point", "401.0", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntTest, ::testing::ValuesIn(Conversions),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "Decimal point" becomes "Decimalpoint". Names must still
                             // differ once their blanks are gone.
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
