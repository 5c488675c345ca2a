#pragma once

#include "base/ThreadJob.h"
#include "model/PictureView.h"
#include "model/RenderList.h"
#include "painting/BandedPass.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class PicturePainter;

// The canvas: shows the render list and lets the user zoom and pan with the mouse.
//
// On screen it keeps an image of its current view, composed as a full pass composes it
// (background, records in list order, border on top). A paint event that finds the same view
// draws only the records appended since the last one onto the image, then the border again, a few
// milliseconds' worth at a time. Anything that changes the view (size, zoom, pan, background, a
// clear of the list) starts a full redraw into a new image on a worker thread, which paints it in
// horizontal bands on all cores at once (see paintInBands); meanwhile the previous image, moved and scaled
// to the new view, stands in as a preview. Renders of the widget
// into a pixmap (QWidget::render, grab) get a full pass of their own, as always.
//
// Threads: every member is used on the GUI thread only. The redraw thread reads the render list
// through a view and its own copies of the view's settings, waits for its band threads, and hands
// its image back by a queued call; a newer redraw cancels it (and its bands) through its flag, and
// the destructor joins it. The GUI thread never waits for a band but when it stops a redraw, which
// the bands leave within a few records.
class PictureCanvas : public QWidget {
    Q_OBJECT
public:
    PictureCanvas(QWidget *parent, const RenderList &source);
    ~PictureCanvas() override;

    double zoomFactor = 1.0; // in [1, 1000]
    QPointF center{0, 0};    // pan offset, world units
    QPoint mousePosition{0, 0};
    bool mouseDown = false;
    QColor backgroundColor = QColor::fromRgbF(1, 1, 1, 1);
    // Threads that paint the bands of a full redraw at once (see paintInBands); from the next redraw on.
    int redrawThreads = redrawThreadsForThisMachine();
    // View window [xmin, xmax, ymin, ymax] as the last paint pass computed it.
    std::array<double, 4> screen{-1, 1, -1, 1};

    // The view on screen: the canvas's size, zoom, centre and background, never transparent.
    PictureView currentView() const;

    // True when the on-screen image is one full pass of the current view over the whole list: no
    // redraw is under way and every record has been drawn.
    bool settled() const;
    // The image the canvas shows on screen (empty before its first on-screen paint).
    const QImage &picture() const { return image; }
    // How many of the list's records, from the first, that image holds.
    int drawnRecords() const { return drawnCount; }

    // The record painted topmost at widget position `pos` in the current view, or nothing.
    std::optional<ShapeRecord> shapeAt(QPoint pos) const;
    // Outlines, over the picture on screen only, the records drawn by the chunk whose records carry
    // `stamp` (see ShapeRecord), until clearOutline.
    void outlineChunk(std::uint32_t stamp);
    void clearOutline();

signals:
    // A right-button click (pressed and released without moving, no left drag going) at `pos`.
    void shapeMenuRequested(QPoint pos);

public slots:
    void chooseBackgroundColor();
    void resetCenter();
    void resetZoom();
    void resetCenterAndZoom();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Everything a picture's pixels depend on besides the records.
    struct Look {
        PictureView view;
        std::uint64_t generation = 0;
        bool operator==(const Look &other) const;
    };

    Look currentLook(std::uint64_t generation) const;
    bool paintingOnScreen() const;
    void drawGrowth(const PicturePainter &painter, const RenderList::View &records);
    void paintPreview(QPainter &qp, const PicturePainter &painter, const Look &look) const;
    void startRedraw(const Look &look, const RenderList::View &records, QImage::Format format);
    void redrawDone(std::uint64_t job, const QImage &result, int drawn);
    void stopRedraw();
    void clampZoom();
    void paintOutline(QPainter &qp, const PicturePainter &painter, const RenderList::View &records) const;

    const RenderList &renderList;

    // Where the right button went down, while a click may still come of it.
    std::optional<QPoint> rightPress;
    // The stamp of the records outlined.
    std::optional<std::uint32_t> outlined;

    QImage image;   // the picture of `imageLook`, records [0, drawnCount) drawn
    Look imageLook;
    int drawnCount = 0;
    bool hasImage = false;

    std::optional<ThreadJob> redraw;
    Look redrawLook;
    // The latest redraw started; results of older ones are dropped. A redraw runs while `redraw`
    // holds its job: the job is joined when its result is taken or when it is stopped.
    std::uint64_t redrawJob = 0;
};
