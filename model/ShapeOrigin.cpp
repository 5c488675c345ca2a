/*
 * Turns a record's origin (its run's source, its chunk index and that chunk's facts) into the text
 * the window shows. Times come from chunk index × chunk size over the sample rate and are printed
 * as clock strings; frequencies, the shape's kind, its fill and its colour are formatted the same
 * way. describeOrigin builds one fact a line from describeShape, timeRange, peakFrequencies and
 * sourceName, while chunkSummary packs the chunk, its range and its frequencies into one line.
 * Nothing here keeps state.
 */
#include "model/ShapeOrigin.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

double ShapeOrigin::startSeconds() const
{
    // A sample rate of 0 gives 0 for both bounds instead of dividing by zero. Example: chunk 3,
    // chunk size 4800 at 48000 Hz starts at frame 14400, which is 0.3 s.
    return run.sampleRate > 0 ? static_cast<double>(firstFrame()) / run.sampleRate : 0.0;
}

double ShapeOrigin::endSeconds() const
{
    // The end is the next chunk's start, one full chunk size of frames later: 0.4 s in the example
    // above.
    return run.sampleRate > 0 ? static_cast<double>(firstFrame() + run.chunkSize) / run.sampleRate : 0.0;
}

QString ShapeOrigin::timeRange() const
{
    return clockTime(startSeconds()) + QStringLiteral(" to ") + clockTime(endSeconds());
}

QString ShapeOrigin::sourceName() const
{
    // An empty path is how RunSource marks a recording.
    return run.path.isEmpty() ? QStringLiteral("Recording") : QFileInfo(run.path).fileName();
}

QString shapeKindName(int kind)
{
    switch (kind) {
    case Point: return QStringLiteral("Point");
    case Line: return QStringLiteral("Line");
    case Circle: return QStringLiteral("Circle");
    case Rectangle: return QStringLiteral("Rectangle");
    case Triangle: return QStringLiteral("Triangle");
    // Covers every code outside ShapeKind, including the unknown codes in [-64, 63] that a
    // record's kind field can hold.
    default: return QStringLiteral("Unknown");
    }
}

QString colourName(const QColor &colour)
{
    // Half-transparent red (alpha 128) gives "#80ff0000"; opaque red gives "#ff0000".
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString clockTime(double seconds)
{
    // Rounds to whole milliseconds before splitting, so 59.9996 s becomes 60000 ms and reads
    // "1:00.000", not "0:60.000". Minutes are not capped: 3725 s reads "62:05.000".
    const auto ms = static_cast<qint64>(std::llround(seconds * 1000));
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString describeShape(const ShapeRecord &record)
{
    // Fill is shown only for the kinds that use it, so a line with fill set still reads "line".
    const bool filled = record.fill && (record.kind == Circle || record.kind == Rectangle || record.kind == Triangle);
    return QStringLiteral("Shape: %1%2, colour %3")
        .arg(filled ? QStringLiteral("filled ") : QString(), shapeKindName(record.kind).toLower(),
             colourName(record.colour()));
}

QString ShapeOrigin::peakFrequencies() const
{
    QStringList frequencies;
    // One decimal per channel; an empty list gives an empty string.
    for (double f : facts.frequencies)
        frequencies << QStringLiteral("%1 Hz").arg(f, 0, 'f', 1);
    return frequencies.join(QStringLiteral(", "));
}

QString ShapeOrigin::chunkSummary() const
{
    return QStringLiteral("Chunk %1, %2, %3").arg(chunk).arg(timeRange(), peakFrequencies());
}

QString describeOrigin(const ShapeRecord &record, const ShapeOrigin &origin)
{
    QStringList lines;
    lines << describeShape(record);
    lines << QStringLiteral("Chunk: %1, %2").arg(origin.chunk).arg(origin.timeRange());
    lines << QStringLiteral("Peak frequency: %1").arg(origin.peakFrequencies());
    lines << QStringLiteral("Level: %1").arg(origin.facts.level, 0, 'f', 1);
    lines << QStringLiteral("Algorithm: %1, chunk size %2").arg(origin.run.algorithmName).arg(origin.run.chunkSize);
    lines << QStringLiteral("Source: %1").arg(origin.sourceName());
    return lines.join(QLatin1Char('\n'));
}
