#pragma once

#include "devices/BlockingAudioStream.h"
#include "base/Outcome.h"
#include "devices/PortAudioSession.h"
#include "sound/WavFrameReader.h"

#include <QString>

#include <optional>

// A WAV file opened for playback on the default output device in the file's own format. The
// members close in the reverse order of opening when it goes: the stream, PortAudio, the file.
// Used on one worker; shared by a file run's playback (DevicePlayback) and PlaybackRun.
struct WavDeviceOutput {
    WavFrameReader reader;
    std::optional<PortAudioSession> session;
    BlockingAudioStream output;

    // Opens the file, PortAudio and the stream; on failure a Failure with the one-line reason a
    // user sees (cannotLoadMessage, cannotPlayMessage).
    Result<void> open(const QString &path);
};
