#include "platform/FaultInjection.h"

#include <map>
#include <utility>

namespace sysfile {
namespace {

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
    return std::exchange(Hook(), std::move(hook));
}

InjectedFault AskFaultHook(SystemCall call, const CallDetails& details)
{
    return Hook() ? Hook()(call, details) : InjectedFault{};
}

bool HookInstalled()
{
    return static_cast<bool>(Hook());
}

void NoteOpened(std::intptr_t handle, const std::string& name)
{
    if (HookInstalled())
        Names()[handle] = name;
}

void NoteClosed(std::intptr_t handle)
{
    Names().erase(handle);
}

std::string NameOf(std::intptr_t handle)
{
    const auto found = Names().find(handle);
    return found == Names().end() ? std::string() : found->second;
}

} // namespace sysfile
