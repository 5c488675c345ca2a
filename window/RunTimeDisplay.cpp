/*
 * Shows a file run's position against its length, or a recording's elapsed time, in a label that a
 * 200 ms timer refreshes. showFileRun reads the WAV header once, then wraps the run's draw
 * callback so that the worker thread only stores each chunk index into a fresh shared atomic.
 * refresh turns that index into frames and seconds on the GUI thread. showRecording starts an
 * elapsed clock instead. Both start with showNothing, so at most one of the two states is ever
 * live.
 */
#include "window/RunTimeDisplay.h"

#include "sound/WavFrameReader.h"

#include <algorithm>

QString clockText(qint64 seconds)
{
    // Seconds are padded to two digits with '0', so 65 gives "1:05" and 600 gives "10:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RunTimeDisplay::RunTimeDisplay(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // Two average character widths are added to the sample text's width as a margin.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")) + 2 * fontMetrics().averageCharWidth());
    // Often enough that a new second shows within a fifth of it.
    ticker.setInterval(200);
    connect(&ticker, &QTimer::timeout, this, &RunTimeDisplay::refresh);
}

ChunkSink RunTimeDisplay::showFileRun(ChunkSink sink, const QString &path, int size)
{
    showNothing();
    WavFrameReader reader; // closes the file when it goes
    // On failure the sink goes back untouched and the label stays blank from showNothing. A
    // positive rate is required because refresh divides by it.
    if (!reader.open(path) || reader.sampleRate() <= 0 || size <= 0)
        return sink;
    chunkSize = size;
    sampleRate = reader.sampleRate();
    frames = reader.frameCount();
    chunksDrawn = std::make_shared<std::atomic<qint64>>(0);
    // The old draw is moved into the wrapper. The index is stored even when there is no draw to
    // call.
    sink.draw = [draw = std::move(sink.draw), reached = chunksDrawn](const FreqEntry &entry, int index, double level) {
        // The chunk drawn now is played next: the position is where it starts.
        reached->store(index);
        if (draw)
            draw(entry, index, level);
    };
    ticker.start();
    refresh();
    return sink;
}

void RunTimeDisplay::showRecording()
{
    showNothing();
    recordingClock.start();
    ticker.start();
    refresh();
}

void RunTimeDisplay::showNothing()
{
    ticker.stop();
    chunksDrawn.reset();
    recordingClock.invalidate();
    clear();
}

void RunTimeDisplay::refresh()
{
    // A valid recording clock wins. showNothing keeps the two states from both being set.
    if (recordingClock.isValid()) {
        setText(clockText(recordingClock.elapsed() / 1000));
    } else if (chunksDrawn) {
        // Example: chunk 16384, rate 44100, index 10 gives 163840 frames, shown as "0:03". min
        // keeps the last chunk's start within the file's length.
        const qint64 position = std::min(frames, chunksDrawn->load() * chunkSize);
        setText(clockText(position / sampleRate) + QStringLiteral(" / ") + clockText(frames / sampleRate));
    }
}
