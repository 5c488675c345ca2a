#include "sound/FilePlayback.h"

std::optional<QString> FilePlayback::open(const QString &path)
{
    if (!reader.open(path))
        return cannotLoadMessage(path);
    session.emplace();
    if (!session->ok())
        return cannotPlayMessage(path, QStringLiteral("no sound system"));
    if (!output.openOutput(reader.channels(), reader.sampleWidth(), reader.sampleRate()))
        return cannotPlayMessage(path, output.errorText());
    return std::nullopt;
}

QString cannotLoadMessage(const QString &path)
{
    return QStringLiteral("The file %1 could not be loaded.").arg(path);
}

QString cannotPlayMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The file %1 could not be played: %2.").arg(path, reason);
}
