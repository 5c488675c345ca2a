/*
 * Reads raw frames from a WAV file: open parses the header once and keeps it, and every read seeks
 * to the data offset plus framesRead frames, so a read after seekFrame or rewind starts at the
 * right frame.
 */
#include "sound/WavFrameReader.h"

#include "base/RegularFile.h"

#include <algorithm>
#include <limits>

bool WavFrameReader::open(const QString &path)
{
    close();
    if (const Result<void> opened = openRegularFile(file, path); !opened) {
        error = opened.failure().reason;
        return false;
    }
    const Result<WavHeader> parsed = parseWavHeader(file);
    if (!parsed) {
        error = parsed.failure().reason;
        file.close();
        return false;
    }
    header = *parsed;
    error.clear();
    return rewind();
}

void WavFrameReader::close()
{
    file.close();
    header = WavHeader();
    framesRead = 0;
}

bool WavFrameReader::rewind()
{
    return seekFrame(0);
}

bool WavFrameReader::seekFrame(qint64 frame)
{
    // frame may equal header.frames: reads from there return nothing.
    if (!file.isOpen() || frame < 0 || frame > header.frames)
        return false;
    framesRead = frame;
    return file.seek(header.dataOffset + frame * header.blockAlign());
}

QByteArray WavFrameReader::readFrames(qint64 n)
{
    if (!file.isOpen() || n <= 0)
        return {};
    // QByteArray holds at most INT_MAX bytes; a caller asking for more gets what fits.
    const qint64 maxFrames = std::numeric_limits<int>::max() / header.blockAlign();
    // With a 4-byte block align the cap is INT_MAX / 4 = 536870911 frames per call.
    const qint64 count = std::min({n, header.frames - framesRead, maxFrames});
    if (count <= 0)
        return {};
    QByteArray out(static_cast<int>(count * header.blockAlign()), Qt::Uninitialized);
    if (!file.seek(header.dataOffset + framesRead * header.blockAlign()))
        return {};
    qint64 got = 0;
    while (got < out.size()) {
        const qint64 r = file.read(out.data() + got, out.size() - got);
        if (r <= 0)
            break;
        got += r;
    }
    // A file cut short since opening yields only the whole frames still there.
    const qint64 whole = got / header.blockAlign();
    // For example 10 bytes read with a block align of 4 keeps 2 frames, drops 2 bytes, and
    // advances framesRead by 2.
    out.truncate(static_cast<int>(whole * header.blockAlign()));
    framesRead += whole;
    return out;
}
