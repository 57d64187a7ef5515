#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A seam for tests in the system file layer: when a hook is installed, it is
// asked before every system call the layer makes and may make that call
// fail, be interrupted or move fewer bytes, so every error path of the real
// code can be walked. It is also told which file the call is about and what
// a write carries, so a test can model what a disk keeps when the machine
// stops. Without a hook the calls run untouched.

namespace sysfile {

enum class SystemCall {
    Open, ReadDirectory, Stat, Control, Lock, Read, Write, Sync, Close,
    Copy,        // bytes copied from one place of a file to another
    Create,      // a new file made
    Delete,      // a file's name removed
    FolderSync,  // a folder's entries pushed to stable storage
    Resolve,     // a name looked at for the file behind a link
    Resize,      // a file cut or lengthened
    Rename,      // a file given the name of another, which goes (`renamedTo`)
    WriteBack,   // written bytes handed to the disk's write-out, not waited for
    SetTime,     // a file's modification time set
};

struct InjectedFault {
    int error = 0;                  // the call fails with this errno (EINTR included)
    std::size_t transferLimit = 0;  // Read or Write move at most this many bytes; 0: no limit
};

/// What a call is about. `file` is the name the file was opened or created
/// by (the folder's name for FolderSync), empty where the layer does not
/// know it; `offset`, `bytes` and `count` describe a Read, a Write or a Copy
/// (a Write's bytes, a Copy's target and its `source`, before any limit the
/// hook sets); a Resize's new size is its `offset`.
struct CallDetails {
    std::string file;
    std::int64_t offset = 0;
    const void* bytes = nullptr;
    std::size_t count = 0;
    std::int64_t source = 0;
    std::string renamedTo = {};
};

using FaultHook = std::function<InjectedFault(SystemCall call, const CallDetails& details)>;

/// Installs `hook` (an empty one removes it) and returns the one it replaces.
FaultHook SetFaultHook(FaultHook hook);

/// For the system file implementations: what the installed hook, if any,
/// makes of the next call.
InjectedFault AskFaultHook(SystemCall call, const CallDetails& details = {});

/// For the system file implementations: the name behind an open handle, so
/// that the hook can be told it. Kept only while a hook is installed.
void NoteOpened(std::intptr_t handle, const std::string& name);
void NoteClosed(std::intptr_t handle);
std::string NameOf(std::intptr_t handle);

/// Whether a hook is installed: the implementations skip gathering details
/// for nobody.
bool HookInstalled();

} // namespace sysfile
