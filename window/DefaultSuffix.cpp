/*
 * Adds "." and the suffix only when both arguments are non-empty and the file name has no dot:
 * "out" and "png" give "out.png".
 */
#include "window/DefaultSuffix.h"

#include <QFileInfo>

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}
