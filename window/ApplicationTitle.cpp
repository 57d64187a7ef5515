/*
 * Makes a title from an executable's path by trimming and recasing its file name.
 */
#include "window/ApplicationTitle.h"

#include <QFileInfo>

QString ApplicationTitle(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}
