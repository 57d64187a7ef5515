#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, and the streams a body opens are its locals, so
// they are gone before the folder member is destroyed.
class FileStreamTest : public ::testing::Test {
protected:
    WorkingFolder folder;
};

TEST_F(FileStreamTest, ReadsAndWritesAtThePositionWithoutChangingTheLength)
{
    WriteFile("Anim.idx", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    {
        TFileStream stream("Anim.idx");
        EXPECT_EQ(stream.Size(), 10);
        unsigned char read[3] = {};
        stream.Seek(2);
        stream.ReadBuffer(read, 3);
        EXPECT_EQ(stream.Position(), 5);
        EXPECT_EQ(Bytes(read, read + 3), (Bytes{2, 3, 4}));
        stream.Seek(6);
        stream.WriteBuffer(read, 3);
        stream.Flush();
        stream.Close();
    }
    // The write covers bytes 6 to 8 and leaves byte 9 alone, so ten bytes stay ten. Reading after
    // the stream is gone shows what reached the file, not what a stream still holds in memory.
    EXPECT_EQ(ReadFile("Anim.idx"), (Bytes{0, 1, 2, 3, 4, 5, 2, 3, 4, 9}));
}

TEST_F(FileStreamTest, AReadAfterAWriteSeesTheWrite)
{
    WriteFile("Anim.idx", Bytes(100, 1));
    TFileStream stream("Anim.idx");
    unsigned char byte = 0;
    stream.Seek(50);
    stream.ReadBuffer(&byte, 1);  // the whole file is buffered now
    const unsigned char two = 2;
    // Byte 60 lies in what the read at 50 already brought in, so a write that went to the file
    // alone would leave the old 1 to be served by the next read.
    stream.Seek(60);
    stream.WriteBuffer(&two, 1);
    stream.Seek(60);
    stream.ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, 2);
}

// A write's trace in the modification time can be taken back, to the
// count of the file system, before 1970 too. The times are read through the
// stream: the standard library of the Windows build counts whole seconds.
TEST_F(FileStreamTest, AModificationTimeSetBackIsTheTimeBeforeTheWrite)
{
    using namespace std::chrono;
    const std::pair<const char*, fs::file_time_type::duration> ages[] = {
        {"a day ago", duration_cast<fs::file_time_type::duration>(hours(24) + nanoseconds(300))},
        {"sixty years ago", duration_cast<fs::file_time_type::duration>(hours(24 * 366 * 60) + nanoseconds(123456700))},
    };
    for (const auto& [name, age] : ages) {
        WriteFile("Anim.idx", Bytes(100, 1));
        fs::last_write_time("Anim.idx", fs::last_write_time("Anim.idx") - age);
        sysfile::FileTime before = 0;
        {
            TFileStream stream("Anim.idx");
            before = stream.ModificationTime();
            const unsigned char two = 2;
            stream.WriteBuffer(&two, 1);
            stream.Flush();
            EXPECT_NE(stream.ModificationTime(), before) << name << ": the write left the time as it was";
            stream.SetModificationTime(before);
            stream.Close();
        }
        EXPECT_EQ(TFileStream("Anim.idx", TFileMode::OpenShared).ModificationTime(), before) << name;
    }
}

TEST_F(FileStreamTest, AShortReadIsAnErrorNotAPartialResult)
{
    // Through the read-ahead, and straight into the caller's memory (a read
    // of several blocks, as the range routines make, past a file another
    // program cut short).
    // The same read at a place, as the checks of a range make from two
    // threads.
    WriteFile("Anim.idx", Bytes(5 * 2100, 0xFF));
    TFileStream stream("Anim.idx");
    for (const bool atAPlace : {false, true}) {
        for (const std::size_t count : {std::size_t{12}, std::size_t{6 * 2100}}) {
            std::vector<unsigned char> buffer(count);
            // Twelve bytes from 10490 pass the end at 10500 by two; 12600 bytes from 0 pass it by
            // 2100. Both start inside the file, so some bytes can be had and the read must still
            // raise.
            const std::int64_t from = count == 12 ? 5 * 2100 - 10 : 0;
            try {
                if (atAPlace) {
                    stream.ReadAt(from, buffer.data(), buffer.size());
                } else {
                    stream.Seek(from);
                    stream.ReadBuffer(buffer.data(), buffer.size());
                }
                FAIL() << "gave " << count << " bytes where the file ends before" << (atAPlace ? ", at a place" : "");
            } catch (const EReadError& error) {
                EXPECT_EQ(error.Message(), "Stream read error");
            }
        }
    }
}

// Written bytes go to the disk's write-out each 8 MiB, written or copied
// inside the file, the stretch they lie in; a flush starts the count anew.
TEST_F(FileStreamTest, HandsWrittenBytesToTheDiskEachFewMegabytes)
{
    constexpr std::int64_t MiB = 1 << 20;
    WriteFile("Anim.idx", Bytes(24 * MiB, 0));
    std::vector<std::pair<std::int64_t, std::size_t>> handed;
    // The hook injects no fault and only notes the offset and length of each write-back. It is
    // declared after the list it fills and before the stream, so both outlive the stream's last
    // call.
    FaultHookScope hook([&](sysfile::SystemCall call, const sysfile::CallDetails& details) {
        if (call == sysfile::SystemCall::WriteBack)
            handed.emplace_back(details.offset, details.count);
        return sysfile::InjectedFault{};
    });
    TFileStream stream("Anim.idx");
    const Bytes piece(static_cast<std::size_t>(MiB), 7);
    const auto write = [&](std::int64_t at) {
        stream.Seek(at);
        stream.WriteBuffer(piece.data(), piece.size());
    };
    // The pieces at 1 to 8 MiB make up the first 8 MiB and are handed over as one stretch. The
    // ninth, at 9 MiB, begins a new count, which the flush then clears.
    for (std::int64_t at = 1; at <= 9; ++at)
        write(at * MiB);
    stream.Flush();
    for (std::int64_t at = 10; at <= 12; ++at)
        write(at * MiB);
    std::vector<unsigned char> scratch(static_cast<std::size_t>(9 * MiB));
    // Three pieces from 10 MiB on are waiting when 9 MiB more are copied to 13 MiB, which makes
    // one stretch of 12 MiB. Had the flush not cleared the ninth piece, the stretch would begin at
    // 9 MiB.
    stream.CopyWithin(0, 13 * MiB, static_cast<std::size_t>(9 * MiB), scratch);
    stream.Flush();
    EXPECT_EQ(handed, (std::vector<std::pair<std::int64_t, std::size_t>>{{1 * MiB, 8 * MiB}, {10 * MiB, 12 * MiB}}));
}

TEST_F(FileStreamTest, PositionsBeyondFourGibibytes)
{
    constexpr std::int64_t far = (std::int64_t{5} << 30) + 3;
    WriteFile("Anim.idx", {});
    // Setting the length alone fills the file with zeros without the test writing 5 GiB, and
    // leaves exactly four bytes from far on for the mark.
    fs::resize_file("Anim.idx", static_cast<std::uintmax_t>(far + 4));
    const unsigned char mark[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    {
        TFileStream stream("Anim.idx");
        EXPECT_EQ(stream.Size(), far + 4);
        stream.Seek(far);
        stream.WriteBuffer(mark, 4);
        unsigned char back[4] = {};
        stream.Seek(far);
        stream.ReadBuffer(back, 4);
        EXPECT_EQ(Bytes(back, back + 4), Bytes(mark, mark + 4));
        unsigned char low[4] = {};
        // A write and a read that both wrapped would agree with each other, so the check above
        // cannot tell. Cut to 32 bits, 5 GiB + 3 becomes 1 GiB + 3, and that place must still hold
        // zeros.
        stream.Seek(far - (std::int64_t{1} << 32));
        stream.ReadBuffer(low, 4);
        EXPECT_EQ(Bytes(low, low + 4), Bytes(4, 0)) << "the offset wrapped at 32 bits";
    }
    EXPECT_EQ(fs::file_size("Anim.idx"), static_cast<std::uintmax_t>(far + 4));
}

TEST_F(FileStreamTest, HoldsTheFileAgainstOtherOpensUntilClosed)
{
    WriteFile("Anim.idx", Bytes(12, 0));
    {
        TFileStream stream("Anim.idx");
        EXPECT_THROW(TFileStream second("Anim.idx"), EFOpenError);
        EXPECT_FALSE(OtherProcessCanLock("Anim.idx"));
        // Close must release the hold by itself: the stream object is still alive at the next
        // check. The reopened stream further down is not closed by hand, which leaves its release
        // to the destructor.
        stream.Close();
        EXPECT_TRUE(OtherProcessCanLock("Anim.idx"));
    }
    { TFileStream reopened("Anim.idx"); }
    EXPECT_TRUE(OtherProcessCanLock("Anim.idx")) << "the destructor left the file held";
}

// With no file of the exact name, a single variant in letter case is taken instead. Two variants
// would leave the choice open, and the row TwoCaseVariantsAndNoExactName expects a refusal then.
TEST_F(FileStreamTest, OpensTheOneNameThatDiffersOnlyInLetterCase)
{
    WriteFile("ANIM.idx", Bytes{7});
    TFileStream stream("Anim.idx");
    unsigned char byte = 0;
    stream.ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, 7);
}

TEST_F(FileStreamTest, NeverCreatesTheFile)
{
    EXPECT_THROW(TFileStream("Anim.idx"), EFOpenError);
    EXPECT_FALSE(fs::exists("Anim.idx"));
}

TEST_F(FileStreamTest, CreatingNeverWritesThroughANameThatIsThere)
{
    // A file, and (where this system makes them) a symbolic link planted
    // under the name, to a file or to nowhere: each is refused, untouched.
    WriteFile("target", Bytes{1, 2, 3});
    WriteFile("file", Bytes{4, 5});
    std::vector<std::string> names{"file"};
#ifndef _WIN32
    fs::create_symlink("target", "link");
    // A check that follows links finds nothing under this name, and a creating open that follows
    // them would make "nowhere"; the last expectation watches for that file.
    fs::create_symlink("nowhere", "dangling");
    names.insert(names.end(), {"link", "dangling"});
#endif
    for (const std::string& name : names) {
        EXPECT_THROW(TFileStream(name, TFileMode::Create), EFCreateError) << name;
    }
    EXPECT_EQ(ReadFile("target"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile("file"), (Bytes{4, 5}));
    EXPECT_FALSE(fs::exists("nowhere"));
}

// What may stand at the name of a file of the program's own ("own"); false
// where no such link can be made (NoSymlinkHere).
struct AtTheName {
    const char* name;
    bool (*make)();
    TFileMode mode;
    std::string refusal;  // the error's text; empty: opened, and read
};

void PrintTo(const AtTheName& row, std::ostream* out)
{
    *out << row.name;
}

const Bytes Target{1, 2, 3};

bool LinkToAFile()
{
    WriteFile("target", Target);
    return MakeSymlink("target", "own");
}

bool LinkToNothing()
{
    return MakeSymlink("nowhere", "own");
}

bool LinkToAFolder()
{
    fs::create_directory("folder");
    return MakeSymlink("folder", "own", true);
}

bool TheFileItself()
{
    WriteFile("own", Target);
    return true;
}

const std::string ALink = "own is a symbolic link, not a file of this program's; nothing was changed";
const std::string ALinkToNothing =
    "own is a symbolic link that leads nowhere, not a file of this program's; nothing was changed";

class OwnFileTest : public ::testing::TestWithParam<AtTheName> {
protected:
    WorkingFolder folder;
};

// A file of the program's own beside the index file (its history, a
// journal) is opened only where the program made it: a link at its name,
// which an archive unpacked there may bring, is refused as what it is, and
// what it leads to is neither read nor written. A file a user names (a
// plan) is reached past a link.
TEST_P(OwnFileTest, IsOpenedOnlyWhereNoLinkStandsAtItsName)
{
    const AtTheName& row = GetParam();
    if (!row.make())
        GTEST_SKIP() << NoSymlinkHere;
    try {
        TFileStream stream("own", row.mode);
        Bytes read(Target.size());
        stream.ReadBuffer(read.data(), read.size());
        EXPECT_EQ(read, Target);
        EXPECT_EQ(row.refusal, "") << "opened";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), row.refusal);
        EXPECT_EQ(error.FileName(), "own");
        EXPECT_STREQ(error.Reason().category().name(), sysfile::LinkCategory().name()) << error.Reason().message();
    }
    if (fs::exists("target")) {
        EXPECT_EQ(ReadFile("target"), Target);
    }
    EXPECT_FALSE(fs::exists("nowhere"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnFileTest,
    ::testing::Values(AtTheName{"ReadThroughALinkToAFile", LinkToAFile, TFileMode::OpenRead, ALink},
                      AtTheName{"WrittenThroughALinkToAFile", LinkToAFile, TFileMode::OpenWrite, ALink},
                      AtTheName{"ReadThroughALinkToNothing", LinkToNothing, TFileMode::OpenRead, ALinkToNothing},
                      AtTheName{"WrittenThroughALinkToNothing", LinkToNothing, TFileMode::OpenWrite, ALinkToNothing},
                      AtTheName{"WrittenThroughALinkToAFolder", LinkToAFolder, TFileMode::OpenWrite, ALink},
                      AtTheName{"WrittenAsItself", TheFileItself, TFileMode::OpenWrite, ""},
                      AtTheName{"HandedThroughALinkToAFile", LinkToAFile, TFileMode::OpenReadHanded, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The defaults describe a missing file: not held, not opened, refused as
// no_such_file_or_directory. Rows are filled by position, so each gives values up to the last
// field that differs.
struct Unopenable {
    const char* name;
    void (*make)();
    bool heldByOtherProcess = false;
    bool opens = false;  // a neighbour of a refusal that must not be refused
    // Compared only when the open is refused, so a row that opens can leave it out.
    std::errc reason = std::errc::no_such_file_or_directory;  // what the refusal says
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Unopenable& row, std::ostream* out)
{
    *out << row.name;
}

class FileStreamOpenErrorTest : public ::testing::TestWithParam<Unopenable> {
protected:
    WorkingFolder folder;
};

TEST_P(FileStreamOpenErrorTest, RaisesCannotOpenFileWithTheGivenNameOrOpensAsTheRowSays)
{
    GetParam().make();
    try {
#ifndef _WIN32
        // Declared before the stream, the holder is in place when the open is tried and goes only
        // after the stream has gone.
        const std::optional<LockHolder> holder =
            GetParam().heldByOtherProcess ? std::optional<LockHolder>(std::in_place, "Anim.idx") : std::nullopt;
#endif
        TFileStream stream("Anim.idx");
        // FAIL returns from the test and does not throw by default, so the handler below sees only
        // what the stream raised.
        if (!GetParam().opens)
            FAIL() << "opened";
    } catch (const EFOpenError& error) {
        EXPECT_FALSE(GetParam().opens) << "refused";
        EXPECT_EQ(error.Message(), "Cannot open file Anim.idx");
        EXPECT_EQ(error.Reason(), GetParam().reason) << error.Reason().message();
    }
}

const Unopenable UnopenableFiles[] = {
    {"Missing", [] {}},
    {"Directory", [] { fs::create_directory("Anim.idx"); }, false, false, std::errc::is_a_directory},
#ifndef _WIN32
    {"Fifo", [] { ASSERT_EQ(mkfifo("Anim.idx", 0644), 0); }, false, false, std::errc::invalid_argument},
#endif
    {"NoWritePermission",
     [] {
         WriteFile("Anim.idx", Bytes(2100, 0xFF));
         fs::permissions("Anim.idx", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     false, false, std::errc::operation_not_permitted},
#ifndef _WIN32
    // Whoever has a write bit may patch the file, not its owner alone.
    {"OnlyTheGroupMayWrite",
     [] {
         // Differs from NoWritePermission by the group's write bit alone, so the two rows together
         // show that this bit turns a refusal into an open.
         WriteFile("Anim.idx", Bytes(2100, 0xFF));
         fs::permissions("Anim.idx", fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read);
     },
     false, true},
#endif
#ifndef _WIN32
    // Where names ignore letter case, two such names cannot both exist, and
    // a file held by another is tested with a second open of our own.
    {"TwoCaseVariantsAndNoExactName",
     [] {
         // Both names match Anim.idx once letter case is ignored, and neither matches it exactly.
         // The row keeps the default reason, so the refusal must read as a missing file.
         WriteFile("anim.idx", Bytes(2100, 0xFF));
         WriteFile("ANIM.IDX", Bytes(2100, 0xFF));
     }},
    {"HeldByAnotherProcess", [] { WriteFile("Anim.idx", Bytes(2100, 0xFF)); }, true, false,
     std::errc::resource_unavailable_try_again},
#endif
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, FileStreamOpenErrorTest, ::testing::ValuesIn(UnopenableFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
