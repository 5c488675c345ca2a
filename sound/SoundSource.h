#pragma once

#include "base/Outcome.h"
#include "sound/AudioDecoder.h"
#include "sound/ChunkAnalysis.h"
#include "sound/WavFrameReader.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

// A sound file of any format, for the renderer and the exports: a WAV file the window reads goes
// through the window's WAV reader, so both paint it identically; anything else through
// AudioDecoder (which says what samples it presents).

// Whether PATH can be used; a Failure's reason is the end of a sentence ("it holds no audio
// stream"). A WAV file is checked as the window checks it; any other file by opening it for
// decoding and decoding its first sound. Any thread.
Result<void> checkSoundFile(const QString &path);

struct SoundAnalysis {
    AnalysisOutcome outcome = AnalysisOutcome::Unreadable;
    qint64 frames = 0;               // frames of sound in the file (whole chunks or not)
    QString reason;                  // Unreadable: why, when known, as checkSoundFile gives it
    std::optional<double> damagedAt; // seconds into the sound of the first damaged packet skipped
};

// The file analysis of analyseFile for any sound file: the same lists, for a WAV file by
// analyseFile itself. Any other file is decoded on a thread of its own into a few buffers of
// whole chunks (2 × threads + 2 batches of one chunk, or of 16384 frames of smaller chunks,
// whatever the file's length) while `threads` threads analyse the chunks as they come, so decoding
// and analysis overlap; the lists equal those of the
// WAV file holding the decoded samples, bit for bit. `abandon` is tested before each chunk.
// With `sha256`, a Done analysis also sets it to the file's SHA-256 (64 lowercase hex digits): a
// WAV file's from the analysis's own read, any other file's from a read of its own after the
// analysis. Blocks the calling thread until the analysis ends.
SoundAnalysis analyseSoundFile(const QString &path, int n, FrequencyList &freqlist, std::vector<double> &chunkLevels,
                               const std::atomic<bool> *abandon = nullptr, int threads = 2,
                               QByteArray *sha256 = nullptr);

// The one line that tells of damaged packets skipped in PATH, the first at `seconds`.
QString damageWarning(const QString &path, double seconds);

// The frames of any sound file in time order, laid out as a WAV file stores them. Used from one
// thread at a time.
class SoundFrames {
public:
    // False with errorString() (why, as checkSoundFile says it) when the file cannot be read.
    bool open(const QString &path);
    QString errorString() const { return error; }

    int channels() const { return wav ? reader.channels() : decoder.channels(); }
    int sampleWidth() const { return wav ? reader.sampleWidth() : decoder.sampleWidth(); }
    int sampleRate() const { return wav ? reader.sampleRate() : decoder.sampleRate(); }
    int blockAlign() const { return channels() * sampleWidth(); }
    // Whether the file is a WAV file the window reads; its frames are then the file's own bytes.
    bool isWav() const { return wav; }

    // The frames the file holds, as its header says (a WAV file's exactly, others' roughly): for
    // progress.
    qint64 expectedFrames() const { return wav ? reader.frameCount() : decoder.announcedFrames(); }
    // The next n frames (n × blockAlign() bytes), fewer at the end, none after it.
    QByteArray readFrames(qint64 n);
    // Seconds into the sound of the first damaged packet skipped so far.
    std::optional<double> damagedAt() const { return wav ? std::nullopt : decoder.damagedAt(); }

private:
    bool wav = false;
    WavFrameReader reader;
    AudioDecoder decoder;
    QString error;
};
