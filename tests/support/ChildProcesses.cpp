// Child processes for the tests that need a second process (POSIX).

#include "tests/support/IndexFixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool OtherProcessCanLock(const fs::path& path)
{
    const std::string command = "flock -n '" + path.string() + "' true";
    const int status = std::system(command.c_str());
    // A status of -1 means that no child could be started; flock itself fails at once while
    // another process holds the lock, and otherwise passes on the 0 of true.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child is flock running a shell that prints "held" and then blocks on its input, so the lock
// lasts while the write end kept in release_ stays open. Reading that word here means the lock is
// taken before the constructor returns.
LockHolder::LockHolder(const fs::path& path)
{
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // Left open, the child's own copy of this write end would keep its read from ever meeting
        // the end of input.
        close(toChild[1]);
        close(fromChild[0]);
        execlp("flock", "flock", "-n", path.c_str(), "sh", "-c", "echo held; read _", nullptr);
        _exit(127);
    }
    close(toChild[0]);
    // With this end closed, a child that cannot lock and exits gives the read below an end of
    // file, not an endless wait.
    close(fromChild[1]);
    release_ = toChild[1];
    char answer[5] = {};
    const bool held = read(fromChild[0], answer, 4) == 4 && std::string(answer) == "held";
    close(fromChild[0]);
    if (!held) {
        // A constructor that throws gets no destructor call, so the child is reaped here.
        Release();
        throw std::runtime_error("the second process could not take the lock");
    }
}

LockHolder::~LockHolder()
{
    Release();
}

void LockHolder::Release()
{
    if (release_ != -1)
        close(release_);
    release_ = -1;
    // Waiting until flock has ended makes the lock free by the time this returns.
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    // Output goes through files rather than pipes: nothing to drain while
    // waiting, whatever the child writes.
    static int children = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++children);
    out_ = fs::temp_directory_path() / ("out-" + tag);
    err_ = fs::temp_directory_path() / ("err-" + tag);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into words, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    pid_ = pid;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        Wait();
}

void ChildProcess::Signal(int signal) const
{
    // After Wait pid_ is -1, and kill with -1 would signal every process it has permission to.
    if (pid_ > 0)
        kill(pid_, signal);
}

ProcessResult ChildProcess::Wait()
{
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ProcessResult result;
    // An exit with 3 gives status 3 and signal 0; an end by SIGINT gives status -1 and signal 2.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const Bytes out = ReadFile(out_);
    const Bytes err = ReadFile(err_);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    std::error_code ignored;
    fs::remove(out_, ignored);
    fs::remove(err_, ignored);
    return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    return ChildProcess(program, arguments).Wait();
}

