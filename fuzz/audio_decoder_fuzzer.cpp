// libFuzzer target: any bytes as a sound file of any format through FFmpeg's demuxers and
// decoders (AudioDecoder), read in uneven steps, and the same file opened as SoundFrames. Besides
// the sanitizers' findings it traps when a read breaks its bounds or the two readings of a file
// that is not a WAV file the window reads disagree. Such a WAV file goes through the window's own
// reader, whose rules are not FFmpeg's (a data chunk that declares no bytes holds no frames, where
// FFmpeg reads on to the end), so its reading only has to stay within the file.

#include "fuzz/FuzzInput.h"
#include "sound/AudioDecoder.h"
#include "sound/SoundSource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_log_set_level(AV_LOG_QUIET);
    // As the programs do: a size field must not make FFmpeg take more at once.
    AudioDecoder::limitLibraryAllocations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    QTemporaryFile file;
    if (!writeFuzzInput(file, bytes, size))
        return 0;
    const QString path = file.fileName();

    AudioDecoder decoder;
    if (!decoder.open(path)) {
        if (decoder.errorString().isEmpty())
            __builtin_trap();
        return 0;
    }
    const int width = decoder.sampleWidth();
    if (decoder.channels() < 1 || width < 1 || width > 4 || decoder.sampleRate() < 1)
        __builtin_trap();

    // Uneven steps, each read into a buffer exactly its size, so an overrun shows.
    std::vector<std::uint8_t> decoded;
    for (qint64 step = 1;; step = step * 3 + 1) {
        const qint64 frames = step % 4096 + 1;
        std::vector<std::uint8_t> part(static_cast<std::size_t>(frames * decoder.blockAlign()));
        const qint64 got = decoder.read(part.data(), frames);
        if (got < 0 || got > frames)
            __builtin_trap();
        if (got == 0)
            break;
        decoded.insert(decoded.end(), part.begin(), part.begin() + got * decoder.blockAlign());
        // Decoded sound far beyond what a few kilobytes can carry is not expected; stop there.
        if (decoded.size() > (std::size_t(1) << 26))
            return 0;
    }
    if (static_cast<qint64>(decoded.size()) != decoder.position() * decoder.blockAlign())
        __builtin_trap();

    // A second decoding of the same bytes gives the same frames.
    SoundFrames frames;
    if (!frames.open(path))
        __builtin_trap();
    QByteArray again;
    for (QByteArray part; !(part = frames.readFrames(1000)).isEmpty();)
        again += part;
    if (frames.isWav()) {
        if (static_cast<std::size_t>(again.size()) > size)
            __builtin_trap();
        return 0;
    }
    if (static_cast<std::size_t>(again.size()) != decoded.size() ||
        (!decoded.empty() && std::memcmp(again.constData(), decoded.data(), decoded.size()) != 0))
        __builtin_trap();
    return 0;
}
