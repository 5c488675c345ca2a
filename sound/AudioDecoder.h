#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A sound file of any format FFmpeg's libraries decode (MP3, AAC, FLAC, ALAC, Ogg Vorbis, Opus,
// AIFF, WavPack, WAV variants, the sound of a video, ...), found by its content, never by its name,
// and decoded as a stream: the frames come out as a WAV file holding the same samples stores them
// (interleaved, little-endian, `sampleWidth` bytes a sample), so SampleDecoding reads them as it
// reads a WAV file's.
//
// Which samples:
// - lossless integer sources (FLAC, ALAC, WavPack, AIFF, PCM in WAV variants) at their own width:
//   8-bit unsigned, 16-bit, 24-bit (FFmpeg widens 24 bits to 32; they are stored as the three
//   upper bytes again) or 32-bit, exactly as a canonical PCM WAV of those samples stores them;
// - lossy and floating-point sources (MP3, AAC, Vorbis, Opus, float WAV) as signed 16-bit,
//   converted by libswresample's default conversion, as `ffmpeg -i X -c:a pcm_s16le X.wav` does;
// - the encoder's delay and padding (an MP3's encoder tag, AAC priming, Opus pre-skip) left out,
//   as the decoders' skip side data says;
// - the first audio stream's own sample rate and channel count.
//
// Damaged packets are skipped as FFmpeg's decoders skip them; damagedAt() tells where the first one
// lay. The file is read through a custom I/O context over a regular file (openRegularFile), so its
// name is never taken for a URL, and a format that would open further files is refused them.
// Memory: a few decoded frames, whatever the file's length. Used from one thread at a time.
class AudioDecoder {
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // The most FFmpeg's libraries may allocate at once in the programs, in bytes: above the largest
    // plane of the largest video frame (36 MB), far below what a size field in a few kilobytes of
    // header can claim (a WAV file's LIST chunk asking for 1.6 GB, zeroed before the demuxer finds
    // the file short).
    static constexpr std::size_t maxLibraryAllocation = std::size_t(64) << 20;
    // Caps each of FFmpeg's allocations in this process at maxLibraryAllocation, so such a file
    // fails to open instead of taking the memory. Process-wide: call once at start-up, before any
    // thread uses FFmpeg.
    static void limitLibraryAllocations();

    // Opens the file and decodes up to its first sound, so the layout below is known. False with
    // a one-line reason (errorString()) when it holds no decodable sound: not a file, no known
    // format, no audio stream, no decoder, nothing decodes.
    bool open(const QString &path);
    QString errorString() const { return error; }

    int channels() const { return layout.channels; }
    int sampleWidth() const { return layout.sampleWidth; } // bytes: 1, 2, 3 or 4
    int sampleRate() const { return layout.sampleRate; }   // Hz
    int blockAlign() const { return layout.channels * layout.sampleWidth; }
    // The name of the decoder in use, e.g. "flac" or "mp3float".
    QString codecName() const;

    // Writes up to `frames` frames (frames × blockAlign() bytes) to `out`; returns how many, fewer
    // only at the end of the stream, 0 after it.
    qint64 read(std::uint8_t *out, qint64 frames);
    // Frames read so far.
    qint64 position() const { return delivered; }
    // The frame count the container announces, for progress only (it may be off or unknown: 0).
    qint64 announcedFrames() const;
    // Seconds into the sound of the first damaged packet, if any was met so far.
    std::optional<double> damagedAt() const { return firstDamage; }

private:
    struct Layout {
        int channels = 0;
        int sampleWidth = 0;
        int sampleRate = 0;
    };
    struct Streams;

    bool refuse(const QString &reason);
    // Decodes until converted frames are pending or the stream ends; false at the end.
    bool decodeMore();
    bool takeFrame();
    void noteDamage();

    std::unique_ptr<Streams> streams;
    Layout layout;
    QString error;
    std::vector<std::uint8_t> pending; // converted frames not read yet
    std::size_t pendingOffset = 0;     // bytes of `pending` already read
    qint64 delivered = 0;
    std::optional<double> firstDamage;
    bool ended = false;
};

// A one-line "m:ss.mmm" for a time in seconds, as warnings name it.
QString formatSoundTime(double seconds);
