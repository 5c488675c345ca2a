#include "window/PictureCanvas.h"

#include "model/ViewWindow.h"
#include "painting/BandedPass.h"
#include "painting/PicturePainter.h"
#include "painting/ShapeHitTest.h"

#include <QApplication>
#include <QBackingStore>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Records drawn between two looks at the clock.
constexpr int recordSlice = 8;
// Painting time a growth frame may take before it leaves the rest to the next event.
constexpr qint64 growthBudgetNs = 1'500'000;

// Pixels per world unit of a view: the shorter side spans 2 / zoom units.
double pixelsPerUnit(QSize size, double zoom)
{
    return std::min(size.width(), size.height()) * zoom / 2;
}

} // namespace

bool PictureCanvas::Look::operator==(const Look &other) const
{
    return view.size == other.view.size && view.zoom == other.view.zoom && view.center.x() == other.view.center.x() &&
           view.center.y() == other.view.center.y() && view.background == other.view.background &&
           generation == other.generation;
}

PictureCanvas::PictureCanvas(QWidget *parent, const RenderList &source) : QWidget(parent), renderList(source)
{
    setMouseTracking(true);
}

PictureCanvas::~PictureCanvas()
{
    stopRedraw();
}

PictureCanvas::Look PictureCanvas::currentLook(std::uint64_t generation) const
{
    return {currentView(), generation};
}

PictureView PictureCanvas::currentView() const
{
    return {size(), zoomFactor, center, backgroundColor, false};
}

bool PictureCanvas::settled() const
{
    const RenderList::View records = renderList.view();
    return !redraw && hasImage && imageLook == currentLook(records.generation()) &&
           drawnCount == records.length();
}

bool PictureCanvas::paintingOnScreen() const
{
    QBackingStore *store = backingStore();
    return store && redirected(nullptr) == store->paintDevice();
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    PicturePainter painter(width(), height(), zoomFactor, center);
    screen = painter.screen();
    QPainter qp(this);
    if (!paintingOnScreen()) {
        // A render into a pixmap or image: its own full pass, whatever the screen shows.
        painter.paint(qp, renderList, backgroundColor);
        return;
    }
    if (width() <= 0 || height() <= 0)
        return;

    const RenderList::View records = renderList.view();
    const Look look = currentLook(records.generation());
    if (hasImage && imageLook == look) {
        stopRedraw(); // one for a view the user has already left again
        drawGrowth(painter, records);
        qp.setCompositionMode(QPainter::CompositionMode_Source);
        qp.drawImage(0, 0, image);
        qp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintOutline(qp, painter, records);
        return;
    }
    if (!redraw || !(redrawLook == look)) {
        // Paint into what the screen paints into, so the pixels are those a pass on it would give.
        const QPaintDevice *device = redirected(nullptr);
        const QImage::Format format = device->devType() == QInternal::Image
                                          ? static_cast<const QImage *>(device)->format()
                                          : QImage::Format_ARGB32_Premultiplied;
        startRedraw(look, records, format);
    }
    paintPreview(qp, painter, look);
    paintOutline(qp, painter, records);
}

void PictureCanvas::drawGrowth(const PicturePainter &painter, const RenderList::View &records)
{
    if (drawnCount >= records.length())
        return;
    QElapsedTimer clock;
    clock.start();
    QPainter qp(&image);
    while (drawnCount < records.length() && clock.nsecsElapsed() < growthBudgetNs) {
        const int to = std::min(records.length(), drawnCount + recordSlice);
        painter.paintRecords(qp, records, drawnCount, to);
        drawnCount = to;
    }
    // Records may lie under the border, which a full pass draws last.
    painter.paintBorder(qp);
    if (drawnCount < records.length())
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void PictureCanvas::paintPreview(QPainter &qp, const PicturePainter &painter, const Look &look) const
{
    painter.paintBackground(qp, look.view.background);
    if (hasImage && imageLook.generation == look.generation) {
        // The old picture where the new view puts its world points, its border left out.
        const double from = pixelsPerUnit(imageLook.view.size, imageLook.view.zoom);
        const double to = pixelsPerUnit(look.view.size, look.view.zoom);
        QTransform move;
        move.translate(look.view.size.width() / 2.0 + (look.view.center.x() - imageLook.view.center.x()) * to,
                       look.view.size.height() / 2.0 + (look.view.center.y() - imageLook.view.center.y()) * to);
        move.scale(to / from, to / from);
        move.translate(-imageLook.view.size.width() / 2.0, -imageLook.view.size.height() / 2.0);
        qp.setTransform(move);
        qp.drawImage(QPointF(1, 1), image, image.rect().adjusted(1, 1, -1, -1));
        qp.resetTransform();
    }
    painter.paintBorder(qp);
}

void PictureCanvas::startRedraw(const Look &look, const RenderList::View &records, QImage::Format format)
{
    stopRedraw();
    redrawLook = look;
    const std::uint64_t job = ++redrawJob;
    redraw.emplace([this, look, records, format, job, threads = redrawThreads](const std::atomic<bool> &cancelled) {
        QImage result(look.view.size, format);
        result.fill(Qt::transparent);
        const PicturePainter painter(look.view.size.width(), look.view.size.height(), look.view.zoom, look.view.center);
        if (!paintInBands(result, painter, records, look.view.background, threads, cancelled))
            return;
        const int drawn = records.length();
        QMetaObject::invokeMethod(
            this, [this, job, result, drawn] { redrawDone(job, result, drawn); }, Qt::QueuedConnection);
    });
}

void PictureCanvas::redrawDone(std::uint64_t job, const QImage &result, int drawn)
{
    if (job != redrawJob || !redraw)
        return; // a newer redraw has replaced this one
    redraw.reset(); // its work has returned: this was its last act
    image = result;
    imageLook = redrawLook;
    drawnCount = drawn;
    hasImage = true;
    update();
}

void PictureCanvas::stopRedraw()
{
    redraw.reset(); // cancels the redraw and joins it
}

void PictureCanvas::clampZoom()
{
    if (zoomFactor < minZoom)
        zoomFactor = minZoom;
    if (zoomFactor > maxZoom)
        zoomFactor = maxZoom;
}

void PictureCanvas::wheelEvent(QWheelEvent *event)
{
    // Qt 5's delta(): the turn along the dominant axis in eighths of a degree.
    const QPoint turn = event->angleDelta();
    const int d = qAbs(turn.x()) > qAbs(turn.y()) ? turn.x() : turn.y();
    zoomFactor *= 1 + d / 5000.0;
    clampZoom();
    repaint();
}

void PictureCanvas::mousePressEvent(QMouseEvent *event)
{
    mousePosition = event->pos();
    if (event->button() == Qt::LeftButton)
        mouseDown = true;
    // A right press in the middle of a left drag is no click.
    if (event->button() == Qt::RightButton && !mouseDown && !(event->buttons() & Qt::LeftButton))
        rightPress = event->pos();
    else
        rightPress.reset();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    mouseDown = false;
    const bool click = event->button() == Qt::RightButton && rightPress &&
                       (event->pos() - *rightPress).manhattanLength() < QApplication::startDragDistance();
    rightPress.reset();
    if (click)
        emit shapeMenuRequested(event->pos());
}

void PictureCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (rightPress && (event->pos() - *rightPress).manhattanLength() >= QApplication::startDragDistance())
        rightPress.reset();
    const QPoint last = mousePosition;
    mousePosition = event->pos();
    const int dx = mousePosition.x() - last.x();
    const int dy = mousePosition.y() - last.y();
    if (!mouseDown)
        return;
    if (QApplication::keyboardModifiers() == Qt::ControlModifier) {
        zoomFactor *= 1 + (dx + dy) / 100.0;
        clampZoom();
    } else {
        const double xr = screen[1] - screen[0];
        const double yr = screen[3] - screen[2];
        center.setX(center.x() + dx * xr / width());
        center.setY(center.y() + dy * yr / height());
    }
    repaint();
}

void PictureCanvas::chooseBackgroundColor()
{
    const QColor chosen = QColorDialog::getColor();
    // A cancelled dialog gives an invalid colour; the background then stays as it was.
    if (chosen.isValid())
        backgroundColor = chosen;
    update();
}

void PictureCanvas::resetCenter()
{
    center = QPointF(0, 0);
    repaint();
}

void PictureCanvas::resetZoom()
{
    zoomFactor = 1;
    repaint();
}

void PictureCanvas::resetCenterAndZoom()
{
    center = QPointF(0, 0);
    zoomFactor = 1;
    repaint();
}

std::optional<ShapeRecord> PictureCanvas::shapeAt(QPoint pos) const
{
    const PicturePainter painter(width(), height(), zoomFactor, center);
    ShapeHitTest hits(painter);
    const RenderList::View records = renderList.view();
    const std::optional<int> position = hits.topmostAt(records, pos);
    if (!position)
        return std::nullopt;
    return *records.get(*position);
}

void PictureCanvas::outlineChunk(std::uint32_t stamp)
{
    outlined = stamp;
    update();
}

void PictureCanvas::clearOutline()
{
    outlined.reset();
    update();
}

void PictureCanvas::paintOutline(QPainter &qp, const PicturePainter &painter, const RenderList::View &records) const
{
    if (!outlined)
        return;
    // Each record's pixel box, a little wider, in the colour opposite the background: visible over
    // the record and around it.
    const QColor &b = backgroundColor;
    qp.setPen(QPen(QColor(255 - b.red(), 255 - b.green(), 255 - b.blue()), 2, Qt::DashLine));
    qp.setBrush(Qt::NoBrush);
    for (int i = 0; i < records.length(); ++i) {
        const ShapeRecord &record = *records.get(i);
        if (record.stamp != *outlined)
            continue;
        qp.drawRect(painter.pixelBox(record).adjusted(-3, -3, 3, 3));
    }
}
