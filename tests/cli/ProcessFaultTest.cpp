/*
 * Checks what happens when two processes want the same index file. One test forks a child that
 * holds the file, sees a copy turned away, kills the child and sees the copy succeed; the other
 * starts two copies together, 200 times, and demands that exactly one is made. Both compare the
 * file with the fixture after a single copy of 201 onto 202.
 */
#include "index/BlockLayout.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a second process is told while the file is held.
std::string HeldText()
{
    return "brennvik-cli: Cannot open file " + (std::filesystem::current_path() / "Anim.idx").string() +
           ": another program is using it; try again when that one has ended.\n";
}

// Blocks 200 to 204, 201 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(5);
    SetFirstField(file, 201, 0, 9);
    return file;
}

Bytes CopiedIndex()
{
    return WithBlockCopied(FixtureIndex(), 201, 202);
}

TEST(ProcessFaultTest, AProcessKilledWhileHoldingTheFileReleasesIt)
{
    WorkingFolder folder;
    WriteFile("Anim.idx", FixtureIndex());
    // Made before the fork so that both processes share it: the child reports through it that the
    // file is open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The child takes the file as the program does and waits to be killed.
        TFileStream held("Anim.idx");
        (void)!write(ready[1], "h", 1);
        // pause returns after a handled signal, so it is repeated; the child must never run on
        // into the parent's checks.
        for (;;)
            pause();
    }
    char byte = 0;
    // Blocks until the child has opened the file, so the copy below is sure to meet it held.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "202"}).err, HeldText());
    // SIGKILL runs no destructor in the child, so the file is released by the system alone.
    kill(holder, SIGKILL);
    int status = 0;
    // Returns once the child has ended; without this wait the next copy could still find the file
    // held.
    waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const ProcessResult after = RunProcess(BRENNVIK_CLI, {"copy", "201", "202"});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, "Усё!\n");
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
}

TEST(ProcessFaultTest, TwoProcessesStartedTogetherCopyOnce)
{
    WorkingFolder folder;
    constexpr int Rounds = 200;
    int refused = 0;
    int locked = 0;
    for (int round = 0; round < Rounds; ++round) {
        WriteFile("Anim.idx", FixtureIndex());
        ChildProcess first(BRENNVIK_CLI, {"copy", "201", "202"});
        ChildProcess second(BRENNVIK_CLI, {"copy", "201", "202"});
        // Both processes are already running before the first wait; waiting in between would make
        // them run one after the other.
        const ProcessResult results[] = {first.Wait(), second.Wait()};
        int done = 0;
        for (const ProcessResult& result : results) {
            if (result.status == 0 && result.out == "Усё!\n") {
                ++done;
            } else if (result.status == 1 && result.out == "Новый блок используется!\n") {
                ++refused;
            } else if (result.status == 2 && result.err == HeldText()) {
                ++locked;
            } else {
                ADD_FAILURE() << "round " << round << ": exit " << result.status << ", " << result.out << result.err;
            }
        }
        ASSERT_EQ(done, 1) << "round " << round;
        ASSERT_EQ(ReadFile("Anim.idx"), CopiedIndex()) << "round " << round;
    }
    // Which of the two ways the loser lost depends on timing.
    std::cout << Rounds << " rounds: the second process was refused " << refused << " times and found the file held "
              << locked << " times\n";
}

} // namespace
