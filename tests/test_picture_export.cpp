// Picture export from a render list: SVG and PDF as vector elements in list order, raster at any
// size, transparent backgrounds, the recipe inside each file, and failures that leave the old file.
#include "brush/ShapeFactories.h"
#include "model/RenderList.h"
#include "output/PictureExport.h"
#include "output/Recipe.h"
#include "painting/PicturePainter.h"
#include "painting/PictureSurface.h"
#include "support/BrushEasel.h"
#include "support/FailureText.h"
#include "support/PictureProbe.h"
#include "support/ProgramRun.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <array>
#include <cmath>
#include <cstdlib>
#include <new>

Q_DECLARE_METATYPE(PictureFormat)

namespace {

// One record of each kind, two of those that can be filled, with distinct colours, some see-through.
std::vector<ShapeRecord> eachKind()
{
    return {
        makePoint(0.1, 0.1, QColor(250, 0, 0)),
        makeLine(-0.9, -0.8, 0.9, 0.7, QColor(0, 200, 0, 128)),
        makeCircle(0.4, 0.3, 0.25, true, QColor(0, 0, 240)),
        makeCircle(-0.4, 0.3, 0.2, false, QColor(10, 20, 30)),
        makeRectangle(-0.9, 0.9, -0.5, 0.5, true, QColor(200, 100, 0, 200)),
        makeRectangle(0.5, -0.3, 0.9, -0.7, false, QColor(100, 0, 100)),
        makeTriangle(-0.6, -0.2, -0.1, -0.9, 0.2, -0.3, true, QColor(0, 150, 150)),
        makeTriangle(0.2, 0.9, 0.6, 0.9, 0.4, 0.6, false, QColor(150, 150, 0)),
    };
}

void fill(RenderList &rl, const std::vector<ShapeRecord> &records)
{
    for (const ShapeRecord &r : records)
        rl.add(r);
}

// A picture drawn by a real algorithm: `chunks` chunks of rising frequencies and levels.
void drawWith(BrushEasel &easel, int algorithm, int chunks)
{
    easel.select(algorithm);
    easel.brush.seedRandom(7);
    easel.startRun();
    for (int j = 0; j < chunks; ++j)
        easel.brush.draw(FreqEntry{200.0 + 37 * j, 900.0 - 11 * j}, j, 2000.0 + 900 * j);
}

// One shape element of an SVG with the fill and stroke it is drawn with (inherited from its groups).
struct SvgShape {
    QString element;
    QColor fill;   // invalid: none
    QColor stroke; // invalid: none
};

QColor svgPaint(const QString &colour, const QString &opacity)
{
    if (colour.isEmpty() || colour == QLatin1String("none"))
        return QColor();
    QColor c(colour);
    c.setAlphaF(opacity.isEmpty() ? 1.0 : opacity.toDouble());
    return c;
}

// Every shape element of the document in order; false when it does not parse as XML.
bool svgShapes(const QByteArray &document, std::vector<SvgShape> &shapes)
{
    static const QStringList shapeNames{"rect", "circle", "ellipse", "line", "polyline", "polygon", "path"};
    struct Paint {
        QString fill, fillOpacity, stroke, strokeOpacity;
    };
    std::vector<Paint> stack{Paint{}};
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            Paint p = stack.back();
            const QXmlStreamAttributes a = xml.attributes();
            const auto take = [&](const char *name, QString &into) {
                if (a.hasAttribute(QLatin1String(name)))
                    into = a.value(QLatin1String(name)).toString();
            };
            take("fill", p.fill);
            take("fill-opacity", p.fillOpacity);
            take("stroke", p.stroke);
            take("stroke-opacity", p.strokeOpacity);
            stack.push_back(p);
            if (shapeNames.contains(xml.name().toString()))
                shapes.push_back({xml.name().toString(), svgPaint(p.fill, p.fillOpacity),
                                  svgPaint(p.stroke, p.strokeOpacity)});
        } else if (token == QXmlStreamReader::EndElement) {
            stack.pop_back();
        }
    }
    return !xml.hasError();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How far apart two pictures of the same scene are, allowing for antialiasing and edges placed a
// pixel or two apart: the share of pixels of either picture whose colour lies outside the range
// (per channel, with a small margin) of the other picture's pixels within two pixels of it.
double strayShare(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size() || x.isNull())
        return 1.0;
    constexpr int radius = 2;
    constexpr int margin = 64;
    const auto channels = [](QRgb p) { return std::array<int, 4>{qRed(p), qGreen(p), qBlue(p), qAlpha(p)}; };
    const auto strays = [&](const QImage &from, const QImage &other) {
        int count = 0;
        for (int py = 0; py < from.height(); ++py)
            for (int px = 0; px < from.width(); ++px) {
                std::array<int, 4> low{255, 255, 255, 255};
                std::array<int, 4> high{0, 0, 0, 0};
                for (int oy = std::max(0, py - radius); oy <= std::min(other.height() - 1, py + radius); ++oy)
                    for (int ox = std::max(0, px - radius); ox <= std::min(other.width() - 1, px + radius); ++ox) {
                        const std::array<int, 4> c = channels(other.pixel(ox, oy));
                        for (int k = 0; k < 4; ++k) {
                            low[k] = std::min(low[k], c[k]);
                            high[k] = std::max(high[k], c[k]);
                        }
                    }
                const std::array<int, 4> c = channels(from.pixel(px, py));
                for (int k = 0; k < 4; ++k)
                    if (c[k] < low[k] - margin || c[k] > high[k] + margin) {
                        ++count;
                        break;
                    }
            }
        return count;
    };
    const double pixels = static_cast<double>(x.width()) * x.height();
    return std::max(strays(x, y), strays(y, x)) / pixels;
}

QImage svgRaster(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter qp(&image);
    renderer.render(&qp, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The same pass drawn through QPainter on Qt's SVG generator, as a vector QPainter device gets
// it: the document every streamed SVG has to look like.
QImage generatorRaster(const RenderList &rl, const PictureView &view, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("generator.svg"));
    {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(view.size);
        generator.setViewBox(QRect(QPoint(0, 0), view.size));
        QPainter qp(&generator);
        QPainterSurface surface(qp, true);
        const PicturePainter painter(view.size.width(), view.size.height(), view.zoom, view.center);
        if (!view.transparent)
            painter.paintBackground(surface, view.background);
        painter.paintRecords(surface, rl.view(), 0, rl.view().length());
        painter.paintBorder(surface);
    }
    return svgRaster(path, view.size);
}

// Pixels whose colours differ by more than `tolerance` in any channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    return count;
}

QImage pdfRaster(const QString &path, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/page");
    if (runProgram(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", path, prefix}).exitCode != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

Recipe sampleRecipe(QSize size)
{
    Recipe r;
    r.run = RunSettings{QStringLiteral("a & b <tone>.wav"), 9, 32768, 18446744073709551615ULL};
    r.sha256 = QByteArray(64, 'a');
    r.algorithmName = QStringLiteral("Triangle Stacker");
    r.view = PictureView{size, 2.5, QPointF(0.1, -1.0 / 3), QColor(0x33, 0x66, 0x99, 0x80), true};
    r.version = QStringLiteral("9.8.7");
    return r;
}

void compareRecipes(const Recipe &a, const Recipe &b)
{
    QCOMPARE(a.toJson(), b.toJson());
    QCOMPARE(a.run.seed, b.run.seed);
    QVERIFY(a.view.center == b.view.center); // exactly
}

} // namespace

class TestPictureExport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_folders = 0;
    QString freshFolder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_folders));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void svgHoldsEachRecordInOrder();
    void svgLooksAsQtDrawsIt_data();
    void svgLooksAsQtDrawsIt();
    void svgSizedInPixels_data();
    void svgSizedInPixels();
    void namesStayWellFormed_data();
    void namesStayWellFormed();
    void vectorMatchesRaster_data();
    void vectorMatchesRaster();
    void transparentBackground_data();
    void transparentBackground();
    void recipeInsideEachFormat_data();
    void recipeInsideEachFormat();
    void recipeJson_data();
    void recipeJson();
    void posterSize();
    void refusedOrFailedKeepsOldFile_data();
    void refusedOrFailedKeepsOldFile();
    void progressCountsEveryRecord();
    void outOfMemoryKeepsOldFile_data();
    void outOfMemoryKeepsOldFile();
};

// Each record is one element of its kind, in list order, in its colour and alpha.
void TestPictureExport::svgHoldsEachRecordInOrder()
{
    RenderList rl;
    const std::vector<ShapeRecord> records = eachKind();
    fill(rl, records);
    const QString path = QDir(freshFolder()).filePath(QStringLiteral("kinds.svg"));
    const PictureView view{QSize(300, 200), 1.0, QPointF(0, 0), QColor(Qt::white), false};
    QCOMPARE(exportPicture(rl, view, PictureFormat::Svg, path, std::nullopt).status, ExportOutcome::Written);

    std::vector<SvgShape> shapes;
    QVERIFY(svgShapes(readAll(path), shapes));
    // The background first and the border last, each a rectangle.
    QCOMPARE(static_cast<int>(shapes.size()), static_cast<int>(records.size()) + 2);
    QCOMPARE(shapes.front().element, QStringLiteral("rect"));
    QCOMPARE(shapes.front().fill, QColor(Qt::white));
    QCOMPARE(shapes.back().element, QStringLiteral("rect"));
    QCOMPARE(shapes.back().stroke, QColor(Qt::black));

    // What each record's element is and which paint carries its colour.
    const struct {
        const char *element;
        bool filled;
    } expected[] = {{"rect", true},     {"polyline", false}, {"ellipse", true},  {"ellipse", false},
                    {"rect", true},     {"rect", false},     {"path", true},    {"path", false}};
    for (size_t i = 0; i < records.size(); ++i) {
        const SvgShape &shape = shapes[i + 1];
        const QString where = QStringLiteral("record %1").arg(i);
        QVERIFY2(shape.element == QLatin1String(expected[i].element), qPrintable(where + ": " + shape.element));
        const QColor &paint = expected[i].filled ? shape.fill : shape.stroke;
        QVERIFY2(paint.isValid(), qPrintable(where));
        QCOMPARE(paint.rgb(), records[i].colour().rgb());
        QVERIFY2(std::abs(paint.alphaF() - records[i].colour().alphaF()) < 0.01, qPrintable(where));
        // A filled rectangle or triangle has no outline; an outline has no fill.
        if (records[i].kind != Circle)
            QVERIFY2(!(expected[i].filled ? shape.stroke : shape.fill).isValid() ||
                         (expected[i].filled ? shape.stroke : shape.fill).alpha() == 0,
                     qPrintable(where));
    }
}

// The streamed SVG looks as the picture Qt's own SVG generator makes of the same pass: the same
// places to the half pixel, colours, alpha and stroke widths, for every kind of record, filled and
// not, at views that put coordinates on odd pixels and off the picture.
void TestPictureExport::svgLooksAsQtDrawsIt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("wide") << QSize(320, 240) << 1.0 << QPointF(0, 0) << false;
    QTest::newRow("tall, odd sides") << QSize(201, 317) << 1.0 << QPointF(0, 0) << false;
    QTest::newRow("zoomed and panned, shapes cut by the edges")
        << QSize(320, 240) << 2.3 << QPointF(0.35, -0.2) << false;
    QTest::newRow("transparent") << QSize(240, 240) << 1.0 << QPointF(0, 0) << true;
}

void TestPictureExport::svgLooksAsQtDrawsIt()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);
    QFETCH(bool, transparent);

    RenderList rl;
    fill(rl, eachKind());
    // Corners given in reverse order, and a circle as small as a pixel.
    rl.add(makeRectangle(0.8, -0.8, 0.6, -0.6, true, QColor(250, 0, 200, 90)));
    rl.add(makeRectangle(-0.1, -0.5, -0.3, -0.3, false, QColor(0, 90, 250)));
    rl.add(makeCircle(-0.7, -0.6, 0.004, false, QColor(90, 0, 0)));
    const QString folder = freshFolder();
    const PictureView view{size, zoom, center, QColor(255, 255, 220), transparent};
    const QString path = QDir(folder).filePath(QStringLiteral("streamed.svg"));
    QCOMPARE(exportPicture(rl, view, PictureFormat::Svg, path, std::nullopt).status, ExportOutcome::Written);

    const QImage streamed = svgRaster(path, size);
    const QImage generated = generatorRaster(rl, view, folder);
    // Qt's generator closes a triangle's outline with two line ends rather than a corner; that
    // corner is all that may differ.
    const int differing = differingPixels(streamed, generated, 24);
    QVERIFY2(differing <= 4, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
}

// Width and height are the picture's pixels, on a viewBox of the same numbers.
void TestPictureExport::svgSizedInPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("950 x 633") << QSize(950, 633);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("largest side") << QSize(maxPictureSide, 3);
}

void TestPictureExport::svgSizedInPixels()
{
    QFETCH(QSize, size);
    RenderList rl;
    fill(rl, eachKind());
    const QString path = QDir(freshFolder()).filePath(QStringLiteral("sized.svg"));
    QCOMPARE(exportPicture(rl, PictureView{size, 1.0, QPointF(0, 0), QColor(Qt::white), false}, PictureFormat::Svg,
                           path, std::nullopt)
                 .status,
             ExportOutcome::Written);
    QXmlStreamReader xml(readAll(path));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
    const QXmlStreamAttributes a = xml.attributes();
    QCOMPARE(a.value(QLatin1String("width")).toString(), QString::number(size.width()));
    QCOMPARE(a.value(QLatin1String("height")).toString(), QString::number(size.height()));
    QCOMPARE(a.value(QLatin1String("viewBox")).toString(),
             QStringLiteral("0 0 %1 %2").arg(size.width()).arg(size.height()));
    QCOMPARE(QSvgRenderer(path).defaultSize(), size);
}

// A name is text in the file whatever it holds: the SVG and the PDF's metadata parse as XML, and
// the title and the recipe read back as the name. Control characters stay in the recipe (its JSON
// escapes them) and show as U+FFFD in the title; what XML cannot hold even as a reference shows as
// U+FFFD wherever it is written as it is.
void TestPictureExport::namesStayWellFormed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");  // as a reader of the SVG gets it
    QTest::addColumn<QString>("source"); // as the recipe reads back

    const auto row = [](const char *reason, const QString &name, const QString &title, const QString &source) {
        QTest::newRow(reason) << name << title << source;
    };
    const auto same = [&row](const char *reason, const QString &name) { row(reason, name, name, name); };
    same("ampersand", QStringLiteral("Tom & Jerry.wav"));
    same("tag", QStringLiteral("<b>.wav"));
    same("entity look-alikes", QStringLiteral("&amp;&#0;&lt.wav"));
    same("both quotes", QStringLiteral("say \"hi\" 'there'.wav"));
    same("end of a CDATA section", QStringLiteral("a]]>b.wav"));
    same("comment and instruction", QStringLiteral("<!-- x --><?php ?>.wav"));
    same("tab and line feed", QStringLiteral("a\tb\nc.wav"));
    same("carriage return", QStringLiteral("a\r\nb\rc.wav"));
    same("non-Latin", QString::fromUtf8("Lied \u00fcber \u6b4c \U0001F3B5.wav"));
    const QString shownAs(QChar::ReplacementCharacter);
    const QString controls = QStringLiteral("a%1b%2[31m%3c%4.wav").arg(QChar(1), QChar(0x1b), QChar(0x7f), QChar(0));
    row("control characters", controls, QStringLiteral("a%1b%1[31m%2c%1.wav").arg(shownAs, QChar(0x7f)), controls);
    // The recipe's JSON writes the unpaired surrogate as \ud800, the noncharacter as it is.
    row("noncharacter and unpaired surrogate", QStringLiteral("a%1b%2.wav").arg(QChar(0xFFFE), QChar(0xD800)),
        QStringLiteral("a%1b%1.wav").arg(shownAs), QStringLiteral("a%1b%2.wav").arg(shownAs, QChar(0xD800)));
}

void TestPictureExport::namesStayWellFormed()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, source);

    RenderList rl;
    fill(rl, eachKind());
    Recipe recipe = sampleRecipe(QSize(120, 80));
    recipe.run.input = name;
    const QString path = QDir(freshFolder()).filePath(QStringLiteral("named.svg"));
    QCOMPARE(exportPicture(rl, recipe.view, PictureFormat::Svg, path, recipe).status, ExportOutcome::Written);

    // The text of the first `element`; the parser's complaint when the document is not well-formed.
    const auto firstText = [](const QByteArray &document, const char *element, QString &text) {
        QXmlStreamReader xml(document);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String(element) &&
                text.isNull())
                text = xml.readElementText();
        return xml.hasError() ? xml.errorString() : QString();
    };
    QString svgTitle;
    const QString svgError = firstText(readAll(path), "title", svgTitle);
    QVERIFY2(svgError.isEmpty(), qPrintable(svgError));
    QCOMPARE(svgTitle, title);
    const Result<Recipe> back = Recipe::read(path);
    QVERIFY2(back, qPrintable(failureText(back)));
    Recipe expected = recipe;
    expected.run.input = source;
    compareRecipes(*back, expected);

    QString xmpTitle;
    const QString xmpError = firstText(recipe.toXmp(), "li", xmpTitle);
    QVERIFY2(xmpError.isEmpty(), qPrintable(xmpError));
    QCOMPARE(xmpTitle, title);
}

// SVG rendered by Qt's SVG renderer and PDF rasterised by pdftoppm look like the PNG of the same
// size: the same places and colours, up to antialiasing.
void TestPictureExport::vectorMatchesRaster_data()
{
    QTest::addColumn<PictureFormat>("format");
    QTest::addColumn<int>("algorithm"); // 0: one record of each kind
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");

    for (PictureFormat format : {PictureFormat::Svg, PictureFormat::Pdf}) {
        const QByteArray name = format == PictureFormat::Svg ? "SVG" : "PDF";
        QTest::newRow(name + ", each kind") << format << 0 << false << 1.0 << QPointF(0, 0);
        QTest::newRow(name + ", each kind, zoomed and panned") << format << 0 << false << 1.7 << QPointF(0.3, -0.2);
        QTest::newRow(name + ", each kind, transparent") << format << 0 << true << 1.0 << QPointF(0, 0);
        QTest::newRow(name + ", Triangle Stacker") << format << 9 << false << 1.0 << QPointF(0, 0);
        QTest::newRow(name + ", Colorful Void") << format << 8 << false << 1.0 << QPointF(0, 0);
        QTest::newRow(name + ", Sporadic Squares") << format << 12 << false << 1.0 << QPointF(0, 0);
    }
}

void TestPictureExport::vectorMatchesRaster()
{
    QFETCH(PictureFormat, format);
    QFETCH(int, algorithm);
    QFETCH(bool, transparent);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);

    BrushEasel easel;
    if (algorithm == 0)
        fill(easel.rl, eachKind());
    else
        drawWith(easel, algorithm, 40);
    const QString folder = freshFolder();
    const PictureView view{QSize(320, 240), zoom, center, QColor(255, 255, 220), transparent};
    const QString png = QDir(folder).filePath(QStringLiteral("p.png"));
    const QString vector = QDir(folder).filePath(format == PictureFormat::Svg ? "p.svg" : "p.pdf");
    QCOMPARE(exportPicture(easel.rl, view, PictureFormat::Png, png, std::nullopt).status, ExportOutcome::Written);
    QCOMPARE(exportPicture(easel.rl, view, format, vector, std::nullopt).status, ExportOutcome::Written);

    QImage raster(png);
    QImage painted = format == PictureFormat::Svg ? svgRaster(vector, view.size) : pdfRaster(vector, folder);
    QVERIFY(!painted.isNull());
    QCOMPARE(painted.size(), view.size);
    if (transparent && format == PictureFormat::Pdf) {
        // pdftoppm paints pages on white; so does the comparison.
        QImage white(view.size, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, raster);
        raster = white;
    }
    const double stray = strayShare(raster, painted);
    QVERIFY2(stray < 0.002, qPrintable(QStringLiteral("%1% stray pixels").arg(stray * 100)));
    // A picture that differs is caught: the same records a little to the side.
    PictureView shifted = view;
    shifted.center += QPointF(0.2, 0);
    const QString moved = QDir(folder).filePath(QStringLiteral("moved.png"));
    QCOMPARE(exportPicture(easel.rl, shifted, PictureFormat::Png, moved, std::nullopt).status, ExportOutcome::Written);
    QVERIFY(strayShare(QImage(moved), painted) > 0.002);
}

// Nothing but the records and the border covers a transparent picture.
void TestPictureExport::transparentBackground_data()
{
    QTest::addColumn<PictureFormat>("format");
    QTest::newRow("PNG") << PictureFormat::Png;
    QTest::newRow("SVG") << PictureFormat::Svg;
}

void TestPictureExport::transparentBackground()
{
    QFETCH(PictureFormat, format);
    RenderList rl;
    rl.add(makeRectangle(-0.5, 0.5, 0.5, -0.5, true, QColor(0, 0, 255)));
    const QString path = QDir(freshFolder()).filePath(format == PictureFormat::Png ? "t.png" : "t.svg");
    const PictureView view{QSize(200, 100), 1.0, QPointF(0, 0), QColor(Qt::red), true};
    QCOMPARE(exportPicture(rl, view, format, path, std::nullopt).status, ExportOutcome::Written);
    const QImage image = format == PictureFormat::Png ? QImage(path) : svgRaster(path, view.size);
    QVERIFY(image.hasAlphaChannel());
    // The rectangle spans pixels 75 to 125 across and 25 to 75 down.
    QCOMPARE(PictureProbe::at(image, 100, 50), QColor(0, 0, 255));
    for (const QPoint p : {QPoint(30, 50), QPoint(150, 20), QPoint(100, 90), QPoint(2, 2)})
        QVERIFY2(image.pixelColor(p).alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint p : {QPoint(100, 0), QPoint(199, 50), QPoint(100, 99), QPoint(0, 50)})
        QVERIFY2(image.pixelColor(p).alpha() > 200 && image.pixelColor(p).black() > 200,
                 qPrintable(QStringLiteral("border at %1,%2").arg(p.x()).arg(p.y())));
}

// Where each format keeps the recipe, and that it reads back whole.
void TestPictureExport::recipeInsideEachFormat_data()
{
    QTest::addColumn<PictureFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable"); // by Recipe::read
    QTest::newRow("PNG") << PictureFormat::Png << "r.png" << true;
    QTest::newRow("SVG") << PictureFormat::Svg << "r.svg" << true;
    QTest::newRow("PDF") << PictureFormat::Pdf << "r.pdf" << false;
    QTest::newRow("JPEG") << PictureFormat::Jpeg << "r.jpg" << false;
}

void TestPictureExport::recipeInsideEachFormat()
{
    QFETCH(PictureFormat, format);
    QFETCH(QString, name);
    QFETCH(bool, readable);
    RenderList rl;
    fill(rl, eachKind());
    const QString folder = freshFolder();
    const QString path = QDir(folder).filePath(name);
    Recipe recipe = sampleRecipe(QSize(120, 80));
    recipe.view.transparent = format != PictureFormat::Jpeg;
    QCOMPARE(exportPicture(rl, recipe.view, format, path, recipe).status, ExportOutcome::Written);

    if (readable) {
        const Result<Recipe> back = Recipe::read(path);
        QVERIFY2(back, qPrintable(failureText(back)));
        compareRecipes(*back, recipe);
    }
    if (format == PictureFormat::Png) {
        QImageReader reader(path);
        QCOMPARE(reader.text(QStringLiteral("Software")), QStringLiteral("Sonoquill 9.8.7"));
        QCOMPARE(reader.text(QStringLiteral("Source")), recipe.run.input);
        QCOMPARE(reader.text(QStringLiteral("Description")), QString::fromUtf8(recipe.toJson()));
    }
    if (format == PictureFormat::Jpeg)
        QVERIFY(readAll(path).contains(recipe.toJson()));
    if (format == PictureFormat::Pdf) {
        const auto pdfinfo = [&](const QStringList &options) {
            return runProgram(QStringLiteral("pdfinfo"), options + QStringList{path}).out;
        };
        const QString info = pdfinfo({}) + pdfinfo({"-meta"});
        QVERIFY2(info.contains(QStringLiteral("Creator:         Sonoquill 9.8.7")), qPrintable(info));
        // The description holds the recipe as XML text.
        QString json = QString::fromUtf8(recipe.toJson());
        json.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
        json.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        QVERIFY2(info.contains(json), qPrintable(info));
    }
}

// Recipes read back exactly; broken ones say which field is wrong.
void TestPictureExport::recipeJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: reads back as the sample

    const QByteArray good = sampleRecipe(QSize(640, 480)).toJson();
    QTest::newRow("as written") << good << QString();
    const auto broken = [&](const char *name, const char *from, const char *to, const char *field) {
        QByteArray json = good;
        QVERIFY(json.contains(from));
        json.replace(from, to);
        QTest::newRow(name) << json << QStringLiteral("its \"%1\" is missing or out of range").arg(QLatin1String(field));
    };
    broken("algorithm 13", "\"algorithm\":9", "\"algorithm\":13", "algorithm");
    broken("algorithm not whole", "\"algorithm\":9", "\"algorithm\":9.5", "algorithm");
    broken("chunk not offered", "\"chunkSize\":32768", "\"chunkSize\":1024", "chunkSize");
    broken("seed a number", "\"seed\":\"18446744073709551615\"", "\"seed\":1", "seed");
    broken("seed beyond 64 bits", "\"seed\":\"18446744073709551615\"", "\"seed\":\"18446744073709551616\"", "seed");
    broken("short hash", "\"sha256\":\"aaaa", "\"sha256\":\"aaa", "sha256");
    broken("zoom below 1", "\"zoom\":2.5", "\"zoom\":0.5", "zoom");
    broken("width 0", "\"width\":640", "\"width\":0", "width");
    broken("height too large", "\"height\":480", "\"height\":70000", "height");
    broken("centre of one number", "\"center\":[0.1,", "\"center\":[", "center");
    broken("unknown background", "\"background\":\"#80336699\"", "\"background\":\"nocolour\"", "background");
    broken("transparency as text", "\"transparent\":true", "\"transparent\":\"yes\"", "transparent");
    broken("no source", "\"source\":\"a & b <tone>.wav\"", "\"source\":\"\"", "source");
    QTest::newRow("not JSON") << QByteArray("algorithm=9") << QStringLiteral("it is not a JSON object");
    QTest::newRow("a list") << QByteArray("[1,2]") << QStringLiteral("it is not a JSON object");
}

void TestPictureExport::recipeJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const Result<Recipe> recipe = Recipe::fromJson(json);
    if (error.isEmpty()) {
        QVERIFY2(recipe, qPrintable(failureText(recipe)));
        compareRecipes(*recipe, sampleRecipe(QSize(640, 480)));
    } else {
        QVERIFY(!recipe);
        QCOMPARE(recipe.failure().reason, error);
    }
}

// A print-size picture is painted afresh at its size: one-pixel lines stay one pixel wide.
void TestPictureExport::posterSize()
{
    RenderList rl;
    rl.add(makeLine(-1, 0, 1, 0, QColor(255, 0, 0)));
    rl.add(makeCircle(0, 0, 0.5, true, QColor(0, 0, 255)));
    const QString path = QDir(freshFolder()).filePath(QStringLiteral("poster.png"));
    const PictureView view{QSize(7200, 4800), 1.0, QPointF(0, 0), QColor(Qt::white), false};
    QCOMPARE(exportPicture(rl, view, PictureFormat::Png, path, std::nullopt).status, ExportOutcome::Written);
    const QImage image(path);
    QCOMPARE(image.size(), QSize(7200, 4800));
    // The line lies on row 2400, one pixel high, across the square's width (pixels 1200 to 6000).
    QCOMPARE(PictureProbe::at(image, 1300, 2400), QColor(255, 0, 0));
    QCOMPARE(PictureProbe::at(image, 1300, 2399), QColor(Qt::white));
    QCOMPARE(PictureProbe::at(image, 1300, 2401), QColor(Qt::white));
    QCOMPARE(PictureProbe::at(image, 3600, 1800), QColor(0, 0, 255));
    QCOMPARE(PictureProbe::at(image, 3600, 1100), QColor(Qt::white));
}

// A refused, cancelled or failed export writes nothing and leaves the file that was there.
void TestPictureExport::refusedOrFailedKeepsOldFile_data()
{
    QTest::addColumn<PictureFormat>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("cancel");      // after the first batch
    QTest::addColumn<int>("records");      // points in the picture
    QTest::addColumn<int>("expected");     // ExportOutcome::Status
    QTest::addColumn<QString>("reason");

    constexpr int overOneBatch = 10000; // records

    const QString tooLarge = QStringLiteral("A PNG picture of 20000x20000 pixels is larger than the 100 megapixels a "
                                            "raster picture may have; SVG and PDF have no such limit.");
    QTest::newRow("PNG over the pixel limit") << PictureFormat::Png << QSize(20000, 20000) << false << false
                                              << overOneBatch << int(ExportOutcome::Failed) << tooLarge;
    QTest::newRow("side over the limit") << PictureFormat::Svg << QSize(65536, 10) << false << false << overOneBatch
                                         << int(ExportOutcome::Failed)
                                         << QStringLiteral("A picture's sides are 1 to 65535 pixels.");
    QTest::newRow("JPEG wider than JPEG allows")
        << PictureFormat::Jpeg << QSize(65501, 10) << false << false << overOneBatch << int(ExportOutcome::Failed)
        << QStringLiteral("A JPEG picture's sides are at most 65500 pixels; 65501x10 is larger.");
    QTest::newRow("transparent JPEG") << PictureFormat::Jpeg << QSize(100, 100) << true << false << overOneBatch
                                      << int(ExportOutcome::Failed)
                                      << QStringLiteral("JPEG pictures cannot have a transparent background.");
    QTest::newRow("PDF over the record limit")
        << PictureFormat::Pdf << QSize(300, 200) << false << false << maxPdfRecords + 1 << int(ExportOutcome::Failed)
        << QStringLiteral("A PDF picture of 1000001 shapes has more than the 1000000 shapes a PDF may hold; SVG has "
                          "no such limit.");
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Svg, PictureFormat::Pdf})
        QTest::newRow(qPrintable(QStringLiteral("cancelled %1").arg(QLatin1String(pictureFormatInfo(format).name))))
            << format << QSize(300, 200) << false << true << overOneBatch << int(ExportOutcome::Cancelled) << QString();
}

void TestPictureExport::refusedOrFailedKeepsOldFile()
{
    QFETCH(PictureFormat, format);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    QFETCH(bool, cancel);
    QFETCH(int, records);
    QFETCH(int, expected);
    QFETCH(QString, reason);

    BrushEasel easel;
    for (int i = 0; i < records; ++i)
        easel.rl.add(makePoint(double(i) / records, 0, QColor(0, 0, 0)));
    const QString path =
        QDir(freshFolder()).filePath(QStringLiteral("old.") + pictureFormatInfo(format).suffixes.constFirst());
    const QByteArray old("the picture that was there");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const ExportOutcome outcome =
        exportPicture(easel.rl, PictureView{size, 1.0, QPointF(0, 0), QColor(Qt::white), transparent}, format, path,
                      sampleRecipe(size), [&](int, int) { return !cancel; });
    QCOMPARE(int(outcome.status), expected);
    QCOMPARE(failureText(outcome.failure), reason);
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

// Progress comes after each batch, ends at the number of records, and never runs backwards.
void TestPictureExport::progressCountsEveryRecord()
{
    RenderList rl;
    for (int i = 0; i < 9000; ++i)
        rl.add(makePoint(0, 0, QColor(0, 0, 0)));
    std::vector<std::pair<int, int>> reports;
    const QString path = QDir(freshFolder()).filePath(QStringLiteral("p.bmp"));
    QCOMPARE(exportPicture(rl, PictureView{}, PictureFormat::Bmp, path, std::nullopt,
                           [&](int drawn, int total) {
                               reports.emplace_back(drawn, total);
                               return true;
                           })
                 .status,
             ExportOutcome::Written);
    QVERIFY(reports.size() >= 2);
    QCOMPARE(reports.back(), std::make_pair(9000, 9000));
    for (size_t i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first > reports[i - 1].first);
}

// Memory running out in the middle of an export fails it with a reason and leaves the old file,
// with no part-written file beside it.
void TestPictureExport::outOfMemoryKeepsOldFile_data()
{
    QTest::addColumn<PictureFormat>("format");
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Svg, PictureFormat::Pdf})
        QTest::newRow(pictureFormatInfo(format).name) << format;
}

void TestPictureExport::outOfMemoryKeepsOldFile()
{
    QFETCH(PictureFormat, format);
    RenderList rl;
    for (int i = 0; i < 10000; ++i) // more than one batch
        rl.add(makePoint(i / 10000.0, 0, QColor(0, 0, 0)));
    const QString path =
        QDir(freshFolder()).filePath(QStringLiteral("old.") + pictureFormatInfo(format).suffixes.constFirst());
    const QByteArray old("the picture that was there");
    QVERIFY(writeBytes(path, old));
    const ExportOutcome outcome = exportPicture(rl, PictureView{}, format, path, std::nullopt,
                                                [](int, int) -> bool { throw std::bad_alloc(); });
    QCOMPARE(int(outcome.status), int(ExportOutcome::Failed));
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->reason, QStringLiteral("There was not enough memory to export the picture."));
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
}

QTEST_MAIN(TestPictureExport)
#include "test_picture_export.moc"
