// A range copy's copying, two ways, on a file of this machine's disk: the
// system's copy inside the file (what TFileStream::CopyWithin uses where it
// can) against reading into a chunk of the range routines and writing it
// out, each flushed.
//   copy-within-bench FILE LENGTH RUNS
// The file holds LENGTH bytes to copy, then LENGTH more to copy them onto.
// Prints the median milliseconds of each way.

#include "index/BlockScan.h"
#include "platform/FileStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Milliseconds(const std::string& path, std::int64_t length, bool inside)
{
    TFileStream file(path);
    const Chunk buffer;
    const std::span<unsigned char> chunk(buffer.data(), Chunk::Size);
    const auto start = std::chrono::steady_clock::now();
    if (inside) {
        file.CopyWithin(0, length, static_cast<std::size_t>(length), chunk);
    } else {
        for (std::int64_t at = 0; at < length; at += static_cast<std::int64_t>(chunk.size())) {
            const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), length - at));
            file.Seek(at);
            file.ReadBuffer(chunk.data(), piece);
            file.Seek(length + at);
            file.WriteBuffer(chunk.data(), piece);
        }
    }
    file.Flush();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 64;
    const std::string path = argv[1];
    const std::int64_t length = std::atoll(argv[2]);
    const int runs = std::atoi(argv[3]);
    std::vector<double> inside, readWrite;
    for (int run = 0; run < runs; ++run) {
        inside.push_back(Milliseconds(path, length, true));
        readWrite.push_back(Milliseconds(path, length, false));
    }
    for (auto* times : {&inside, &readWrite})
        std::sort(times->begin(), times->end());
    std::printf("%.2f %.2f\n", inside[inside.size() / 2], readWrite[readWrite.size() / 2]);
}
