// What made a change reaches a terminal or a window only as text to read:
// control characters, the characters that reorder text around them and
// bytes that are no UTF-8 are escaped; letters of any script and Windows'
// backslashes are shown as they are.

#include "index/UndoChange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownOriginTest, EscapesWhatATerminalOrWindowWouldActOn)
{
    // Some literals are split after a hex escape because \x takes every hex digit that follows:
    // unsplit, "\x9B" "31m" would read 9B31 as one value.
    const struct {
        const char* what;
        // Raw bytes, since several rows are deliberately not valid UTF-8.
        std::string origin;
        std::string shown;
    } rows[] = {
        {"a terminal's CSI, a C1 control", "apply /home/me/\xC2\x9B" "31mred.plan", "apply /home/me/\\u009b31mred.plan"},
        {"the first and last C1 controls", "apply \xC2\x80" "a\xC2\x9F", "apply \\u0080a\\u009f"},
        {"a right-to-left override", "apply /home/me/\xE2\x80\xAE" "nalp.exe", "apply /home/me/\\u202enalp.exe"},
        {"a left-to-right isolate and its end", "apply a\xE2\x81\xA6" "b\xE2\x81\xA9" "c", "apply a\\u2066b\\u2069c"},
        {"an Arabic letter mark", "apply a\xD8\x9C" "b", "apply a\\u061cb"},
        {"the left-to-right and right-to-left marks", "apply \xE2\x80\x8E\xE2\x80\x8F", "apply \\u200e\\u200f"},
        {"the line and paragraph separators", "apply a\xE2\x80\xA8" "b\xE2\x80\xA9", "apply a\\u2028b\\u2029"},
        {"C0 controls and DEL, as C writes them", "apply a\nb\t\r\x1B[31m\x7F", "apply a\\nb\\t\\r\\033[31m\\177"},
        {"plain Cyrillic", "apply /home/me/данные/осень.plan", "apply /home/me/данные/осень.plan"},
        {"a Windows path", "apply C:\\Users\\me\\autumn.plan", "apply C:\\Users\\me\\autumn.plan"},
        {"neighbours of the escaped ones: a no-break space, a zero-width joiner, a flame",
         "apply \xC2\xA0\xE2\x80\x8D\xF0\x9F\x94\xA5", "apply \xC2\xA0\xE2\x80\x8D\xF0\x9F\x94\xA5"},
        {"the last character of two bytes", "apply \xDF\xBF", "apply \xDF\xBF"},
        {"a stray byte, a lone continuation byte", "apply \xFF\x80", "apply \\377\\200"},
        {"an overlong slash, a surrogate, a character past U+10FFFF", "apply \xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
         "apply \\300\\257\\355\\240\\200\\364\\220\\200\\200"},
        {"a character cut off at the end", "apply a\xE2\x80", "apply a\\342\\200"},
        {"a character cut off by a letter", "apply \xE2\x80" "b", "apply \\342\\200b"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ShownOrigin(row.origin), row.shown) << row.what;
        // The listing line must carry the same escaped text, not the raw origin.
        RecordedChange change;
        change.origin = row.origin;
        change.copies = 1;
        // First and last are equal, so the line ends in the single number 950.
        change.first = 950;
        change.last = 950;
        // Only the line's end is compared, which leaves the fields before the origin free to vary.
        EXPECT_TRUE(ChangeLine(change).ends_with("  " + row.shown + "  950")) << row.what;
    }
}

} // namespace
