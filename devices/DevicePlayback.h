#pragma once

#include "devices/WavDeviceOutput.h"
#include "sound/FilePlayback.h"

#include <QByteArray>


// A file run's playback on the default output device, in the file's own sample format (WAV files
// only).
class DevicePlayback : public FilePlayback {
public:
    Result<void> open(const QString &path, int chunkSize) override;
    bool play(bool lastChunk, const std::atomic<bool> &closing, QString &failure) override;
    void finish(bool abort) override;
    int underflows() const override { return device.output.underflows(); }

private:
    WavDeviceOutput device; // closes stream, PortAudio, file in that order
    QString path;
    int frames = 0;   // per chunk
    QByteArray block; // the chunk played next
};
