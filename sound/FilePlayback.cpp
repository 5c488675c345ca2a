/*
 * Builds the two one-line load and play error messages that file runs report.
 */
#include "sound/FilePlayback.h"

QString cannotLoadMessage(const QString &path)
{
    return QStringLiteral("The file %1 could not be loaded.").arg(path);
}

QString cannotPlayMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The file %1 could not be played: %2.").arg(path, reason);
}
