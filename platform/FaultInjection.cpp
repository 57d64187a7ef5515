#include "platform/FaultInjection.h"

#include <utility>

namespace sysfile {
namespace {

FaultHook& Hook()
{
    static FaultHook hook;
    return hook;
}

} // namespace

FaultHook SetFaultHook(FaultHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

InjectedFault AskFaultHook(SystemCall call)
{
    return Hook() ? Hook()(call) : InjectedFault{};
}

} // namespace sysfile
