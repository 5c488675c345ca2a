/*
 * Plays a file's chunks on the default output device in the file's own sample format, keeping one
 * chunk read ahead. open reads the first chunk, each play writes the held chunk and then reads the
 * next one, and finish drains or aborts the output before closing the file.
 */
#include "sound/DevicePlayback.h"

std::optional<QString> DevicePlayback::open(const QString &filePath, int chunkSize)
{
    path = filePath;
    frames = chunkSize;
    if (!reader.open(path))
        return QStringLiteral("The file %1 could not be loaded.").arg(path);
    session.emplace();
    // The session is checked first, so the reason is "no sound system" when it failed and the
    // output's own error text otherwise.
    if (!session->ok() || !output.openOutput(reader.channels(), reader.sampleWidth(), reader.sampleRate()))
        return QStringLiteral("The file %1 could not be played: %2.")
            .arg(path, session->ok() ? output.errorText() : QStringLiteral("no sound system"));
    block = reader.readFrames(frames);
    return std::nullopt;
}

bool DevicePlayback::play(bool lastChunk, const std::atomic<bool> &closing, QString &failure)
{
    if (!output.write(block, closing)) {
        if (!closing)
            failure = QStringLiteral("The file %1 could not be played: %2.").arg(path, output.errorText());
        return false;
    }
    block = reader.readFrames(frames);
    // Only the final chunk may come back short. Any other short read means the file ended early or
    // could not be read.
    if (!lastChunk && block.size() != frames * reader.blockAlign()) {
        failure = QStringLiteral("The file %1 could not be loaded.").arg(path);
        return false;
    }
    return true;
}

void DevicePlayback::finish(bool abort)
{
    output.finish(abort);
    reader.close();
}
