// libFuzzer target: any bytes as a WAV file through both read operations. Besides the
// sanitizers' findings it traps when the two operations disagree or a size bound breaks.

#include "fuzz/FuzzInput.h"
#include "sound/WavFrameReader.h"
#include "sound/WavReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    QTemporaryFile file;
    if (!writeFuzzInput(file, bytes, size))
        return 0;
    const QString path = file.fileName();

    const Result<WavData> whole = readWavWhole(path);
    WavFrameReader reader;
    const bool opened = reader.open(path);
    if (static_cast<bool>(whole) != opened)
        __builtin_trap();
    if (!whole)
        return 0;

    // Allocation bounded by the input, and the frame count agreed on.
    if (whole->bytes.size() > size || whole->frames != reader.frameCount() ||
        whole->bytes.size() != static_cast<std::size_t>(whole->frames * whole->channels * whole->sampleWidth))
        __builtin_trap();
    double sum = 0;
    for (qint64 f = 0; f < whole->frames; ++f) {
        for (int c = 0; c < whole->channels; ++c)
            sum += whole->value(f, c);
    }
    if (sum != sum)
        __builtin_trap();

    // Read in uneven steps, then again after a rewind: the bytes must match the whole read.
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray joined;
        for (qint64 step = 1;; step = step * 2 + 1) {
            const QByteArray part = reader.readFrames(step);
            if (part.isEmpty())
                break;
            joined += part;
        }
        if (static_cast<std::size_t>(joined.size()) != whole->bytes.size() ||
            (joined.size() > 0 && std::memcmp(joined.constData(), whole->bytes.data(), whole->bytes.size()) != 0))
            __builtin_trap();
        if (!reader.rewind())
            __builtin_trap();
    }
    reader.close();
    return 0;
}
