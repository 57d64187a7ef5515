// The parts of the system file calls that are the same on every system.

#include "platform/SystemFile.h"

namespace sysfile {
namespace {

class LinkFoundCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "link found"; }

    // What stands at the name, as the words of a refusal take it.
    std::string message(int found) const override
    {
        return static_cast<LinkFound>(found) == LinkFound::ToNothing ? "a symbolic link that leads nowhere"
                                                                      : "a symbolic link";
    }
};

} // namespace

const std::error_category& LinkCategory()
{
    static const LinkFoundCategory category;
    return category;
}

std::error_code MakeError(LinkFound found)
{
    return {static_cast<int>(found), LinkCategory()};
}

} // namespace sysfile
