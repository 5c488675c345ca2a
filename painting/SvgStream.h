#pragma once

#include "painting/PictureSurface.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QIODevice;

// An SVG document written to a device element by element as a paint pass goes: its memory is one
// element's, however many records the picture has. A vector surface: every call is one element,
// in call order, with its colour and alpha on it (fill or stroke, with fill-opacity or
// stroke-opacity below 255), strokes one pixel wide with square caps; a filled triangle is one
// <path>, a point a one-pixel <rect>, a line a <polyline>, an ellipse an <ellipse>.
//
// The document is sized in pixels: width and height are the picture's, on a viewBox of the same
// numbers, so a viewer shows one picture pixel as one CSS pixel.
//
// With record labels set, each record's element carries the chunk that drew it (`data-chunk`) and
// a <title> (browsers show it on hover) saying the chunk's time and frequencies.
//
// One thread at a time; the device stays the caller's.
class SvgStream final : public PictureSurface {
public:
    // Writes the head: the XML declaration, the <svg> element, the <title> and <desc> texts
    // (escaped here) and `metadata`, an element already in XML (or nothing).
    SvgStream(QIODevice &device, QSize size, const QString &title, const QString &description,
              const QByteArray &metadata);

    // Writes the end of the document; false when this or any earlier write fell short.
    bool finish();
    // No write has fallen short so far.
    bool ok() const { return writesOk; }

    // What a record's element says of its origin: its chunk index and a title; none for a record
    // of no known run.
    struct RecordLabel {
        int chunk = 0;
        QString title;
    };
    using RecordLabels = std::function<std::optional<RecordLabel>(const ShapeRecord &record)>;
    void setRecordLabels(RecordLabels labels) { recordLabels = std::move(labels); }
    void beginRecord(const ShapeRecord &record) override;
    void endRecord() override { label.reset(); }

    void fillRect(const QRect &area, const QColor &colour) override;
    void point(QPoint at, const QColor &colour) override;
    void line(QPoint from, QPoint to, const QColor &colour) override;
    void outlineRect(const QRect &area, const QColor &colour) override;
    void ellipse(const QRect &bounds, const QColor &colour, bool filled) override;
    void triangle(const std::array<QPoint, 3> &corners, const QColor &colour, bool filled) override;

private:
    enum class Paint { Fill, Stroke, FillAndStroke };

    // Every shape element goes out through these two: begin opens <NAME, the primitive appends its
    // geometry, and end adds the paint and closes and writes the element.
    void begin(const char *name);
    void end(Paint paint, const QColor &colour);

    // A value given in half pixels, written as a plain number: 7 becomes "3.5".
    void appendHalves(qint64 halves);
    void appendAttribute(const char *name, qint64 halves);
    // "x,y" of a pixel corner, plus `shift` half pixels on both axes.
    void appendPoint(QPoint at, int shift);
    void appendRect(const QRect &area, int shift);
    void appendColour(const char *paintName, const char *opacityName, const QColor &colour);
    void write(const char *data, qint64 size);

    QIODevice &device;
    RecordLabels recordLabels;
    std::optional<RecordLabel> label; // of the record being drawn; none for the background and border
    std::string element; // the element being written, its buffer kept from one to the next
    const char *elementName = "";
    bool writesOk = true;
};
