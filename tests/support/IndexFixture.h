#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/ShowMessage.h"

using Bytes = std::vector<unsigned char>;

/// A fresh temporary folder that is the working directory while it lives.
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

/// An index file of `blocks` whole blocks (numbers 200 on) with every entry
/// empty; bytes 4-11 of each entry are non-zero and differ from entry to
/// entry, so a copy that drops or shifts them shows.
Bytes EmptyIndex(int blocks);

/// Blocks 200 to 219 of EmptyIndex: 201, 202, 203 and 205 in use, each by
/// another entry, the others empty. The command line's range and plan tables
/// work on it.
Bytes TwentyBlocksFourUsed();

/// Sets the first field of entry `entry` of block `number`.
void SetFirstField(Bytes& file, std::int32_t number, int entry, std::int32_t value);

/// The 2100 bytes of block `number`.
Bytes BlockBytes(const Bytes& file, std::int32_t number);

/// `file` with block `from` copied over block `to`: what a copy must leave.
Bytes WithBlockCopied(Bytes file, std::int32_t from, std::int32_t to);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

/// `text` with "{here}" standing for the working folder's full path, for the
/// expected texts of errors that name a file in full.
std::string Here(std::string text);

/// Makes `link` a symbolic link to `target` (a folder's, where `folder`);
/// false where this system makes none that its programs see as one (Wine
/// makes none for Windows programs), for the test to skip.
bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder = false);

/// Why a test skips where MakeSymlink makes no link.
inline constexpr const char* NoSymlinkHere =
    "no symbolic link that the program sees as one can be made here: Wine makes none for Windows programs, and "
    "Windows none without the right to";

/// Writes at `path` the sealed journal that a copy onto block `number` of
/// `file` leaves when it is stopped once it has begun to write.
void WriteSealedJournal(const std::filesystem::path& path, const Bytes& file, std::int32_t number);
Bytes ReadFile(const std::filesystem::path& path);

/// What made each change that the history beside the index file `index`
/// lists as made, oldest first; read as it lies, without recovering.
std::vector<std::string> HistoryOf(const std::filesystem::path& index);

/// Whether another process can take the file right now: on POSIX a child
/// running `flock -n <path> true`, on Windows a second run of the test
/// program that opens the file with no sharing (see TestMain.cpp).
bool OtherProcessCanLock(const std::filesystem::path& path);

#ifndef _WIN32
/// A second process that holds the file's lock (flock(1)) from construction
/// until destruction.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    void Release();

    int pid_ = -1;
    int release_ = -1; // closing it lets the child end
};

/// What a finished child process left behind.
struct ProcessResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

/// A child process started in the working directory, its output caught.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits for the process to end.
    ProcessResult Wait();

    /// Sends the process `signal`.
    void Signal(int signal) const;

private:
    int pid_ = -1;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

/// Runs `program` with `arguments` in the working directory and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);
#endif

/// Records every text shown with ShowMessage while it lives, running
/// `onShow` (if set) while the message is "up".
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> texts;
    std::function<void(const std::string&)> onShow;

private:
    MessagePresenter previous_;
};

/// Installs a fault hook in the system file layer while it lives, and puts
/// the previous one back on every way out.
class FaultHookScope {
public:
    explicit FaultHookScope(sysfile::FaultHook hook) : previous_(sysfile::SetFaultHook(std::move(hook))) {}
    /// A hook that needs only the kind of each call.
    template <class Hook>
        requires std::is_invocable_r_v<sysfile::InjectedFault, Hook, sysfile::SystemCall>
    explicit FaultHookScope(Hook hook)
        : FaultHookScope(sysfile::FaultHook(
              [hook = std::move(hook)](sysfile::SystemCall call, const sysfile::CallDetails&) mutable { return hook(call); }))
    {
    }
    ~FaultHookScope() { sysfile::SetFaultHook(previous_); }
    FaultHookScope(const FaultHookScope&) = delete;
    FaultHookScope& operator=(const FaultHookScope&) = delete;

private:
    sysfile::FaultHook previous_;
};
