/*
 * Words the origin of a change from one process-wide setting, which stays at the window until
 * SetChangeMaker is called, so a command-line run must set it before copying.
 */
#include "index/ChangeOrigin.h"

namespace {

ChangeMaker maker = ChangeMaker::Window;

} // namespace

void SetChangeMaker(ChangeMaker to)
{
    maker = to;
}

std::string SingleCopyOrigin(std::int32_t source, std::int32_t target)
{
    return std::string(maker == ChangeMaker::Window ? "window " : "copy ") + std::to_string(source) + " " +
           std::to_string(target);
}

std::string RangeCopyOrigin(std::int32_t source, std::int32_t target, std::int32_t count)
{
    return SingleCopyOrigin(source, target) + " --count " + std::to_string(count);
}
