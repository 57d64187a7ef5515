#include "window/Application.h"
#include "window/Unit1.h"

int main(int, char* argv[])
{
    // The window takes no command line: only the program's name reaches the
    // toolkit, so that none of its options (a style sheet, another title,
    // right to left) changes the window. Its environment settings still do.
    char name[] = "brennvik";
    char* arguments[] = {argv[0] ? argv[0] : name, nullptr};
    int count = 1;
    TApplication application(count, arguments);
    TForm1 form;
    Form1 = &form;
    form.show();
    const int status = application.exec();
    Form1 = nullptr;
    return status;
}
