/*
 * Writes an SVG document to a device as a paint pass goes. The constructor writes the head and
 * opens one <g> that holds the shared stroke settings; finish closes it and the <svg>, so it must
 * come last. Each primitive calls begin, appends its geometry in half pixels through appendHalves,
 * then calls end, which adds fill or stroke, the record's label if one is set, and writes the
 * element. After the first short write, writesOk stays false and every later write is skipped, so
 * finish and ok report any failure at all.
 */
#include "painting/SvgStream.h"

#include "base/XmlText.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// Pen lines lie half a pixel in, on the middle of the pixels the screen's pen covers.
constexpr int penShift = 1; // half pixels
// Filled areas cover whole pixel squares, so their edges lie on pixel corners.
constexpr int noShift = 0;

} // namespace

SvgStream::SvgStream(QIODevice &out, QSize size, const QString &title, const QString &description,
                     const QByteArray &metadata)
    : PictureSurface(true), device(out)
{
    const QByteArray width = QByteArray::number(size.width());
    const QByteArray height = QByteArray::number(size.height());
    // The whole head is built first and goes out in a single write.
    const QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" "
                                              "baseProfile=\"tiny\" width=\"") +
                            width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + ' ' + height + "\">\n" +
                            "<title>" + xmlText(title) + "</title>\n<desc>" + xmlText(description) + "</desc>\n" +
                            metadata + (metadata.isEmpty() ? "" : "\n") +
                            // What every stroke shares; square corners, as the pixels have, but
                            // where an element says otherwise.
                            "<g stroke-width=\"1\" stroke-linecap=\"square\" stroke-linejoin=\"miter\">\n";
    write(head.constData(), head.size());
}

bool SvgStream::finish()
{
    static const char tail[] = "</g>\n</svg>\n";
    // sizeof counts the terminating NUL, which must not be written.
    write(tail, sizeof tail - 1);
    return writesOk;
}

void SvgStream::fillRect(const QRect &area, const QColor &colour)
{
    begin("rect");
    // For point (3,4), QRect(at, at) has width and height 1, giving x="3" y="4" width="1"
    // height="1".
    appendRect(area, noShift);
    end(Paint::Fill, colour);
}

void SvgStream::point(QPoint at, const QColor &colour)
{
    // The pixel's square, as a one-pixel pen's dot covers it.
    fillRect(QRect(at, at), colour);
}

void SvgStream::line(QPoint from, QPoint to, const QColor &colour)
{
    begin("polyline");
    element += " points=\"";
    // The pen shift puts each end on a pixel centre: pixel (2,5) becomes "2.5,5.5".
    appendPoint(from, penShift);
    element += ' ';
    appendPoint(to, penShift);
    element += '"';
    end(Paint::Stroke, colour);
}

void SvgStream::outlineRect(const QRect &area, const QColor &colour)
{
    begin("rect");
    // The stroke runs through pixel centres, so x and y start half a pixel in from the rectangle's
    // corner.
    appendRect(area, penShift);
    end(Paint::Stroke, colour);
}

void SvgStream::ellipse(const QRect &bounds, const QColor &colour, bool filled)
{
    // QPainter's ellipse in a QRect: the box from its first corner, width() and height() across.
    const qint64 w = bounds.width();
    const qint64 h = bounds.height();
    begin("ellipse");
    // In half pixels the centre is 2x + w, plus the pen shift, and the radius is |w|: x=10, w=6
    // gives cx 27 halves, "13.5", and rx "3". A negative width still puts the centre in the
    // middle.
    appendAttribute("cx", 2LL * bounds.x() + w + penShift);
    appendAttribute("cy", 2LL * bounds.y() + h + penShift);
    appendAttribute("rx", std::llabs(w));
    appendAttribute("ry", std::llabs(h));
    end(filled ? Paint::FillAndStroke : Paint::Stroke, colour);
}

void SvgStream::triangle(const std::array<QPoint, 3> &corners, const QColor &colour, bool filled)
{
    // A filled triangle's corners lie on pixel corners; an outline's corners lie on pixel centres,
    // like a line.
    const int shift = filled ? noShift : penShift;
    begin("path");
    element += " d=\"M";
    appendPoint(corners[0], shift);
    element += " L";
    appendPoint(corners[1], shift);
    element += " L";
    appendPoint(corners[2], shift);
    element += " Z\"";
    // Sharp corners would reach far beyond a thin triangle's tips.
    if (!filled)
        element += " stroke-linejoin=\"bevel\"";
    end(filled ? Paint::Fill : Paint::Stroke, colour);
}

void SvgStream::beginRecord(const ShapeRecord &record)
{
    // The label lasts until endRecord resets it. Elements drawn outside a record, such as the
    // background, carry none.
    if (recordLabels)
        label = recordLabels(record);
}

void SvgStream::begin(const char *name)
{
    // clear keeps the string's capacity, so the buffer is reused.
    element.clear();
    element += '<';
    element += name;
    // Only the pointer is kept, for the closing tag; the names passed are string literals.
    elementName = name;
}

void SvgStream::end(Paint paint, const QColor &colour)
{
    // A stroke-only shape needs fill="none", since SVG fills in black by default.
    if (paint == Paint::Stroke)
        element += " fill=\"none\"";
    else
        appendColour("fill", "fill-opacity", colour);
    if (paint != Paint::Fill)
        appendColour("stroke", "stroke-opacity", colour);
    // A labelled element cannot close itself: it holds a <title> child and ends with its own
    // closing tag.
    if (label) {
        element += " data-chunk=\"";
        element += std::to_string(label->chunk);
        element += "\"><title>";
        const QByteArray title = xmlText(label->title);
        element.append(title.constData(), static_cast<size_t>(title.size()));
        element += "</title></";
        element += elementName;
        element += ">\n";
    } else {
        element += "/>\n";
    }
    write(element.data(), static_cast<qint64>(element.size()));
}

void SvgStream::appendHalves(qint64 halves)
{
    char digits[24];
    // The sign is written separately, so -1 still gives "-0.5". For -7: 7 / 2 = 3 gives "-3", and
    // -7 % 2 is -1, not 0, which adds ".5".
    const std::to_chars_result whole = std::to_chars(digits, digits + sizeof digits, std::llabs(halves) / 2);
    if (halves < 0)
        element += '-';
    element.append(digits, whole.ptr);
    if (halves % 2 != 0)
        element += ".5";
}

void SvgStream::appendAttribute(const char *name, qint64 halves)
{
    element += ' ';
    element += name;
    element += "=\"";
    appendHalves(halves);
    element += '"';
}

void SvgStream::appendPoint(QPoint at, int shift)
{
    // The 2LL keeps doubling a large coordinate from overflowing int.
    appendHalves(2LL * at.x() + shift);
    element += ',';
    appendHalves(2LL * at.y() + shift);
}

void SvgStream::appendRect(const QRect &area, int shift)
{
    // QRectF(area).normalized(), as QPainter takes it: corners in reverse order give a negative
    // width, and the box runs from x + width to x.
    const qint64 w = area.width();
    const qint64 h = area.height();
    // Reversed corners give a negative width, and the box starts at x + width. For x=5, w=-3: x
    // becomes "2" and width becomes "3".
    appendAttribute("x", 2 * (area.x() + std::min<qint64>(w, 0)) + shift);
    appendAttribute("y", 2 * (area.y() + std::min<qint64>(h, 0)) + shift);
    appendAttribute("width", 2 * std::llabs(w));
    appendAttribute("height", 2 * std::llabs(h));
}

void SvgStream::appendColour(const char *paintName, const char *opacityName, const QColor &colour)
{
    const QRgb rgba = colour.rgba();
    char text[48];
    // Each channel is written as two hex digits.
    int length = std::snprintf(text, sizeof text, " %s=\"#%02x%02x%02x\"", paintName, qRed(rgba), qGreen(rgba),
                               qBlue(rgba));
    element.append(text, static_cast<size_t>(length));
    // Opacity is written only below 255, since SVG's default is fully opaque. Alpha 128 gives
    // "0.502".
    if (qAlpha(rgba) != 255) {
        // Three decimals tell all 256 alpha values apart.
        length = std::snprintf(text, sizeof text, " %s=\"%.3f\"", opacityName, qAlpha(rgba) / 255.0);
        element.append(text, static_cast<size_t>(length));
    }
}

void SvgStream::write(const char *data, qint64 size)
{
    // A device write returns fewer bytes, or -1, when it falls short.
    if (writesOk && device.write(data, size) != size)
        writesOk = false;
}
