/*
 * Builds the canonical 44-byte PCM WAV header and writes 16-bit WAV files through writeSafely.
 * canonicalWavHeader checks the sizes against the format's 16- and 32-bit fields, then lays out
 * the RIFF, "fmt " and "data" chunks in that fixed order. writeWav16 writes that header, then
 * streams the frame pieces while counting bytes, so the file ends up holding exactly dataSize
 * sample bytes. The in-memory overload hands its byte array over as a single piece.
 */
#include "sound/WavWriter.h"

#include "base/SafeFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

constexpr int kHeaderSize = 44;
constexpr int kBytesPerSample = 2;

void put16(char *p, quint16 v) { qToLittleEndian<quint16>(v, p); }
void put32(char *p, quint32 v) { qToLittleEndian<quint32>(v, p); }

} // namespace

std::optional<QByteArray> canonicalWavHeader(int channels, int sampleWidth, int sampleRate, qint64 dataSize)
{
    // Both values are computed in qint64, so a product too large for an int still reaches the
    // range checks; for example, 2 channels × 2 bytes at 44100 Hz give blockAlign 4 and byteRate
    // 176400.
    const qint64 blockAlign = static_cast<qint64>(channels) * sampleWidth;
    const qint64 byteRate = static_cast<qint64>(sampleRate) * blockAlign;
    // The checks short-circuit in order, so blockAlign is at least 1 before the modulo. The last
    // check keeps the RIFF size field (everything after its first 8 bytes) within 32 bits.
    if (channels < 1 || sampleWidth < 1 || sampleWidth > 4 || blockAlign > std::numeric_limits<quint16>::max() ||
        sampleRate < 1 || dataSize < 0 || dataSize % blockAlign != 0 || byteRate > std::numeric_limits<quint32>::max() ||
        dataSize + kHeaderSize - 8 > std::numeric_limits<quint32>::max())
        return std::nullopt;

    std::array<char, kHeaderSize> header{};
    char *h = header.data();
    std::copy_n("RIFF", 4, h);
    // Covers the rest of the 44-byte header after the first 8 bytes plus the data; 1000 data bytes
    // give 1036.
    put32(h + 4, static_cast<quint32>(36 + dataSize));
    std::copy_n("WAVE", 4, h + 8);
    std::copy_n("fmt ", 4, h + 12);
    put32(h + 16, 16);
    put16(h + 20, 1); // integer PCM
    put16(h + 22, static_cast<quint16>(channels));
    put32(h + 24, static_cast<quint32>(sampleRate));
    put32(h + 28, static_cast<quint32>(byteRate));
    put16(h + 32, static_cast<quint16>(blockAlign));
    put16(h + 34, static_cast<quint16>(8 * sampleWidth));
    std::copy_n("data", 4, h + 36);
    put32(h + 40, static_cast<quint32>(dataSize));
    return QByteArray(h, kHeaderSize);
}

bool writeWav16(const QString &path, int channels, int sampleRate, qint64 dataSize, const FramePieces &pieces)
{
    const std::optional<QByteArray> header = canonicalWavHeader(channels, kBytesPerSample, sampleRate, dataSize);
    if (!header)
        return false;

    return writeSafely(path, [&](QIODevice &device) {
        qint64 written = 0;
        const auto writePiece = [&](const QByteArray &piece) {
            // Little-endian on disk: the samples go as they are on a little-endian machine. A piece
            // holds whole samples, as every piece holds whole frames.
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
            QByteArray body(piece);
            // Swaps each byte pair, one 16-bit sample at a time, into little-endian order.
            for (int i = 0; i + 1 < body.size(); i += 2)
                std::swap(body[i], body[i + 1]);
#else
            const QByteArray &body = piece;
#endif
            // The count advances before the write, so a piece that would overrun dataSize fails
            // without reaching the device.
            written += body.size();
            return written <= dataSize && device.write(body) == body.size();
        };
        // The final comparison catches pieces that together come up short of dataSize.
        return device.write(*header) == header->size() && pieces(writePiece) && written == dataSize;
    });
}

bool writeWav16(const QString &path, int channels, int sampleRate, const QByteArray &frames)
{
    // An empty array is never handed to take, so a zero-length recording yields a header-only
    // file.
    return writeWav16(path, channels, sampleRate, frames.size(),
                      [&frames](const auto &take) { return frames.isEmpty() || take(frames); });
}
