/*
 * Parses a little-endian RIFF WAVE header into a WavHeader: it checks the 12-byte RIFF/WAVE
 * preamble, then walks chunks from offset 12, each an 8-byte id and size followed by its body,
 * until it reaches the data chunk. Exactly one fmt chunk must come before the data; it is accepted
 * only for integer PCM of 8, 16, 24 or 32 bits, a nonzero rate that fits an int and a block align
 * equal to channels × bytes per sample. Other chunks are skipped, and any short read fails the
 * parse.
 */
#include "sound/WavHeader.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;
constexpr qint64 kChunkHeaderSize = 8;
constexpr qint64 kPcmFormatSize = 16;

quint16 le16(const char *p)
{
    // Bytes are put together low first, so the result does not depend on the host's byte order.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<quint32>(u[0]) | (static_cast<quint32>(u[1]) << 8) | (static_cast<quint32>(u[2]) << 16) |
           (static_cast<quint32>(u[3]) << 24);
}

bool readExactly(QIODevice &device, qint64 pos, char *out, qint64 size)
{
    // True only when the seek worked and every byte asked for was read.
    return device.seek(pos) && device.read(out, size) == size;
}

} // namespace

Result<WavHeader> parseWavHeader(QIODevice &device)
{
    const qint64 fileSize = device.size();
    std::array<char, 12> riff{};
    if (fileSize < 12 || !readExactly(device, 0, riff.data(), 12))
        return Failure{QStringLiteral("The file is too short to be a WAV file.")};
    if (std::memcmp(riff.data(), "RIFX", 4) == 0)
        return Failure{QStringLiteral("Big-endian RIFX files are not supported.")};
    if (std::memcmp(riff.data(), "RF64", 4) == 0)
        return Failure{QStringLiteral("64-bit RF64 files are not supported.")};
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return Failure{QStringLiteral("The file is not a RIFF WAVE file.")};
    // The RIFF size field is not trusted: recorders often leave it wrong, the chunk walk
    // is bounded by the real file size instead.

    std::optional<WavHeader> format;
    qint64 pos = 12;
    while (true) {
        std::array<char, kChunkHeaderSize> chunk{};
        // Running out of chunk headers ends the walk with an error naming what is still missing.
        if (fileSize - pos < kChunkHeaderSize || !readExactly(device, pos, chunk.data(), kChunkHeaderSize))
            return Failure{format ? QStringLiteral("The file has no data chunk.")
                                        : QStringLiteral("The file has no format chunk.")};
        const qint64 bodyPos = pos + kChunkHeaderSize;
        // Held in a qint64, so a size up to 4 GiB − 1 cannot overflow pos when added.
        const qint64 bodySize = le32(chunk.data() + 4);

        if (std::memcmp(chunk.data(), "data", 4) == 0) {
            if (!format)
                return Failure{QStringLiteral("The data chunk has no format chunk before it.")};
            // Trust the file, not the size field: a size claiming more than is there (a recorder
            // that never finished its header) means the data runs to the end of the file.
            const qint64 available = std::min(bodySize, fileSize - bodyPos);
            format->dataOffset = bodyPos;
            // Integer division ignores a trailing partial frame.
            format->frames = available / format->blockAlign();
            return *format;
        }

        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            if (format)
                return Failure{QStringLiteral("The file has more than one format chunk.")};
            if (bodySize < kPcmFormatSize)
                return Failure{QStringLiteral("The format chunk is too short.")};
            // A body longer than 16 bytes is accepted; only its first 16 bytes are read.
            if (bodySize > fileSize - bodyPos)
                return Failure{QStringLiteral("The format chunk runs past the end of the file.")};
            std::array<char, kPcmFormatSize> fmt{};
            if (!readExactly(device, bodyPos, fmt.data(), kPcmFormatSize))
                return Failure{QStringLiteral("The format chunk could not be read.")};

            const quint16 tag = le16(fmt.data());
            const quint16 channels = le16(fmt.data() + 2);
            const quint32 rate = le32(fmt.data() + 4);
            // Offsets follow the PCM format body: tag 0, channels 2, rate 4, byte rate 8 (not
            // read), block align 12, bits 14.
            const quint16 blockAlign = le16(fmt.data() + 12);
            const quint16 bits = le16(fmt.data() + 14);
            if (tag == kFormatExtensible)
                return Failure{QStringLiteral("The extensible WAV format is not supported.")};
            if (tag == kFormatFloat)
                return Failure{QStringLiteral("Floating-point samples are not supported.")};
            if (tag != kFormatPcm)
                return Failure{QStringLiteral("Format tag %1 is not integer PCM.").arg(tag)};
            if (channels == 0)
                return Failure{QStringLiteral("The file has no channels.")};
            // A rate of 0 leaves the spectrum without a bin spacing, so such a file has no
            // meaningful analysis and cannot be played: it counts as unreadable.
            if (rate == 0)
                return Failure{QStringLiteral("The sample rate is 0.")};
            if (rate > static_cast<quint32>(std::numeric_limits<int>::max()))
                return Failure{QStringLiteral("The sample rate %1 is out of range.").arg(rate)};
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return Failure{QStringLiteral("%1 bits per sample are not supported.").arg(bits)};
            const int width = bits / 8;
            // For example 16-bit stereo must have a block align of 2 × 2 = 4.
            if (blockAlign != channels * width)
                return Failure{QStringLiteral("The block align %1 does not match %2 channels of %3 bytes.")
                                         .arg(blockAlign)
                                         .arg(channels)
                                         .arg(width)};
            WavHeader header;
            header.channels = channels;
            header.sampleWidth = width;
            header.sampleRate = static_cast<int>(rate);
            format = header;
        }

        // Chunks are word aligned: an odd-sized body is followed by one pad byte.
        pos = bodyPos + bodySize + (bodySize & 1);
    }
}
