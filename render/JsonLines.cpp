/*
 * Formats render results as JSON Lines: analysis entries, shape records and the origin of a pixel,
 * each as one object ended by a line feed. analysisLine and shapeLine build their text by hand and
 * write every double through jsonNumber. originLine instead fills a QJsonObject and lets
 * QJsonDocument write it compactly.
 */
#include "render/JsonLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <charconv>
#include <cmath>

QByteArray jsonNumber(double value)
{
    // JSON has no NaN or infinity, so these become null rather than text that a JSON reader would
    // reject.
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    // std::to_chars with no format writes the shortest text that reads back to the same double:
    // 440.0 gives "440", 0.1 gives "0.1" and 1e21 gives "1e+21". 32 characters hold the longest
    // such text, and the returned end pointer gives the length.
    std::array<char, 32> digits{};
    const std::to_chars_result result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return QByteArray(digits.data(), static_cast<int>(result.ptr - digits.data()));
}

namespace {

// The count is passed in rather than taken from the container, so shapeLine can write only the
// fields its kind uses from a larger geometry array.
template <class Values> void appendArray(QByteArray &line, const Values &values, int count)
{
    line += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ',';
        line += jsonNumber(values[static_cast<size_t>(i)]);
    }
    line += ']';
}

} // namespace

QByteArray analysisLine(int chunk, const FreqEntry &entry, double level)
{
    QByteArray line = QByteArrayLiteral("{\"chunk\":") + QByteArray::number(chunk) + QByteArrayLiteral(",\"entry\":");
    appendArray(line, entry, static_cast<int>(entry.size()));
    line += QByteArrayLiteral(",\"level\":") + jsonNumber(level) + QByteArrayLiteral("}\n");
    return line;
}

QByteArray shapeLine(const ShapeRecord &record, int chunk)
{
    QByteArray line = QByteArrayLiteral("{\"kind\":") + QByteArray::number(record.kind) + QByteArrayLiteral(",\"geometry\":");
    appendArray(line, record.geometry, ShapeRecord::geometrySize(record.kind));
    // Only circles, rectangles and triangles get a fill key; points and lines leave it out.
    if (record.kind == Circle || record.kind == Rectangle || record.kind == Triangle)
        line += record.fill ? QByteArrayLiteral(",\"fill\":true") : QByteArrayLiteral(",\"fill\":false");
    // QColor's component getters give values from 0 to 255, written as four integers in red,
    // green, blue, alpha order.
    const QColor c = record.colour();
    line += QByteArrayLiteral(",\"color\":[") + QByteArray::number(c.red()) + ',' + QByteArray::number(c.green()) + ',' +
            QByteArray::number(c.blue()) + ',' + QByteArray::number(c.alpha()) + QByteArrayLiteral("],\"chunk\":") +
            QByteArray::number(chunk) + QByteArrayLiteral("}\n");
    return line;
}

QByteArray originLine(QPoint at, std::optional<int> position, const ShapeRecord *record,
                      const std::optional<ShapeOrigin> &origin)
{
    // QJsonObject keeps its keys sorted, so the compact line lists them alphabetically rather than
    // in insertion order. Numbers here go through QJsonValue, not jsonNumber.
    QJsonObject o;
    o.insert(QStringLiteral("at"), QJsonArray{at.x(), at.y()});
    // The shape is null unless both the list position and the record are present.
    if (!position || !record) {
        o.insert(QStringLiteral("shape"), QJsonValue::Null);
    } else {
        QJsonObject shape;
        shape.insert(QStringLiteral("record"), *position);
        shape.insert(QStringLiteral("kind"), shapeKindName(record->kind));
        shape.insert(QStringLiteral("fill"), record->fill);
        shape.insert(QStringLiteral("color"), colourName(record->colour()));
        o.insert(QStringLiteral("shape"), shape);
    }
    // Without an origin, the chunk, timing and run keys are left out entirely rather than written
    // as null.
    if (origin) {
        QJsonArray frequencies;
        for (double f : origin->facts.frequencies)
            frequencies.append(f);
        o.insert(QStringLiteral("chunk"), origin->chunk);
        o.insert(QStringLiteral("start"), origin->startSeconds());
        o.insert(QStringLiteral("end"), origin->endSeconds());
        o.insert(QStringLiteral("time"), origin->timeRange());
        o.insert(QStringLiteral("frequencies"), frequencies);
        o.insert(QStringLiteral("level"), origin->facts.level);
        o.insert(QStringLiteral("algorithm"), origin->run.algorithm);
        o.insert(QStringLiteral("algorithmName"), origin->run.algorithmName);
        o.insert(QStringLiteral("chunkSize"), origin->run.chunkSize);
        o.insert(QStringLiteral("source"), origin->sourceName());
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}
