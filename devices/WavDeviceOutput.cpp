/*
 * Opens the file first, since the stream's format comes from its header, then PortAudio, then the
 * output stream.
 */
#include "devices/WavDeviceOutput.h"

#include "sound/FilePlayback.h"

Result<void> WavDeviceOutput::open(const QString &path)
{
    if (!reader.open(path))
        return Failure{cannotLoadMessage(path)};
    // Emplaced only after the file opened, so a file that fails never initialises PortAudio.
    session.emplace();
    if (!session->ok())
        return Failure{cannotPlayMessage(path, QStringLiteral("no sound system"))};
    if (!output.openOutput(reader.channels(), reader.sampleWidth(), reader.sampleRate()))
        return Failure{cannotPlayMessage(path, output.errorText())};
    return {};
}
