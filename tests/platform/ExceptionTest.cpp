#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorBoxTextTest, AddsAPeriodOnlyAfterACharacterAbovePeriod)
{
    const struct {
        const char* message;
        const char* shown;
    } rows[] = {
        {"Cannot open file Anim.idx", "Cannot open file Anim.idx."},
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
        {"Ends with a digit 7", "Ends with a digit 7."},
        {"Ends with a period.", "Ends with a period."},
        {"Ends with a bang!", "Ends with a bang!"},
        {"Ends with a blank ", "Ends with a blank "},
        {"Ends with a slash/", "Ends with a slash/."},
        {"Новый блок", "Новый блок."},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ErrorBoxText(Exception(row.message)), row.shown) << row.message;
}

} // namespace
