/*
 * Plays a WAV file chunk by chunk, always holding the next chunk already read: open reads the
 * first, each play writes the held one and then reads its successor, and finish stops the stream
 * before closing the file.
 */
#include "devices/DevicePlayback.h"

Result<void> DevicePlayback::open(const QString &filePath, int chunkSize)
{
    path = filePath;
    frames = chunkSize;
    if (Result<void> opened = device.open(path); !opened)
        return opened;
    block = device.reader.readFrames(frames);
    return {};
}

bool DevicePlayback::play(bool lastChunk, const std::atomic<bool> &closing, QString &failure)
{
    if (!device.output.write(block, closing)) {
        if (!closing)
            failure = cannotPlayMessage(path, device.output.errorText());
        return false;
    }
    block = device.reader.readFrames(frames);
    // Only the last chunk may come back short or empty; anywhere else a short block means the file
    // gave fewer frames than it should.
    if (!lastChunk && block.size() != frames * device.reader.blockAlign()) {
        failure = cannotLoadMessage(path);
        return false;
    }
    return true;
}

void DevicePlayback::finish(bool abort)
{
    device.output.finish(abort);
    device.reader.close();
}
