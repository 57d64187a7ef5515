#pragma once

#include <cstddef>
#include <functional>

// A seam for tests in the system file layer: when a hook is installed, it is
// asked before every system call the layer makes and may make that call
// fail, be interrupted or move fewer bytes, so every error path of the real
// code can be walked. Without a hook the calls run untouched.

namespace sysfile {

enum class SystemCall { Open, ReadDirectory, Stat, Control, Lock, Read, Write, Sync, Close };

struct InjectedFault {
    int error = 0;                  // the call fails with this errno (EINTR included)
    std::size_t transferLimit = 0;  // Read or Write move at most this many bytes; 0: no limit
};

using FaultHook = std::function<InjectedFault(SystemCall call)>;

/// Installs `hook` (an empty one removes it) and returns the one it replaces.
FaultHook SetFaultHook(FaultHook hook);

/// For the system file implementations: what the installed hook, if any,
/// makes of the next call.
InjectedFault AskFaultHook(SystemCall call);

} // namespace sysfile
