// A history written by the version before records named their sources
// (earlier-history/: two copies made, 201 onto 205 and 202 onto 206, and a
// copy of 201 onto 207 killed at its first write of the file): it is still
// read. The change cut off is undone, with block 207 torn at a sector, as
// that version would have undone it; the two made are listed and taken back.

#include "index/BlockLayout.h"
#include "index/OpenIndexFile.h"
#include "index/UndoChange.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path Earlier = BRENNVIK_EARLIER_HISTORY;

TEST(EarlierHistoryTest, IsUndoneListedAndTakenBack)
{
    const WorkingFolder folder;
    Bytes file = ReadFile(Earlier / "Anim.idx");
    const Bytes made = file;
    // The first sector of 207 written, the rest not.
    const std::int64_t sector = (BlockOffset(207) / 512 + 1) * 512;
    std::copy(file.begin() + BlockOffset(201), file.begin() + BlockOffset(201) + (sector - BlockOffset(207)),
              file.begin() + BlockOffset(207));
    ASSERT_NE(file, made);
    WriteFile("Anim.idx", file);
    std::filesystem::copy_file(Earlier / "Anim.idx-history", "Anim.idx-history");

    MessageRecorder recorder;
    OpenIndexFile();
    EXPECT_EQ(ReadFile("Anim.idx"), made);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_NE(recorder.texts[0].find("207"), std::string::npos) << recorder.texts[0];

    std::vector<std::string> listed;
    for (const RecordedChange& change : RecordedChanges())
        listed.push_back(ChangeLine(change).substr(21));
    EXPECT_EQ(listed, (std::vector<std::string>{"copy 202 206  206", "copy 201 205  205"}));
    for (int undo = 0; undo < 2; ++undo)
        EXPECT_FALSE(UndoNewestChange(UndoMode::Undo).refusal);
    EXPECT_EQ(ReadFile("Anim.idx"), ReadFile(Earlier / "Anim.idx-before"));
    EXPECT_TRUE(RecordedChanges().empty());
}

} // namespace
