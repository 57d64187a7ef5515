#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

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

// Errors not our own: memory that ran out, or could never be had, is said
// in words, never as the library's type name; any other keeps its text.
TEST(ErrorBoxTextTest, SaysInWordsThatMemoryRanOut)
{
    EXPECT_EQ(ErrorBoxText(std::bad_alloc()), "Out of memory.");
    EXPECT_EQ(ErrorBoxText(std::length_error("vector::_M_default_append")), "Out of memory.");
    EXPECT_EQ(ErrorBoxText(std::runtime_error("Resource temporarily unavailable")),
              "Resource temporarily unavailable.");
}

} // namespace
