#pragma once

#include "sound/ChunkSink.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <memory>

// "m:ss" of whole seconds (minutes are not wrapped into hours): 83 gives "1:23".
QString clockText(qint64 seconds);

// The toolbar's time display: "position / length" while a file run draws, the elapsed time while
// a recording runs, empty otherwise. Lives on the GUI thread and refreshes itself on a timer; a file
// run's worker only stores the chunk it has reached into an atomic the timer reads, through the
// sink showFileRun returns. Its width fits "00:00 / 00:00", so the toolbar keeps its layout.
class RunTimeDisplay : public QLabel {
    Q_OBJECT
public:
    explicit RunTimeDisplay(QWidget *parent);

    // Follows a file run of the WAV file at `path` drawn in chunks of `chunkSize` frames: returns
    // `sink` with the position kept, or `sink` unchanged (and an empty display) when the file's
    // header cannot be read.
    ChunkSink showFileRun(ChunkSink sink, const QString &path, int chunkSize);
    void showRecording();
    void showNothing();

private:
    void refresh();

    QTimer ticker;
    // A file run's chunks drawn so far, written by its worker; each run has its own, so a stopped
    // worker still ending cannot move the next run's position.
    std::shared_ptr<std::atomic<qint64>> chunksDrawn;
    int chunkSize = 0;    // frames
    int sampleRate = 0;   // Hz
    qint64 frames = 0;    // the file's length
    QElapsedTimer recordingClock; // valid while a recording is shown
};
