/*
 * Runs the one-block copy under conditions made with a real file system: no room left, a file
 * removed or swapped while a message is up, stray bytes at the end, and offsets beyond 32 bits.
 * Each test builds Anim.idx in its working folder, calls CopyBlock with numbers as text, then
 * compares the recorded messages and the file's bytes with an index built in memory. The first
 * test needs the right to mount and is skipped without it.
 */
#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "platform/Exception.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Blocks 200 to 204, 201 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(5);
    SetFirstField(file, 201, 0, 9);
    return file;
}

TEST(CopyBlockRealFaultTest, OnAFullFileSystemTheJournalHasNoRoomAndNothingChanges)
{
    WorkingFolder folder;
    fs::create_directory("small");
    if (mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Built only after the mount succeeded, so a skipped test unmounts nothing. Declared after the
    // folder, it is destroyed before it, and MNT_DETACH lets the unmount go through even when a
    // failed ASSERT returns with the current directory still inside.
    struct Unmount {
        ~Unmount() { umount2("small", MNT_DETACH); }
    } unmount;

    fs::current_path("small");
    WriteFile("Anim.idx", FixtureIndex());
    // Fill what is left to the last byte.
    {
        std::ofstream filler("filler", std::ios::binary);
        const std::string chunk(512, 'x');
        // A flush that finds no room sets the stream's error state, which makes the next write
        // return false and ends the loop.
        while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            filler.flush();
    }
    ASSERT_EQ(fs::space(".").available, 0u);

    MessageRecorder recorder;
    std::string error;
    try {
        CopyBlock("201", "203");
    } catch (const Exception& raised) {
        error = raised.Message();
    }
    EXPECT_EQ(error, "Stream write error");
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
    EXPECT_FALSE(fs::exists("Anim.idx-journal")) << "the journal that found no room is left behind";

    // With room again, the same copy goes through.
    fs::remove("filler");
    CopyBlock("201", "203");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(FixtureIndex(), 201, 203));
    fs::current_path("..");
}

TEST(CopyBlockRealFaultTest, AFileDeletedOrReplacedDuringARefusalIsNotTouched)
{
    WorkingFolder folder;
    const Bytes replacement = EmptyIndex(2);
    const struct {
        const char* name;
        void (*act)(const Bytes&);
    } rows[] = {
        {"deleted", [](const Bytes&) { fs::remove("Anim.idx"); }},
        {"replaced",
         [](const Bytes& bytes) {
             WriteFile("other", bytes);
             fs::rename("other", "Anim.idx");
         }},
    };
    for (const auto& row : rows) {
        WriteFile("Anim.idx", FixtureIndex());
        MessageRecorder recorder;
        // Block 202 is empty, so the copy is refused, and the row's action runs while that message
        // is being shown.
        recorder.onShow = [&](const std::string&) { row.act(replacement); };
        CopyBlock("202", "203");
        EXPECT_EQ(recorder.texts, std::vector<std::string>{"Исходный блок пуст!"}) << row.name;
        if (std::string(row.name) == "deleted")
            EXPECT_FALSE(fs::exists("Anim.idx")) << "a deleted file came back";
        else
            EXPECT_EQ(ReadFile("Anim.idx"), replacement) << "the replacement was written to";
    }
}

TEST(CopyBlockRealFaultTest, BytesPastTheLastWholeBlockAreLeftAlone)
{
    WorkingFolder folder;
    // Neither a whole number of entries nor of blocks: 5 blocks and 17 bytes.
    Bytes file = FixtureIndex();
    for (int i = 0; i < 17; ++i)
        file.push_back(static_cast<unsigned char>(0xA0 + i));
    WriteFile("Anim.idx", file);
    MessageRecorder recorder;
    // 204 is the last whole block, bytes 8400 to 10499, so the 17 extra bytes begin right behind
    // it and a write that ran too far would change them.
    CopyBlock("201", "204");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(file, 201, 204));
}

TEST(CopyBlockRealFaultTest, BlocksNearTheEndOfAFileBeyondFourGibibytes)
{
    WorkingFolder folder;
    // Sparse: a hole of 5 GiB, then three whole blocks of real entries.
    constexpr std::int64_t hole = std::int64_t{5} << 30;
    // 5 GiB is 5368709120 bytes, not a multiple of 2100: with three blocks more the size holds
    // 2556531 whole blocks, so last is 2556730 and first is 2556728. The tail then starts at
    // 5368708800, 320 bytes before the end of the hole, and the file ends exactly with block last.
    const std::int64_t last = LastNumber(hole + 3 * BlockSize);
    const auto first = static_cast<std::int32_t>(last - 2);
    Bytes tail = EmptyIndex(3);
    SetFirstField(tail, 200, 7, 123);  // the block of `first`
    const std::int64_t tailOffset = BlockOffset(first);
    {
        const int fd = open("Anim.idx", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_NE(fd, -1);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), tailOffset), static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    const auto size = fs::file_size("Anim.idx");

    MessageRecorder recorder;
    CopyBlock(std::to_string(first), std::to_string(first + 2));
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    CopyBlock(std::to_string(first), std::to_string(first + 3));
    EXPECT_EQ(recorder.texts.back(), "Новый номер вне файла! Допустимы номера от 200 до " + std::to_string(last) + ".");

    EXPECT_EQ(fs::file_size("Anim.idx"), size);
    Bytes after(tail.size());
    const int fd = open("Anim.idx", O_RDONLY);
    ASSERT_EQ(pread(fd, after.data(), after.size(), tailOffset), static_cast<ssize_t>(after.size()));
    struct stat info {};
    fstat(fd, &info);
    close(fd);
    // The tail is compared as a small index of its own, where 200 and 202 stand for first and
    // first + 2.
    EXPECT_EQ(after, WithBlockCopied(tail, 200, 202));
    // st_blocks counts units of 512 bytes, so this limits the space really allocated to less than
    // 1 MiB, whatever the file's length.
    EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the hole was filled in";
}

} // namespace
