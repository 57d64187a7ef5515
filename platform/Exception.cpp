#include "platform/Exception.h"

#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}

std::string ErrorBoxText(const Exception& error)
{
    std::string text = error.Message();
    // Compared as unsigned bytes: every byte of a multi-byte UTF-8 character
    // lies above '.', as every Cyrillic letter does in a one-byte code page.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}
