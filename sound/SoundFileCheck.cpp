#include "sound/SoundFileCheck.h"

#include "sound/RegularFile.h"
#include "sound/WavFrameReader.h"
#include "sound/WavHeader.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <vector>

bool isReadableSoundFile(const QString &path)
{
    WavFrameReader frames;
    if (!frames.open(path))
        return false;

    QFile file;
    if (!openRegularFile(file, path))
        return false;
    const std::optional<WavHeader> header = parseWavHeader(file);
    if (!header || !file.seek(header->dataOffset))
        return false;
    std::vector<char> block(1 << 20);
    for (qint64 left = header->dataBytes(); left > 0;) {
        const qint64 n = file.read(block.data(), std::min<qint64>(left, static_cast<qint64>(block.size())));
        if (n < 0)
            return false;
        if (n == 0)
            break; // a file that shrank since its header was read is still read whole
        left -= n;
    }
    return true;
}
