#include "sound/WavReader.h"

#include "base/RegularFile.h"
#include "sound/SampleDecoding.h"
#include "sound/WavHeader.h"

#include <QFile>

#include <new>

double WavData::value(qint64 frame, int channel) const
{
    Q_ASSERT(frame >= 0 && frame < frames && channel >= 0 && channel < channels);
    const qint64 offset = (frame * channels + channel) * sampleWidth;
    return decodeSample(bytes.data() + offset, sampleWidth);
}

std::optional<WavData> readWavWhole(const QString &path, QString *error)
{
    QFile file;
    if (!openRegularFile(file, path, error))
        return std::nullopt;
    const std::optional<WavHeader> header = parseWavHeader(file, error);
    if (!header)
        return std::nullopt;

    WavData data;
    data.channels = header->channels;
    data.sampleWidth = header->sampleWidth;
    data.sampleRate = header->sampleRate;
    // The header parser bounds the frame count by the bytes really in the file, so this
    // allocation never exceeds the file's size whatever the size fields claim.
    try {
        data.bytes.resize(static_cast<std::size_t>(header->dataBytes()));
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("Not enough memory to read the file.");
        return std::nullopt;
    }
    if (!file.seek(header->dataOffset)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    qint64 got = 0;
    const qint64 wanted = header->dataBytes();
    while (got < wanted) {
        const qint64 n = file.read(reinterpret_cast<char *>(data.bytes.data()) + got, wanted - got);
        if (n < 0) {
            if (error)
                *error = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    // A file that shrank since its header was read keeps the whole frames that arrived.
    data.frames = got / header->blockAlign();
    data.bytes.resize(static_cast<std::size_t>(data.frames * header->blockAlign()));
    return data;
}
