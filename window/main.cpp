#include "platform/Exception.h"
#include "platform/ProcessArguments.h"
#include "window/Application.h"
#include "window/MessageWindows.h"
#include "window/StartFolder.h"
#include "window/Unit1.h"

#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    // Only the program's name reaches the toolkit, so that none of its
    // options (a style sheet, another title, right to left) changes the
    // window: they are wrong arguments like any other. Its environment
    // settings still apply.
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    if (const auto answer = AnswerWithoutWindow(arguments)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    char name[] = "brennvik";
    char* toolkitArguments[] = {argv[0] ? argv[0] : name, nullptr};
    int count = 1;
    TApplication application(count, toolkitArguments);
    std::optional<std::string> plan;
    try {
        plan = EnterStartFolder(arguments);
    } catch (const Exception& error) {
        ShowErrorBox(application.Title(), QString::fromStdString(ErrorBoxText(error)));
        return 2;
    }
    TForm1 form;
    Form1 = &form;
    form.show();
    // A plan handed over is offered once the window is up.
    if (plan)
        QTimer::singleShot(0, &form, [&form, &plan] { form.OfferPlanFile(QString::fromStdString(*plan)); });
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
