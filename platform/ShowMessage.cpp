#include "platform/ShowMessage.h"

#include <iostream>
#include <utility>

namespace {

MessagePresenter& Presenter()
{
    static MessagePresenter presenter;
    return presenter;
}

} // namespace

void ShowMessage(const std::string& text)
{
    if (const auto& presenter = Presenter())
        presenter(text);
    else
        std::cout << text << std::endl;
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}
