#include "devices/WavDeviceOutput.h"

#include "sound/FilePlayback.h"

std::optional<QString> WavDeviceOutput::open(const QString &path)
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
