#pragma once

#include "model/ShapeRecord.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// What a run drew from: the render list keeps one of these for every run whose records it holds.
struct RunSource {
    QString path;          // the sound file; empty for a recording
    int chunkSize = 0;     // frames per chunk
    int sampleRate = 0;    // Hz
    int algorithm = 0;     // 1 to 12
    QString algorithmName; // as the algorithm combo shows it
};

// The numbers one chunk gave its algorithm.
struct ChunkFacts {
    std::vector<double> frequencies; // peak frequency of each channel in Hz (0, 0 for a capped chunk)
    double level = 0;                // spectrum level, an unnormalised FFT magnitude
};

// Where one record came from: its run and the chunk of that run that drew it.
struct ShapeOrigin {
    RunSource run;
    int chunk = 0;
    ChunkFacts facts;

    qint64 firstFrame() const { return qint64(chunk) * run.chunkSize; }
    // The chunk's time range in the sound, seconds from its start: [startSeconds, endSeconds).
    double startSeconds() const;
    double endSeconds() const;
    // The same range as "m:ss.mmm to m:ss.mmm".
    QString timeRange() const;
    // The file's name without its folder, or "Recording".
    QString sourceName() const;
    // Each channel's peak frequency: "440.0 Hz, 880.0 Hz".
    QString peakFrequencies() const;
    // The chunk in one line: "Chunk 3, 0:00.069 to 0:00.093, 440.0 Hz, 880.0 Hz".
    QString chunkSummary() const;
};

// "Circle", "Line", ...; "Unknown" for a kind no painter draws.
QString shapeKindName(int kind);
// A colour as #rrggbb, or #aarrggbb when it is not opaque.
QString colourName(const QColor &colour);
// Seconds as m:ss.mmm, rounded to the millisecond (185.25 -> "3:05.250").
QString clockTime(double seconds);

// The record's kind, fill and colour in one line: "Shape: filled circle, colour #ff0000".
QString describeShape(const ShapeRecord &record);
// What the window's "What Drew This?" box says about a record and its origin, one fact a line.
QString describeOrigin(const ShapeRecord &record, const ShapeOrigin &origin);
