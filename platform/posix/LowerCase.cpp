// POSIX: case mapping through the C library's UTF-8 locale.

#include "platform/LowerCase.h"

#include <climits>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace {

// The process's own locale may be "C", which maps only ASCII; the mapping
// is asked of a UTF-8 locale of its own, for this thread, while it runs.
class Utf8Locale {
public:
    Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (locale_)
            previous_ = uselocale(locale_);
    }
    ~Utf8Locale()
    {
        if (locale_) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

} // namespace

std::string LowerCase(const std::string& text)
{
    const Utf8Locale utf8;
    std::string lower;
    std::mbstate_t in{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t letter = 0;
        const std::size_t length = std::mbrtowc(&letter, text.data() + at, text.size() - at, &in);
        if (length == 0 || length > text.size() - at) {
            // A zero byte, or a byte that starts no valid character: kept.
            lower += text[at++];
            in = {};
            continue;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t out{};
        const std::size_t written = std::wcrtomb(bytes, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(letter))), &out);
        if (written == static_cast<std::size_t>(-1))
            lower.append(text, at, length);
        else
            lower.append(bytes, written);
        at += length;
    }
    return lower;
}
