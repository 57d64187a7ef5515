#include "platform/FaultInjection.h"

#include <map>
#include <mutex>
#include <utility>

namespace sysfile {
namespace {

// Calls may come from several threads at once (a long range's sources and
// new blocks are checked side by side); a hook sees them one at a time. Recursive: a hook
// may itself make calls of the layer.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

FaultHook& Hook()
{
    static FaultHook hook;
    return hook;
}

std::map<std::intptr_t, std::string>& Names()
{
    static std::map<std::intptr_t, std::string> names;
    return names;
}

} // namespace

FaultHook SetFaultHook(FaultHook hook)
{
    const std::lock_guard held(Lock());
    return std::exchange(Hook(), std::move(hook));
}

InjectedFault AskFaultHook(SystemCall call, const CallDetails& details)
{
    const std::lock_guard held(Lock());
    return Hook() ? Hook()(call, details) : InjectedFault{};
}

bool HookInstalled()
{
    const std::lock_guard held(Lock());
    return static_cast<bool>(Hook());
}

void NoteOpened(std::intptr_t handle, const std::string& name)
{
    const std::lock_guard held(Lock());
    if (HookInstalled())
        Names()[handle] = name;
}

void NoteClosed(std::intptr_t handle)
{
    const std::lock_guard held(Lock());
    Names().erase(handle);
}

std::string NameOf(std::intptr_t handle)
{
    const std::lock_guard held(Lock());
    const auto found = Names().find(handle);
    return found == Names().end() ? std::string() : found->second;
}

} // namespace sysfile
