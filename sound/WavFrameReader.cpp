#include "sound/WavFrameReader.h"

#include "base/RegularFile.h"

#include <algorithm>
#include <limits>

bool WavFrameReader::open(const QString &path)
{
    close();
    if (const Result<void> opened = openRegularFile(m_file, path); !opened) {
        m_error = opened.failure().reason;
        return false;
    }
    const Result<WavHeader> header = parseWavHeader(m_file);
    if (!header) {
        m_error = header.failure().reason;
        m_file.close();
        return false;
    }
    m_header = *header;
    m_error.clear();
    return rewind();
}

void WavFrameReader::close()
{
    m_file.close();
    m_header = WavHeader();
    m_position = 0;
}

bool WavFrameReader::rewind()
{
    return seekFrame(0);
}

bool WavFrameReader::seekFrame(qint64 frame)
{
    if (!m_file.isOpen() || frame < 0 || frame > m_header.frames)
        return false;
    m_position = frame;
    return m_file.seek(m_header.dataOffset + frame * m_header.blockAlign());
}

QByteArray WavFrameReader::readFrames(qint64 n)
{
    if (!m_file.isOpen() || n <= 0)
        return {};
    // QByteArray holds at most INT_MAX bytes; a caller asking for more gets what fits.
    const qint64 maxFrames = std::numeric_limits<int>::max() / m_header.blockAlign();
    const qint64 count = std::min({n, m_header.frames - m_position, maxFrames});
    if (count <= 0)
        return {};
    QByteArray out(static_cast<int>(count * m_header.blockAlign()), Qt::Uninitialized);
    if (!m_file.seek(m_header.dataOffset + m_position * m_header.blockAlign()))
        return {};
    qint64 got = 0;
    while (got < out.size()) {
        const qint64 r = m_file.read(out.data() + got, out.size() - got);
        if (r <= 0)
            break;
        got += r;
    }
    // A file cut short since opening yields only the whole frames still there.
    const qint64 whole = got / m_header.blockAlign();
    out.truncate(static_cast<int>(whole * m_header.blockAlign()));
    m_position += whole;
    return out;
}
