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

Result<WavData> readWavWhole(const QString &path)
{
    QFile file;
    if (const Result<void> opened = openRegularFile(file, path); !opened)
        return opened.failure();
    const Result<WavHeader> header = parseWavHeader(file);
    if (!header)
        return header.failure();

    WavData data;
    data.channels = header->channels;
    data.sampleWidth = header->sampleWidth;
    data.sampleRate = header->sampleRate;
    // The header parser bounds the frame count by the bytes really in the file, so this
    // allocation never exceeds the file's size whatever the size fields claim.
    try {
        data.bytes.resize(static_cast<std::size_t>(header->dataBytes()));
    } catch (const std::bad_alloc &) {
        return Failure{QStringLiteral("Not enough memory to read the file.")};
    }
    if (!file.seek(header->dataOffset))
        return Failure{file.errorString()};
    qint64 got = 0;
    const qint64 wanted = header->dataBytes();
    while (got < wanted) {
        const qint64 n = file.read(reinterpret_cast<char *>(data.bytes.data()) + got, wanted - got);
        if (n < 0)
            return Failure{file.errorString()};
        if (n == 0)
            break;
        got += n;
    }
    // A file that shrank since its header was read keeps the whole frames that arrived.
    data.frames = got / header->blockAlign();
    data.bytes.resize(static_cast<std::size_t>(data.frames * header->blockAlign()));
    return Result<WavData>(std::move(data)); // moved, not copied: it is the whole sound
}
