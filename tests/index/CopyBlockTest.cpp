/*
 * Checks the one-block copy by what a caller can observe: the message shown or the exception
 * raised, the bytes left in Anim.idx, and whether the file is held meanwhile and afterwards. The
 * fixture writes a fresh five-block index before each of its tests, and Run wraps one copy with
 * the checks on holding and on the single message. Two tables feed the parameterised tests, one
 * with copies and refusals, the other with texts that do not convert. The last two tests set up
 * their own folder, since they need the file missing or of another size.
 */
#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/IndexState.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Blocks 200 to 204: 201 and 202 in use, the others empty.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(5);
    SetFirstField(file, 201, 0, 0);
    SetFirstField(file, 201, 100, 4711);
    // The only entry set in 202 is 174, the last of the block's 175, so a check for use that
    // stopped early would take the block for empty.
    SetFirstField(file, 202, 174, -2);
    return file;
}

const char* const Done = "Усё!";
const char* const SourceEmpty = "Исходный блок пуст!";
const char* const NewInUse = "Новый блок используется!";
// The range in this text and the next follows from the five blocks of FixtureIndex and has to
// change with it.
const char* const SourceOutside = "Исходный номер вне файла! Допустимы номера от 200 до 204.";
const char* const NewOutside = "Новый номер вне файла! Допустимы номера от 200 до 204.";

// Whether "Anim.idx" is held right now, asked of our own stream and of a
// second process.
bool FileIsHeld()
{
    bool ourOpenRefused = false;
    try {
        // The probe is gone at the end of the try block, before the second process asks; still
        // open, it could itself be the reason for that refusal.
        TFileStream probe("Anim.idx");
    } catch (const EFOpenError&) {
        ourOpenRefused = true;
    }
    const bool otherRefused = !OtherProcessCanLock("Anim.idx");
    EXPECT_EQ(ourOpenRefused, otherRefused) << "the two ways of asking disagree";
    return ourOpenRefused && otherRefused;
}

class CopyBlockTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile("Anim.idx", original); }

    // Runs the command and returns the one message it showed, checking that
    // the file was held while a refusal was up and free under "Усё!".
    std::string Run(const std::string& source, const std::string& target)
    {
        MessageRecorder recorder;
        recorder.onShow = [](const std::string& text) {
            EXPECT_EQ(FileIsHeld(), text != Done) << "while showing " << text;
        };
        CopyBlock(source, target);
        EXPECT_EQ(IndexFile, nullptr);
        EXPECT_FALSE(FileIsHeld()) << "the run left the file held";
        EXPECT_EQ(recorder.texts.size(), 1u);
        // A failed EXPECT does not stop the function, so front() must not be reached when no
        // message was recorded.
        return recorder.texts.empty() ? std::string() : recorder.texts.front();
    }

    WorkingFolder folder;
    const Bytes original = FixtureIndex();
};

struct Outcome {
    const char* name;
    const char* source;
    const char* target;
    const char* message;
    // Given as numbers because the texts may be hex; empty means the file must keep its original
    // bytes.
    std::optional<std::pair<std::int32_t, std::int32_t>> copied; // from, to
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Outcome& row, std::ostream* out)
{
    *out << row.name;
}

class CopyBlockOutcomeTest : public CopyBlockTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(CopyBlockOutcomeTest, ShowsItsMessageAndChangesOnlyTheNewBlock)
{
    const Outcome& row = GetParam();
    EXPECT_EQ(Run(row.source, row.target), row.message);

    const Bytes expected = row.copied ? WithBlockCopied(original, row.copied->first, row.copied->second) : original;
    EXPECT_EQ(ReadFile("Anim.idx"), expected);
}

// Rows with two faults fix the order of the checks: source range, new range, source empty, new in
// use. So 205 onto 199 reports the source, 203 onto 205 the new number although block 203 is
// empty, and 200 onto 202 the empty source although 202 is in use. In the hex row, $C9 is 12 * 16
// + 9 = 201 and 0xCB is 203.
const Outcome Outcomes[] = {
    {"Copied", "201", "203", Done, std::pair{201, 203}},
    {"CopiedToLastBlock", "202", "204", Done, std::pair{202, 204}},
    {"CopiedOntoFirstBlock", "201", "200", Done, std::pair{201, 200}},
    {"HexAndBlanks", "  $C9", "0xCB", Done, std::pair{201, 203}},
    {"SourceEmpty", "203", "204", SourceEmpty, std::nullopt},
    {"SourceEmptyAndNewInUse", "200", "202", SourceEmpty, std::nullopt},
    {"NewInUse", "201", "202", NewInUse, std::nullopt},
    {"SameNumberInUse", "201", "201", NewInUse, std::nullopt},
    {"SameNumberEmpty", "203", "203", SourceEmpty, std::nullopt},
    {"InitialZeros", "0", "0", SourceOutside, std::nullopt},
    {"SourceBelowFirst", "199", "203", SourceOutside, std::nullopt},
    {"SourcePastEnd", "205", "203", SourceOutside, std::nullopt},
    {"SourceSmallest", "-2147483648", "203", SourceOutside, std::nullopt},
    {"SourceOutsideEvenWhenNewIsToo", "205", "199", SourceOutside, std::nullopt},
    {"NewBelowFirst", "201", "199", NewOutside, std::nullopt},
    {"NewPastEnd", "201", "205", NewOutside, std::nullopt},
    {"NewLargest", "201", "2147483647", NewOutside, std::nullopt},
    {"NewOutsideEvenWhenSourceIsEmpty", "203", "205", NewOutside, std::nullopt},
};

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Runs, CopyBlockOutcomeTest, ::testing::ValuesIn(Outcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyBlockTest, ACopyIsACopyAndTheSameRunIsThenRefused)
{
    EXPECT_EQ(Run("201", "203"), Done);
    const Bytes afterCopy = ReadFile("Anim.idx");
    EXPECT_EQ(BlockBytes(afterCopy, 201), BlockBytes(original, 201)) << "the source lost its entries";
    EXPECT_EQ(Run("201", "203"), NewInUse);
    EXPECT_EQ(ReadFile("Anim.idx"), afterCopy);
}

struct BadText {
    const char* name;
    const char* source;
    const char* target;
    const char* error;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const BadText& row, std::ostream* out)
{
    *out << row.name;
}

class CopyBlockConvertErrorTest : public CopyBlockTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(CopyBlockConvertErrorTest, RaisesForTheFirstBadTextAndReleasesTheFile)
{
    const BadText& row = GetParam();
    MessageRecorder recorder;
    try {
        CopyBlock(row.source, row.target);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), row.error);
    }
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_EQ(IndexFile, nullptr);
    EXPECT_FALSE(FileIsHeld());
    EXPECT_EQ(ReadFile("Anim.idx"), original);
    // 201 onto 203 is a valid copy in the untouched fixture, so a refusal here would point to
    // something the failed run left behind.
    EXPECT_EQ(Run("201", "203"), Done) << "the next run could not open the file";
}

// Both texts are converted, source first, before a number is checked against the file: 203 with
// xyz raises for xyz although block 203 is empty, and 9999 with an empty text raises although 9999
// is outside.
const BadText BadTexts[] = {
    {"SourceLetters", "abc", "203", "'abc' is not a valid integer value"},
    {"SourceTrailingBlank", "201 ", "203", "'201 ' is not a valid integer value"},
    {"SourceEmptyText", "", "203", "'' is not a valid integer value"},
    {"SourceSignedHex", "-$C9", "203", "'-$C9' is not a valid integer value"},
    {"SourceReportedFirst", "abc", "xyz", "'abc' is not a valid integer value"},
    {"NewReportedThoughSourceBlockIsEmpty", "203", "xyz", "'xyz' is not a valid integer value"},
    {"NewReportedThoughSourceIsOutside", "9999", "", "'' is not a valid integer value"},
};

INSTANTIATE_TEST_SUITE_P(Texts, CopyBlockConvertErrorTest, ::testing::ValuesIn(BadTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyBlockFileTest, AMissingFileIsTheOnlyErrorWhateverTheTexts)
{
    WorkingFolder folder;
    MessageRecorder recorder;
    try {
        // Both texts are bad as well, so getting the open error shows that the file is opened
        // before either is converted.
        CopyBlock("abc", "");
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Cannot open file Anim.idx");
    }
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_FALSE(std::filesystem::exists("Anim.idx"));
}

TEST(CopyBlockFileTest, RangeFollowsTheWholeBlocksOfTheFile)
{
    WorkingFolder folder;
    MessageRecorder recorder;
    const struct {
        std::size_t size;
        const char* target;
        const char* message;
    } rows[] = {
        {2 * 2100 + 100, "202", "Новый номер вне файла! Допустимы номера от 200 до 201."},
        {2100, "201", "Новый номер вне файла! Допустимы номера от 200 до 200."},
        {2099, "200", "Исходный номер вне файла! В файле нет ни одного целого блока."},
        {0, "200", "Исходный номер вне файла! В файле нет ни одного целого блока."},
    };
    for (const auto& row : rows) {
        // Cut down from 6300 bytes: 4300 hold two whole blocks, so 201 is the last number, 2100
        // hold just block 200, and 2099 are one byte short of a block, which leaves no valid
        // number.
        Bytes file = EmptyIndex(3);
        SetFirstField(file, 200, 0, 1);
        file.resize(row.size);
        WriteFile("Anim.idx", file);
        recorder.texts.clear();
        CopyBlock("200", row.target);
        EXPECT_EQ(recorder.texts, std::vector<std::string>{row.message}) << row.size;
        EXPECT_EQ(ReadFile("Anim.idx"), file);
    }
}

} // namespace
