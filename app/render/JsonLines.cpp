/*
 * Builds the JSON Lines text for analysis and shape output. jsonNumber formats one double, and
 * appendArray writes a bracketed, comma-separated list of such numbers. The two line builders wrap
 * these in objects with their keys in a fixed order and end each object with a newline.
 */
#include "app/render/JsonLines.h"

#include <array>
#include <charconv>
#include <cmath>

QByteArray jsonNumber(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    // Thirty-two characters hold the longest shortest-form double, which is about 24 characters,
    // so to_chars has room for any finite value.
    std::array<char, 32> digits{};
    // Without a format argument, to_chars writes the shortest text that reads back to the same
    // double, independent of the locale.
    const std::to_chars_result result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return QByteArray(digits.data(), static_cast<int>(result.ptr - digits.data()));
}

namespace {

template <class Values> void appendArray(QByteArray &line, const Values &values, int count)
{
    line += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ',';
        // Indexing with size_t lets the template take both standard containers and arrays.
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

QByteArray shapeLine(const ShapeRecord &record)
{
    QByteArray line = QByteArrayLiteral("{\"kind\":") + QByteArray::number(record.kind) + QByteArrayLiteral(",\"geometry\":");
    // Only the kind's own number of geometry fields is written, for example three for a circle,
    // whatever the geometry array holds beyond them.
    appendArray(line, record.geometry, ShapeRecord::geometrySize(record.kind));
    // The fill key is present only for these three kinds; other kinds omit it entirely.
    if (record.kind == Circle || record.kind == Rectangle || record.kind == Triangle)
        line += record.fill ? QByteArrayLiteral(",\"fill\":true") : QByteArrayLiteral(",\"fill\":false");
    const QColor &c = record.col;
    line += QByteArrayLiteral(",\"color\":[") + QByteArray::number(c.red()) + ',' + QByteArray::number(c.green()) + ',' +
            QByteArray::number(c.blue()) + ',' + QByteArray::number(c.alpha()) + QByteArrayLiteral("]}\n");
    return line;
}
