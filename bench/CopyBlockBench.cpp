// The copy command and the occupancy test in-process, on a file in
// memory-backed storage and on disk, with the flush measured on its own.
//   copy-block-bench DISK-FOLDER [benchmark options]

#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/IndexState.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string diskFolder = ".";

// An empty block: every first field -1, the rest filler.
std::vector<unsigned char> EmptyBlock()
{
    std::vector<unsigned char> block(BlockSize, 0x5A);
    for (std::int64_t entry = 0; entry < BlockEntries; ++entry)
        std::fill_n(block.begin() + entry * EntrySize, 4, 0xFF);
    return block;
}

void WriteBlock(const std::vector<unsigned char>& block, std::int32_t number)
{
    const int fd = open("Anim.idx", O_WRONLY);
    if (fd == -1 || pwrite(fd, block.data(), block.size(), BlockOffset(number)) != static_cast<ssize_t>(block.size()))
        std::abort();
    close(fd);
}

// Five blocks, 201 in use; the rest empty.
void MakeIndex()
{
    const int fd = open("Anim.idx", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    close(fd);
    const auto empty = EmptyBlock();
    for (std::int32_t number = 200; number < 205; ++number)
        WriteBlock(empty, number);
    auto used = empty;
    used[0] = 0;
    WriteBlock(used, 201);
}

// Runs the body in a fresh folder under `parent`, made and removed around it.
class Folder {
public:
    explicit Folder(const std::string& parent)
    {
        std::string pattern = parent + "/copy-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(path_);
        MakeIndex();
    }
    ~Folder()
    {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }

private:
    fs::path path_;
    fs::path previous_;
};

const std::string& Storage(bool memory)
{
    static const std::string shm = "/dev/shm";
    return memory ? shm : diskFolder;
}

// Each test on a freshly opened file, as in a run of the command: nothing of
// the block is in memory yet. The open and close are not counted.
void BM_BlockInUse(benchmark::State& state, bool memory)
{
    Folder folder(Storage(memory));
    for (auto _ : state) {
        state.PauseTiming();
        IndexFile = std::make_unique<TFileStream>("Anim.idx");
        state.ResumeTiming();
        benchmark::DoNotOptimize(BlockInUse(203));
        state.PauseTiming();
        IndexFile.reset();
        state.ResumeTiming();
    }
}

void BM_CopyBlock(benchmark::State& state, bool memory)
{
    Folder folder(Storage(memory));
    const auto empty = EmptyBlock();
    const MessagePresenter previous = SetMessagePresenter([](const std::string&) {});
    for (auto _ : state) {
        CopyBlock("201", "203");
        state.PauseTiming();
        WriteBlock(empty, 203);
        state.ResumeTiming();
    }
    SetMessagePresenter(previous);
}

// What the flush alone costs: one block written and pushed to the storage.
void BM_WriteAndFlush(benchmark::State& state, bool memory)
{
    Folder folder(Storage(memory));
    const auto empty = EmptyBlock();
    TFileStream file("Anim.idx");
    for (auto _ : state) {
        file.Seek(BlockOffset(203));
        file.WriteBuffer(empty.data(), empty.size());
        file.Flush();
    }
}

BENCHMARK_CAPTURE(BM_BlockInUse, memory, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BlockInUse, disk, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CopyBlock, memory, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CopyBlock, disk, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteAndFlush, memory, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteAndFlush, disk, false)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && argv[1][0] != '-') {
        diskFolder = fs::absolute(argv[1]).string();
        --argc;
        ++argv;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
