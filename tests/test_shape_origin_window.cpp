// Asking the window what drew a shape: the canvas's right-click menu, the "What Drew This?" box and
// its outline, and "Play From Here", through the real window and real sound devices.

#include "window/Sonoquill.h"
#include "painting/PicturePainter.h"
#include "sound/SoundDevices.h"
#include "support/WavFixtures.h"
#include "support/WindowParts.h"
#include "support/WindowRuns.h"
#include "window/PictureCanvas.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace WindowParts;

using namespace WavFixtures;
using namespace WindowRuns;
namespace snd = sonoquill_test::sound;

namespace {

constexpr int chunk = 16384;
constexpr int rate = 44100;
constexpr int chunks = 10 * rate / chunk; // of the bursts file

// The chunk in which a burst starting at `start` seconds lies.
int chunkAt(double start)
{
    return static_cast<int>(start * rate) / chunk;
}

// Seconds from "m:ss.mmm".
double clockSeconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts[0].toInt() * 60 + parts[1].toDouble();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The right-click menu the canvas opened last, or nullptr.
QMenu *openMenu(PictureCanvas *canvas)
{
    for (QMenu *menu : canvas->findChildren<QMenu *>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Dark pixels (the outline, on a white background) in a square of side 2r around `centre` of the
// canvas as the screen shows it.
int darkPixelsAround(PictureCanvas *canvas, QPoint centre, int r)
{
    const QPoint corner = canvas->mapTo(canvas->window(), centre - QPoint(r, r));
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(canvas->window()->winId(), corner.x(), corner.y(), 2 * r, 2 * r)
            .toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 64;
    return dark;
}

} // namespace

class ShapeOriginWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void burstTellsItsMoment_data();
    void burstTellsItsMoment();
    void noShapeUnderThePointer_data();
    void noShapeUnderThePointer();
    void deletedFileIsNotOffered();
    void recordingIsNotOffered();
    void leftDragStillPans();
    void playFromHerePlaysTheRestOfTheFile();
    void playFromHereOnlyWhileNoRunGoes();

private:
    // Renders `path` with Frequency Dots at 16384 frames a chunk and waits for the picture.
    void renderFile(const QString &path);
    // The canvas pixel at the centre of the dot Frequency Dots draws for chunk `index` of the bursts
    // file when its peak is `frequency`.
    QPoint dotPixel(int index, double frequency) const;
    // Right-clicks the canvas at `pos` and returns the menu that opens.
    QMenu *rightClick(QPoint pos);
    // Chooses `text` in the open menu and closes the menu.
    void choose(QMenu *menu, const QString &text);

    QTemporaryDir dir;
    QString bursts;
    std::unique_ptr<Sonoquill> window;
};

void ShapeOriginWindowTest::initTestCase()
{
    bursts = dir.filePath(QStringLiteral("bursts.wav"));
    QVERIFY(writeWav(bursts, burstsInSilence(10, {{1000, 3.0, 1.0}, {2500, 7.0, 1.0}})));
}

void ShapeOriginWindowTest::init()
{
    window = std::make_unique<Sonoquill>();
    window->resize(1000, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    algorithmCombo(*window)->setCurrentIndex(0); // Frequency Dots: one dot a chunk
    chunkSizeCombo(*window)->setCurrentIndex(chunkSizeCombo(*window)->findText(QString::number(chunk)));
}

void ShapeOriginWindowTest::cleanup()
{
    window->stopRun();
    QVERIFY(waitUntilIdle(*window));
    while (!closeMessageBox().isEmpty()) {
    }
    window.reset();
}

void ShapeOriginWindowTest::renderFile(const QString &path)
{
    window->loadFile(path);
    window->renderImage();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(recordCount(*window), chunks);
}

QPoint ShapeOriginWindowTest::dotPixel(int index, double frequency) const
{
    const PictureCanvas *canvas = window->canvas();
    const PicturePainter painter(canvas->width(), canvas->height(), canvas->zoomFactor, canvas->center);
    return painter.XYtoQPoint(2.0 * index / chunks - 1, frequency / 2000 - 0.5);
}

QMenu *ShapeOriginWindowTest::rightClick(QPoint pos)
{
    QTest::mousePress(window->canvas(), Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(window->canvas(), Qt::RightButton, Qt::NoModifier, pos);
    return openMenu(window->canvas());
}

void ShapeOriginWindowTest::choose(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            action->trigger();
    menu->close();
}

void ShapeOriginWindowTest::burstTellsItsMoment_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("start");
    QTest::newRow("1 kHz burst at 3 s") << 1000.0 << 3.0;
    QTest::newRow("2.5 kHz burst at 7 s") << 2500.0 << 7.0;
}

// On the dot of the chunk in which a burst starts, the box tells that chunk, a time range holding
// the burst's start and the burst's frequency within one bin; the chunk's dot is outlined while the
// box is open, and no longer once it is closed.
void ShapeOriginWindowTest::burstTellsItsMoment()
{
    QFETCH(double, frequency);
    QFETCH(double, start);
    renderFile(bursts);
    const int index = chunkAt(start);
    const QPoint dot = dotPixel(index, frequency);

    QMenu *menu = rightClick(dot);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList({"What Drew This?", "Play From Here"}));
    const int darkBefore = darkPixelsAround(window->canvas(), dot, 16);
    choose(menu, QStringLiteral("What Drew This?"));
    QTRY_VERIFY(darkPixelsAround(window->canvas(), dot, 16) > darkBefore);

    const QString seen = closeMessageBox();
    QVERIFY2(seen.startsWith(QStringLiteral("What Drew This?|Shape: filled circle, colour #ff0000\n")), qPrintable(seen));
    static const QRegularExpression chunkLine(QStringLiteral("Chunk: (\\d+), (\\d+:\\d\\d\\.\\d{3}) to (\\d+:\\d\\d\\.\\d{3})"));
    const QRegularExpressionMatch told = chunkLine.match(seen);
    QVERIFY2(told.hasMatch(), qPrintable(seen));
    QCOMPARE(told.captured(1).toInt(), index);
    QVERIFY(clockSeconds(told.captured(2)) <= start && start < clockSeconds(told.captured(3)));
    static const QRegularExpression peakLine(QStringLiteral("Peak frequency: ([\\d.]+) Hz\n"));
    const QRegularExpressionMatch peak = peakLine.match(seen);
    QVERIFY2(peak.hasMatch(), qPrintable(seen));
    QVERIFY2(std::abs(peak.captured(1).toDouble() - frequency) <= double(rate) / chunk, qPrintable(seen));
    QVERIFY(seen.contains(QStringLiteral("\nLevel: ")));
    QVERIFY(seen.endsWith(QStringLiteral("\nAlgorithm: Frequency Dots, chunk size 16384\nSource: bursts.wav")));
    QTRY_COMPARE(darkPixelsAround(window->canvas(), dot, 16), darkBefore);
}

void ShapeOriginWindowTest::noShapeUnderThePointer_data()
{
    QTest::addColumn<bool>("cleared");
    QTest::newRow("beside the dots") << false;
    QTest::newRow("on a dot, after Clear Image") << true;
}

void ShapeOriginWindowTest::noShapeUnderThePointer()
{
    QFETCH(bool, cleared);
    renderFile(bursts);
    QPoint pos = dotPixel(chunkAt(3.0), 1000) + QPoint(0, 40);
    if (cleared) {
        pos = dotPixel(chunkAt(3.0), 1000);
        button(*window, "Clear Image")->click();
    }
    QMenu *menu = rightClick(pos);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList({"What Drew This?"}));
    choose(menu, QStringLiteral("What Drew This?"));
    QCOMPARE(closeMessageBox(), QStringLiteral("What Drew This?|There is no shape under the pointer."));
}

// A run's file deleted since: the box still tells where the shape came from, but nothing is offered
// for playing.
void ShapeOriginWindowTest::deletedFileIsNotOffered()
{
    const QString copy = dir.filePath(QStringLiteral("soon-gone.wav"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(bursts, copy));
    renderFile(copy);
    QVERIFY(QFile::remove(copy));
    QMenu *menu = rightClick(dotPixel(chunkAt(7.0), 2500));
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList({"What Drew This?"}));
    choose(menu, QStringLiteral("What Drew This?"));
    QVERIFY(closeMessageBox().endsWith(QStringLiteral("\nSource: soon-gone.wav")));
}

// A recording's shapes tell their chunk and "Recording", and offer no playing.
void ShapeOriginWindowTest::recordingIsNotOffered()
{
    if (!snd::usePulse())
        QSKIP("needs the PulseAudio daemon of tests/sound/with-sound.sh");
    window->record();
    QVERIFY(waitForRecords(*window, 2));
    window->stopRecording();
    QVERIFY(waitUntilIdle(*window));

    const RenderList::View records = window->session().picture().view();
    const ShapeRecord &last = *records.get(records.length() - 1);
    const PicturePainter painter(window->canvas()->width(), window->canvas()->height());
    QMenu *menu = rightClick(painter.XYtoQPoint(last.geometry[0], last.geometry[1]));
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList({"What Drew This?"}));
    choose(menu, QStringLiteral("What Drew This?"));
    const QString seen = closeMessageBox();
    QVERIFY2(seen.contains(QStringLiteral("\nChunk: %1, ").arg(window->session().picture().stampOf(last).chunk)), qPrintable(seen));
    QVERIFY2(seen.endsWith(QStringLiteral("chunk size 16384\nSource: Recording")), qPrintable(seen));
}

// A left drag pans as before; a right press and release in the middle of it opens no menu and
// leaves the view as the drag left it.
void ShapeOriginWindowTest::leftDragStillPans()
{
    renderFile(bursts);
    PictureCanvas *canvas = window->canvas();
    const double unitsPerPixel = (canvas->screen[1] - canvas->screen[0]) / canvas->width();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPoint(340, 290), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QCOMPARE(canvas->center, QPointF(40 * unitsPerPixel, -10 * unitsPerPixel));

    QMouseEvent rightDown(QEvent::MouseButtonPress, QPoint(340, 290), Qt::RightButton,
                          Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &rightDown);
    QMouseEvent rightUp(QEvent::MouseButtonRelease, QPoint(340, 290), Qt::RightButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(canvas, &rightUp);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(340, 290));
    QVERIFY(!openMenu(canvas));
    QCOMPARE(canvas->center, QPointF(40 * unitsPerPixel, -10 * unitsPerPixel));
    QCOMPARE(canvas->zoomFactor, 1.0);

    // A right press that moves before its release is no click either.
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
    QMouseEvent drift(QEvent::MouseMove, QPoint(330, 300), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drift);
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, QPoint(330, 300));
    QVERIFY(!openMenu(canvas));
}

// "Play From Here" puts on the output exactly the file's frames from the chunk's first frame to the
// end of the file, and draws nothing.
void ShapeOriginWindowTest::playFromHerePlaysTheRestOfTheFile()
{
    QTemporaryDir pcmDir;
    const snd::FilePcm pcm = snd::useFilePcm(pcmDir.path());
    QVERIFY(pcm.ok);
    renderFile(bursts);
    QVERIFY(readAll(pcm.outPath).isEmpty());

    const int index = chunkAt(3.0);
    QMenu *menu = rightClick(dotPixel(index, 1000));
    QVERIFY(menu);
    choose(menu, QStringLiteral("Play From Here"));
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(closeMessageBox(), QString());
    QCOMPARE(recordCount(*window), chunks);

    const QByteArray expected = encodeFrames(burstsInSilence(10, {{1000, 3.0, 1.0}, {2500, 7.0, 1.0}}))
                                    .mid(index * chunk * 2);
    const QByteArray played = readAll(pcm.outPath);
    QCOMPARE(played.size(), expected.size());
    QVERIFY(played == expected);
}

// While a playback runs (paced by the sound server), a right click offers no second one, and Stop
// Render ends it.
void ShapeOriginWindowTest::playFromHereOnlyWhileNoRunGoes()
{
    if (!snd::usePulse())
        QSKIP("needs the PulseAudio daemon of tests/sound/with-sound.sh");
    renderFile(bursts);
    const QPoint dot = dotPixel(chunkAt(3.0), 1000);
    QMenu *menu = rightClick(dot);
    QVERIFY(menu);
    choose(menu, QStringLiteral("Play From Here"));
    QVERIFY(window->session().runs().running());

    menu = rightClick(dot);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList({"What Drew This?"}));
    menu->close();
    action(*window, "&Stop Render")->trigger();
    QVERIFY(waitUntilIdle(*window, 5000));
    QCOMPARE(recordCount(*window), chunks);
}

QTEST_MAIN(ShapeOriginWindowTest)
#include "test_shape_origin_window.moc"
