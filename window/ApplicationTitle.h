#pragma once

#include <QString>

/// The title an application takes from its executable: the file name without
/// its folder, cut at its first ".", every character after the first in
/// lower case ("/usr/bin/brennvik" gives "brennvik", "BRENNVIK.EXE" gives
/// "Brennvik").
QString ApplicationTitle(const QString& executablePath);
