#pragma once

#include "sound/BlockingAudioStream.h"
#include "sound/FilePlayback.h"
#include "sound/PortAudioSession.h"
#include "sound/WavFrameReader.h"

#include <QByteArray>

#include <optional>

// A file run's playback on the default output device, in the file's own sample format.
class DevicePlayback : public FilePlayback {
public:
    std::optional<QString> open(const QString &path, int chunkSize) override;
    bool play(bool lastChunk, const std::atomic<bool> &closing, QString &failure) override;
    void finish(bool abort) override;
    int underflows() const override { return output.underflows(); }

private:
    // Declared in the order of opening, so they close in reverse: stream, PortAudio, file.
    WavFrameReader reader;
    std::optional<PortAudioSession> session;
    BlockingAudioStream output;
    QString path;
    int frames = 0;   // per chunk
    QByteArray block; // the chunk played next
};
