#include "sound/WavReader.h"

#include "sound/WavHeader.h"

#include <QFile>

#include <new>

namespace {

double decodeSample(const std::uint8_t *p, int width)
{
    switch (width) {
    case 1:
        return p[0];
    case 2:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    case 3:
        // The three bytes go to the top of an int32, which scales the value by 256.
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                         (static_cast<std::uint32_t>(p[1]) << 16) |
                                         (static_cast<std::uint32_t>(p[2]) << 24));
    default:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) |
                                         (static_cast<std::uint32_t>(p[3]) << 24));
    }
}

template <int Width>
void deinterleave(const std::uint8_t *src, int channels, int count, double *out)
{
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            out[static_cast<qint64>(c) * count + i] = decodeSample(src, Width);
            src += Width;
        }
    }
}

} // namespace

double WavData::value(qint64 frame, int channel) const
{
    Q_ASSERT(frame >= 0 && frame < frames && channel >= 0 && channel < channels);
    const qint64 offset = (frame * channels + channel) * sampleWidth;
    return decodeSample(bytes.data() + offset, sampleWidth);
}

void WavData::copyChannels(qint64 firstFrame, int count, double *out) const
{
    Q_ASSERT(firstFrame >= 0 && count >= 0 && firstFrame + count <= frames);
    const std::uint8_t *src = bytes.data() + firstFrame * channels * sampleWidth;
    // One loop per width keeps the width switch out of the per-sample path.
    switch (sampleWidth) {
    case 1:
        deinterleave<1>(src, channels, count, out);
        break;
    case 2:
        deinterleave<2>(src, channels, count, out);
        break;
    case 3:
        deinterleave<3>(src, channels, count, out);
        break;
    default:
        deinterleave<4>(src, channels, count, out);
        break;
    }
}

std::optional<WavData> readWavWhole(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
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
