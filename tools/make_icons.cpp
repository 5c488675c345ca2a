// make_icons: draws Sonoquill's toolbar glyphs, window logo and application icon
// with QPainter and writes them as PNG and SVG files.
//
//   QT_QPA_PLATFORM=offscreen make_icons <repository>/icons <repository>/packaging/icons
//
// Writes <icons>/48x48/*.png (48x48 toolbar glyphs) and <icons>/Logo-Blackv2.png
// (256x256 window icon), and the logo again as the desktop's application icon:
// <application icons>/NxN.png for the sizes of the hicolor theme and
// <application icons>/scalable.svg. Every glyph is drawn on a 48-unit grid with
// one stroke weight, round caps and joins, rounded corners and the small palette
// below, so the set reads as one family. Backgrounds are transparent.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QSvgGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---- Shared look ---------------------------------------------------------

constexpr double kStroke = 3.0;  // outline weight on the 48-unit grid
constexpr double kPi = 3.14159265358979323846;

namespace palette {
const QColor ink(0x26, 0x2b, 0x33);      // outlines and dark glyphs
const QColor mute(0x93, 0x9d, 0xab);     // secondary lines
const QColor shade(0xd5, 0xdb, 0xe3);    // light body fill
const QColor paper(0xff, 0xff, 0xff);    // sheets and lenses
const QColor blue(0x1e, 0x7b, 0xe0);     // information, saving, aiming
const QColor glass(0xd8, 0xe9, 0xfb);    // lens tint
const QColor red(0xe2, 0x3b, 0x35);      // recording
const QColor green(0x27, 0xa0, 0x55);    // playing, help
const QColor amber(0xf7, 0xb7, 0x31);    // folders
const QColor purple(0x8e, 0x3f, 0xc8);   // the brush
}  // namespace palette

QPen pen(const QColor &c, double w = kStroke)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void line(QPainter &p, const QColor &c, QPointF a, QPointF b, double w = kStroke)
{
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
}

void shape(QPainter &p, const QPainterPath &path, const QColor &fill, const QColor &outline,
           double w = kStroke)
{
    p.setPen(outline.isValid() ? pen(outline, w) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPath(path);
}

QPainterPath roundRect(const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath circle(QPointF c, double r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> pts)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(pts)));
    path.closeSubpath();
    return path;
}

// A bold character from the default font, centred on its own ink (not on the
// font's line box) so it sits optically in the middle of a badge.
void centredGlyph(QPainter &p, const QString &text, QPointF centre, double pixelHeight,
                  const QColor &c)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(int(std::lround(pixelHeight)));
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// ---- Glyph pieces shared by several icons -------------------------------

// A sheet of paper with a folded top-right corner.
void sheet(QPainter &p, const QRectF &r, double fold, bool lines)
{
    QPainterPath path;
    const double rad = 2.5;
    path.moveTo(r.left() + rad, r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom() - rad);
    path.quadTo(r.right(), r.bottom(), r.right() - rad, r.bottom());
    path.lineTo(r.left() + rad, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - rad);
    path.lineTo(r.left(), r.top() + rad);
    path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
    path.closeSubpath();
    shape(p, path, palette::paper, palette::ink);

    QPainterPath dogEar;
    dogEar.moveTo(r.right() - fold, r.top());
    dogEar.lineTo(r.right() - fold, r.top() + fold);
    dogEar.lineTo(r.right(), r.top() + fold);
    shape(p, dogEar, QColor(), palette::ink);

    if (lines) {
        const double x0 = r.left() + 5.5;
        const double x1 = r.right() - 5.5;
        double y = r.top() + fold + 5.5;
        int n = 0;
        while (y < r.bottom() - 4.0) {
            const double end = (n % 3 == 2) ? x0 + (x1 - x0) * 0.6 : x1;
            line(p, palette::mute, QPointF(x0, y), QPointF(end, y), 2.0);
            y += 5.0;
            ++n;
        }
    }
}

// A downward arrow as an outline (shaft plus chevron).
void strokeArrowDown(QPainter &p, const QColor &c, double x, double top, double tip, double halfHead)
{
    QPainterPath path;
    path.moveTo(x, top);
    path.lineTo(x, tip);
    path.moveTo(x - halfHead, tip - halfHead);
    path.lineTo(x, tip);
    path.lineTo(x + halfHead, tip - halfHead);
    shape(p, path, QColor(), c);
}

// An open-topped tray that an arrow drops into.
void tray(QPainter &p, const QColor &c, double left, double right, double top, double bottom)
{
    const double rad = 3.0;
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(left, bottom - rad);
    path.quadTo(left, bottom, left + rad, bottom);
    path.lineTo(right - rad, bottom);
    path.quadTo(right, bottom, right, bottom - rad);
    path.lineTo(right, top);
    shape(p, path, QColor(), c);
}

// A printer fitted into the square at `o` with side 48*k; outlines keep the
// shared stroke weight whatever the size.
void printer(QPainter &p, QPointF o, double k)
{
    auto at = [&](double x, double y) { return o + QPointF(x, y) * k; };
    auto box = [&](double x, double y, double w, double h) { return QRectF(at(x, y), QSizeF(w, h) * k); };
    // Paper feeding in at the top.
    shape(p, roundRect(box(13.5, 5.5, 21, 14), 2), palette::paper, palette::ink);
    // Body.
    shape(p, roundRect(box(5.5, 16.5, 37, 18), 4 * k), palette::shade, palette::ink);
    // Status light.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::green);
    p.drawEllipse(at(36.5, 22.5), 2.2, 2.2);
    // Printed page coming out of the front.
    shape(p, roundRect(box(13.5, 27.5, 21, 15), 2), palette::paper, palette::ink);
    line(p, palette::mute, at(18, 33), at(30, 33), 2.0);
    if (k > 0.9)
        line(p, palette::mute, at(18, 37.5), at(26, 37.5), 2.0);
}

// A magnifying glass; `centre` and `radius` describe the lens. With `gap` > 0
// a clear margin of that width is first cut around it, to lift it off whatever
// is drawn underneath.
void magnifier(QPainter &p, QPointF centre, double radius, double handleLength, double gap = 0)
{
    const double d = radius / std::sqrt(2.0);
    const QPointF handleStart = centre + QPointF(d, d);
    const double h = handleLength / std::sqrt(2.0);
    const QPointF handleEnd = handleStart + QPointF(h, h);
    const double handleWidth = 6.0;
    if (gap > 0) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        line(p, Qt::black, handleStart, handleEnd, handleWidth + 2 * gap);
        shape(p, circle(centre, radius + 0.5 * kStroke + gap), Qt::black, QColor());
        p.restore();
    }
    line(p, palette::ink, handleStart + QPointF(1.5, 1.5), handleEnd, handleWidth);
    shape(p, circle(centre, radius), palette::glass, palette::ink);
    // A small glint on the glass.
    p.setPen(pen(palette::paper, 2.0));
    p.setBrush(Qt::NoBrush);
    const double gr = radius * 0.62;
    p.drawArc(QRectF(centre.x() - gr, centre.y() - gr, 2 * gr, 2 * gr), 100 * 16, 60 * 16);
}

// Four ticks and a centre dot: the aiming mark.
void reticle(QPainter &p, QPointF c, double inner, double outer, const QColor &tickColour,
             const QColor &dotColour, double dot)
{
    const QPointF dirs[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const QPointF &d : dirs)
        line(p, tickColour, c + d * inner, c + d * outer);
    p.setPen(Qt::NoPen);
    p.setBrush(dotColour);
    p.drawEllipse(c, dot, dot);
}

// ---- The 48x48 glyphs ------------------------------------------------------

void drawOpenFile(QPainter &p)
{
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(5.5, 38.5);
    back.lineTo(5.5, 11.5);
    back.quadTo(5.5, 8.5, 8.5, 8.5);
    back.lineTo(16.5, 8.5);
    back.lineTo(20.5, 12.5);
    back.lineTo(36.5, 12.5);
    back.quadTo(39.5, 12.5, 39.5, 15.5);
    back.lineTo(39.5, 21.5);
    shape(p, back, palette::amber.darker(118), palette::ink);
    // A document peeking out.
    shape(p, roundRect(QRectF(11.5, 15.5, 22, 16), 2), palette::paper, palette::ink);
    line(p, palette::mute, QPointF(16, 21), QPointF(29, 21), 2.0);
    // The front flap, swung open.
    QPainterPath front = polygon({{12.5, 21.5}, {44.5, 21.5}, {38.5, 38.5}, {5.5, 38.5}});
    shape(p, front, palette::amber, palette::ink);
}

void drawInfoCard(QPainter &p)
{
    shape(p, roundRect(QRectF(4.5, 9.5, 39, 29), 4), palette::paper, palette::ink);
    // Portrait.
    p.save();
    p.setClipPath(roundRect(QRectF(9, 15, 12, 18), 2));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::glass);
    p.drawRect(QRectF(9, 15, 12, 18));
    p.setBrush(palette::blue);
    p.drawEllipse(QPointF(15, 21.5), 3.6, 3.6);
    p.drawEllipse(QPointF(15, 33.5), 6.5, 6.0);
    p.restore();
    // Text lines.
    line(p, palette::ink, QPointF(26, 18), QPointF(37.5, 18), 2.5);
    line(p, palette::mute, QPointF(26, 24.5), QPointF(37.5, 24.5), 2.0);
    line(p, palette::mute, QPointF(26, 30.5), QPointF(33, 30.5), 2.0);
}

void drawBrushPurple(QPainter &p)
{
    // Paint left behind by the brush.
    QPainterPath swoosh;
    swoosh.moveTo(9.5, 39.5);
    swoosh.cubicTo(18, 44.5, 28, 35.5, 42.5, 40.5);
    shape(p, swoosh, QColor(), palette::purple.lighter(135), 4.0);

    // The brush itself, drawn upright and turned so the tip points down-left.
    p.save();
    p.translate(28.5, 19);
    p.rotate(45);
    // Handle.
    QPainterPath handle;
    handle.moveTo(-4.0, 0);
    handle.lineTo(-3.0, -17);
    handle.quadTo(0, -23, 3.0, -17);
    handle.lineTo(4.0, 0);
    handle.closeSubpath();
    shape(p, handle, palette::purple, palette::ink);
    // Ferrule.
    shape(p, roundRect(QRectF(-5.5, -0.5, 11, 7), 1.5), palette::shade, palette::ink);
    // Bristles, loaded with paint.
    QPainterPath tip;
    tip.moveTo(-5.5, 6.5);
    tip.cubicTo(-6.5, 12.5, -3, 18, 0, 22);
    tip.cubicTo(3, 18, 6.5, 12.5, 5.5, 6.5);
    tip.closeSubpath();
    shape(p, tip, palette::purple.lighter(120), palette::ink);
    p.restore();
}

void drawPlay(QPainter &p)
{
    // Shifted right of centre so the triangle's weight sits in the middle.
    const QPainterPath tri = polygon({{16, 10.5}, {38.5, 24}, {16, 37.5}});
    shape(p, tri, palette::green, palette::green, 4.0);
}

void drawStopCenter(QPainter &p)
{
    shape(p, roundRect(QRectF(12, 12, 24, 24), 4), palette::ink, QColor());
}

void drawRecord(QPainter &p)
{
    shape(p, circle(QPointF(24, 24), 13.5), palette::red, palette::red.darker(125));
}

void drawRecordStop(QPainter &p)
{
    // Same size and place as the record dot, but hollow and faded, so that
    // alternating the two looks like the dot blinking.
    QColor fill = palette::red;
    fill.setAlpha(40);
    QColor ring = palette::red.darker(125);
    ring.setAlpha(150);
    shape(p, circle(QPointF(24, 24), 13.5), fill, ring);
}

void drawPause(QPainter &p)
{
    shape(p, roundRect(QRectF(13, 11, 8, 26), 2.5), palette::ink, QColor());
    shape(p, roundRect(QRectF(27, 11, 8, 26), 2.5), palette::ink, QColor());
}

void drawDownload(QPainter &p)
{
    strokeArrowDown(p, palette::ink, 24, 6.5, 30.5, 9);
    tray(p, palette::ink, 7.5, 40.5, 28.5, 40.5);
}

void drawCopy(QPainter &p)
{
    sheet(p, QRectF(7.5, 5.5, 22, 28), 6, false);
    sheet(p, QRectF(18.5, 14.5, 22, 28), 6, true);
}

void drawDownloadBlue(QPainter &p)
{
    const QPainterPath arrow = polygon(
        {{20.5, 5.5}, {27.5, 5.5}, {27.5, 18.5}, {34.5, 18.5}, {24, 30.5}, {13.5, 18.5}, {20.5, 18.5}});
    shape(p, arrow, palette::blue, palette::blue);
    tray(p, palette::blue, 7.5, 40.5, 27.5, 40.5);
    line(p, palette::blue, QPointF(16, 35), QPointF(32, 35), 3.0);
}

void drawPrinter(QPainter &p)
{
    printer(p, QPointF(0, 0), 1.0);
}

void drawPrinterView(QPainter &p)
{
    printer(p, QPointF(-1, 0), 0.86);
    magnifier(p, QPointF(34, 34), 7.5, 6.5, 2.0);
}

void drawCenter(QPainter &p)
{
    p.setPen(pen(palette::ink));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 12.5, 12.5);
    reticle(p, QPointF(24, 24), 7, 19.5, palette::ink, palette::blue, 3.5);
}

void drawZoom(QPainter &p)
{
    magnifier(p, QPointF(20, 20), 13.5, 16);
}

void drawZoomCenter(QPainter &p)
{
    magnifier(p, QPointF(20, 20), 13.5, 16);
    reticle(p, QPointF(20, 20), 4.5, 8.5, palette::blue, palette::blue, 2.2);
}

void drawInformation(QPainter &p)
{
    shape(p, circle(QPointF(24, 24), 19.5), palette::blue, QColor());
    centredGlyph(p, QStringLiteral("i"), QPointF(24, 24), 30, palette::paper);
}

void drawHelp(QPainter &p)
{
    shape(p, circle(QPointF(24, 24), 19.5), palette::green, QColor());
    centredGlyph(p, QStringLiteral("?"), QPointF(24, 24), 30, palette::paper);
}

// ---- The window logo -------------------------------------------------------

double smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A half period of a wave from `from` to `to` (same height) peaking at `amp`
// above the line (below it when negative), added to `path` as one cubic.
void halfWave(QPainterPath &path, QPointF from, QPointF to, double amp)
{
    const double w = to.x() - from.x();
    const double h = -amp * 4.0 / 3.0;
    path.cubicTo(from + QPointF(0.28 * w, h), to + QPointF(-0.28 * w, h), to);
}

// A sound wave entering from the left, swelling as it travels and turning into
// a broad brush stroke that sweeps over and breaks up into dry bristle marks.
// Drawn on a 256-unit grid; `pixels` is the side of the output, so the thin
// start of the wave stays at least 1.5 pixels wide in the small icon sizes.
void drawLogo(QPainter &p, int pixels)
{
    const double s = 256.0;
    const QColor tile(0x14, 0x15, 0x19);
    const QColor accent(0xb0, 0x5c, 0xf2);  // the brush's purple, lifted for a dark ground
    const QColor signal(0xee, 0xef, 0xf2);

    shape(p, roundRect(QRectF(12, 12, s - 24, s - 24), 52), tile, QColor());

    const double mid = 138;
    QPainterPath spine;
    spine.moveTo(34, mid);
    halfWave(spine, QPointF(34, mid), QPointF(54, mid), 10);
    halfWave(spine, QPointF(54, mid), QPointF(78, mid), -18);
    halfWave(spine, QPointF(78, mid), QPointF(106, mid), 28);
    halfWave(spine, QPointF(106, mid), QPointF(138, mid), -40);
    spine.cubicTo(QPointF(150, 62), QPointF(196, 52), QPointF(224, 104));

    auto centre = [&](double t) { return spine.pointAtPercent(spine.percentAtLength(t * spine.length())); };
    auto normal = [&](double t) {
        const double e = 2e-3;
        const QPointF d = centre(std::min(1.0, t + e)) - centre(std::max(0.0, t - e));
        const double len = std::hypot(d.x(), d.y());
        return QPointF(-d.y() / len, d.x() / len);
    };
    const double thinnest = std::max(6.5, 1.5 * s / pixels);
    auto width = [&](double t) { return thinnest + 29.0 * smoothstep(0.45, 0.8, t); };

    QLinearGradient ink(QPointF(0, 0), QPointF(s, 0));
    ink.setColorAt(0.0, signal);
    ink.setColorAt(0.40, signal);
    ink.setColorAt(0.62, accent);
    ink.setColorAt(1.0, accent);

    // The stroke is built from parallel bristles that overlap into one band and
    // run out at different lengths at the end.
    const int bristles = 7;
    const double ends[bristles] = {0.90, 0.955, 0.985, 1.0, 0.965, 0.935, 0.875};
    const int steps = 400;
    const double startHalf = 0.5 * width(0.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int b = 0; b < bristles; ++b) {
        const double across = double(b) / (bristles - 1) - 0.5;
        const double end = ends[b];
        QPolygonF left, right;
        for (int i = 0; i <= steps; ++i) {
            const double t = end * double(i) / steps;
            const double w = width(t);
            // Bristles overlap into a solid band and part into streaks as paint runs out.
            const double overlap = 1.9 - 1.1 * smoothstep(0.78, 0.9, t);
            double half = 0.5 * (w / bristles) * overlap;
            half = std::max(half, std::min(startHalf, 0.5 * w));
            // Taper into a point where the bristle runs dry.
            half *= std::sqrt(std::clamp((end - t) / 0.12, 0.0, 1.0));
            const QPointF n = normal(t);
            const QPointF c = centre(t) + n * (across * std::max(0.0, w - 2.0 * half));
            left << c + n * half;
            right.prepend(c - n * half);
        }
        p.drawPolygon(left + right);
    }
    // A round start so the thin signal end is not cut square.
    p.setBrush(signal);
    p.drawEllipse(centre(0.0), startHalf, startHalf);
}

// ---- Output ----------------------------------------------------------------

bool render(const QString &path, int size, double units, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.scale(size / units, size / units);
        draw(p);
    }
    // Quality 0 asks the PNG writer for its strongest compression.
    const bool ok = image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG", 0);
    QTextStream(stderr) << (ok ? "wrote " : "FAILED ") << path << '\n';
    return ok;
}

// The logo as a scalable drawing on its 256-unit grid.
bool renderSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRectF(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Sonoquill"));
    svg.setDescription(QStringLiteral("A sound wave turning into a brush stroke"));
    QPainter p;
    bool ok = p.begin(&svg);
    if (ok) {
        p.setRenderHint(QPainter::Antialiasing, true);
        drawLogo(p, 256);
        ok = p.end();
    }
    QTextStream(stderr) << (ok ? "wrote " : "FAILED ") << path << '\n';
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: make_icons <icons folder, e.g. icons> "
                               "<application icons folder, e.g. packaging/icons>\n";
        return 2;
    }
    const QDir out(args.at(1));
    const QDir appOut(args.at(2));
    for (const QString &path : {out.filePath(QStringLiteral("48x48")), appOut.path()}) {
        if (!QDir().mkpath(path)) {
            QTextStream(stderr) << "cannot create " << path << '\n';
            return 1;
        }
    }

    struct Glyph {
        const char *name;
        void (*draw)(QPainter &);
    };
    const Glyph glyphs[] = {
        {"OpenFile", drawOpenFile},
        {"InfoCard", drawInfoCard},
        {"Brush-Purple", drawBrushPurple},
        {"Play", drawPlay},
        {"Stop-Center", drawStopCenter},
        {"Record", drawRecord},
        {"Record-Stop", drawRecordStop},
        {"Pause", drawPause},
        {"Download", drawDownload},
        {"Copy", drawCopy},
        {"Download-Blue", drawDownloadBlue},
        {"Printer", drawPrinter},
        {"Printer-View", drawPrinterView},
        {"Center", drawCenter},
        {"Zoom", drawZoom},
        {"ZoomCenter", drawZoomCenter},
        {"Information", drawInformation},
        {"Help", drawHelp},
    };

    bool ok = true;
    for (const Glyph &g : glyphs) {
        const QString file = out.filePath(QStringLiteral("48x48/%1.png").arg(QLatin1String(g.name)));
        ok = render(file, 48, 48.0, g.draw) && ok;
    }
    const auto logo = [](int pixels) { return [pixels](QPainter &p) { drawLogo(p, pixels); }; };
    ok = render(out.filePath(QStringLiteral("Logo-Blackv2.png")), 256, 256.0, logo(256)) && ok;
    // The sizes the desktop's hicolor theme looks in, from menus to software centres.
    for (int pixels : {16, 32, 48, 64, 128, 256})
        ok = render(appOut.filePath(QStringLiteral("%1x%1.png").arg(pixels)), pixels, 256.0, logo(pixels)) && ok;
    ok = renderSvg(appOut.filePath(QStringLiteral("scalable.svg"))) && ok;
    return ok ? 0 : 1;
}
