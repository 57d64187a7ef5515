// The least a Qt 6 Widgets program can show: one label in a window. What
// Brennvik adds on top of the toolkit is measured against it.

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QLabel label("Brennvik");
    label.show();
    return application.exec();
}
