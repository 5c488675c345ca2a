/*
 * Formats the File Information report from a sample rate, frame count and channel count, and gets
 * those from a WAV file through WavFrameReader.
 */
#include "window/FileInformation.h"

#include "sound/WavFrameReader.h"

#include <cmath>

QString fileInformationText(int sampleRate, qint64 frames, int channels)
{
    // E.g. 132300 frames at 44100 Hz give 3 seconds, and 3969000 frames give 90 seconds, shown as
    // 1 min. 30.000 sec.
    const double seconds = static_cast<double>(frames) / sampleRate;
    const double minutes = std::floor(seconds / 60);
    const double rest = seconds - 60 * minutes;
    return QStringLiteral("Sampling Frequency: ") + QString::number(sampleRate) + QLatin1Char('\n') +
           QStringLiteral("Number of Samples: ") + QString::number(frames) + QLatin1Char('\n') +
           QString::asprintf("Length: %.3f sec. = %lld min. %.3f sec.\n", seconds,
                             static_cast<long long>(minutes), rest) +
           QStringLiteral("Number of Channels: ") + QString::number(channels) + QLatin1Char('\n');
}

std::optional<QString> fileInformationReport(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    WavFrameReader reader; // closes the file when it goes
    // A zero rate is refused here because fileInformationText divides by it.
    if (!reader.open(path) || reader.sampleRate() == 0)
        return std::nullopt;
    return fileInformationText(reader.sampleRate(), reader.frameCount(), reader.channels());
}
