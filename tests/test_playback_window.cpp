// Render, Render and Play and Stop Render through the real window, with playback paced in real
// time by a PulseAudio null sink.

#include "window/RunTimeDisplay.h"
#include "sound/SoundDevices.h"
#include "support/WavFixtures.h"
#include "support/WindowRuns.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace WavFixtures;
using namespace WindowRuns;

namespace {
// A 440 Hz stereo tone of the given length at 44100 Hz.
QString writeTone(const QTemporaryDir &dir, const QString &name, double seconds)
{
    WavFixture fixture;
    fixture.channels = 2;
    fixture.frames = generateFrames(static_cast<qint64>(seconds * 44100), 2, [](qint64 frame, int channel) {
        return static_cast<qint64>(8000 * std::sin(2 * M_PI * 440 * frame / 44100.0 + channel));
    });
    const QString path = dir.filePath(name);
    return writeWav(path, fixture) ? path : QString();
}

// Selects the chunk size by its text in the current list.
void selectChunkSize(Sonoquill &window, int size)
{
    window.chunkSize->setCurrentIndex(window.chunkSize->findText(QString::number(size)));
}
} // namespace

class PlaybackWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playbackIsPacedBySound();
    void renderDrawsEveryChunkAndShowsIt();
    void stopDuringPlaybackDrawsNothingMore();
    void stopDuringAnalysisDrawsAndPlaysNothing();
    void startDuringRunDoesNothing();
    void restartAfterStopCannotReviveOldWorker();
    void stopWithoutWorkerResetsTitleAndIcon();
    void closingMidRunEndsPromptly();
    void timeDisplayFollowsThePlay();

private:
    QTemporaryDir dir;
    QString shortTone;
    std::unique_ptr<Sonoquill> window;
};

void PlaybackWindowTest::initTestCase()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("needs the PulseAudio daemon of tests/sound/with-sound.sh");
    shortTone = writeTone(dir, QStringLiteral("two-seconds.wav"), 2.0);
    QVERIFY(!shortTone.isEmpty());
}

void PlaybackWindowTest::init()
{
    window = std::make_unique<Sonoquill>();
    window->loadedFilename = shortTone;
    window->updateProgramWindowTitle();
    selectChunkSize(*window, 1024);
}

void PlaybackWindowTest::cleanup()
{
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(closeMessageBox(), QString());
    window.reset();
}

// The blocking writes pace the drawing to the sound: a 2-second file takes about 2 seconds with
// playback and far less without.
void PlaybackWindowTest::playbackIsPacedBySound()
{
    QElapsedTimer clock;
    clock.start();
    window->PlaySoundData();
    QVERIFY(waitUntilIdle(*window));
    const qint64 played = clock.elapsed();

    clock.restart();
    window->renderImage();
    QVERIFY(waitUntilIdle(*window));
    const qint64 silent = clock.elapsed();

    QVERIFY2(played >= 1800, qPrintable(QStringLiteral("played in %1 ms").arg(played)));
    QVERIFY2(silent < played / 2, qPrintable(QStringLiteral("silent %1 ms, played %2 ms").arg(silent).arg(played)));
    QCOMPARE(recordCount(*window), 2 * 86);
}

void PlaybackWindowTest::renderDrawsEveryChunkAndShowsIt()
{
    window->resize(1000, 800);
    window->renderImage();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(recordCount(*window), 86); // floor(88200 / 1024) chunks, one dot each
    QCOMPARE(window->session().frequencies()->size(), size_t(86));
    QCOMPARE(window->session().levels()->size(), size_t(86));

    // The dots of a steady 440 Hz tone sit on one row: y = 440 / 2000 - 0.5 in world units.
    const QImage picture = window->canvas->grab().toImage();
    int red = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            red += picture.pixelColor(x, y) == QColor(255, 0, 0);
    QVERIFY(red > 86);
}

void PlaybackWindowTest::stopDuringPlaybackDrawsNothingMore()
{
    window->PlaySoundData();
    QVERIFY(waitForRecords(*window, 5));
    window->StopSoundData();
    const int atStop = recordCount(*window);
    QVERIFY(!window->session().runs().current());
    QVERIFY(waitUntilIdle(*window));
    // At most the chunk being drawn when the flag was set completes.
    QVERIFY(recordCount(*window) <= atStop + 1);
    QVERIFY(recordCount(*window) < 86);
}

void PlaybackWindowTest::stopDuringAnalysisDrawsAndPlaysNothing()
{
    const QString longTone = writeTone(dir, QStringLiteral("long.wav"), 120.0);
    window->loadedFilename = longTone;
    window->PlaySoundData();
    window->StopSoundData();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(recordCount(*window), 0);
}

// Render and Play pressed during a silent render, and Render during playback: nothing happens.
void PlaybackWindowTest::startDuringRunDoesNothing()
{
    window->PlaySoundData();
    QVERIFY(waitForRecords(*window, 2));
    const auto running = window->session().runs().current();
    window->renderImage();
    window->PlaySoundData();
    window->RecordSoundData();
    QCOMPARE(window->session().runs().current(), running);
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - ") + shortTone);
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(recordCount(*window), 86);
}

// A start right after a stop: the old worker draws at most the chunk it was on, the new one draws
// its whole run, and the old one's end leaves the new one's handle alone.
void PlaybackWindowTest::restartAfterStopCannotReviveOldWorker()
{
    window->PlaySoundData();
    QVERIFY(waitForRecords(*window, 3));
    window->StopSoundData();
    const int atStop = recordCount(*window);
    window->renderImage();
    const auto second = window->session().runs().current();
    QVERIFY(second);
    QVERIFY(waitUntilIdle(*window));
    const int total = recordCount(*window);
    QVERIFY2(total >= atStop + 86 && total <= atStop + 87, qPrintable(QString::number(total)));
    QVERIFY(!window->session().runs().current());
}

void PlaybackWindowTest::stopWithoutWorkerResetsTitleAndIcon()
{
    window->titleoverridetext = QStringLiteral("Recording");
    window->updateProgramWindowTitle();
    window->timer->start();
    window->StopSoundData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - ") + shortTone);
    QVERIFY(!window->timer->isActive());
    QCOMPARE(window->record_act->icon().pixmap(48).toImage(),
             QIcon(window->resource_path(QStringLiteral("icons/48x48/Record.png"))).pixmap(48).toImage());
    QCOMPARE(recordCount(*window), 0);
}

// Closing the window during playback of long chunks aborts the stream instead of waiting out the
// block, and the worker never touches the destroyed window.
void PlaybackWindowTest::closingMidRunEndsPromptly()
{
    selectChunkSize(*window, 131072);
    window->loadedFilename = writeTone(dir, QStringLiteral("ten-seconds.wav"), 10.0);
    window->PlaySoundData();
    QVERIFY(waitForRecords(*window, 1));
    QElapsedTimer clock;
    clock.start();
    window.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    window = std::make_unique<Sonoquill>();
}

// Render and Play shows "position / length" as the sound plays, then nothing; the canvas keeps
// its place and size throughout.
void PlaybackWindowTest::timeDisplayFollowsThePlay()
{
    window->resize(1000, 800);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect canvasBefore = window->canvas->geometry();
    QCOMPARE(window->timeDisplay->text(), QString());

    window->PlaySoundData();
    QStringList shown;
    while (window->session().runs().running()) {
        const QString text = window->timeDisplay->text();
        if (shown.isEmpty() || shown.last() != text)
            shown << text;
        QCOMPARE(window->canvas->geometry(), canvasBefore);
        QTest::qWait(20);
    }
    QVERIFY(waitUntilIdle(*window));
    // Seconds in order; the display may start empty while the file is analysed.
    shown.removeAll(QString());
    QVERIFY2(shown.size() >= 2 && shown.first() == "0:00 / 0:02" && shown.contains("0:01 / 0:02"),
             qPrintable(shown.join(", ")));
    for (const QString &text : shown)
        QVERIFY2(text == "0:00 / 0:02" || text == "0:01 / 0:02", qPrintable(text));
    QCOMPARE(window->timeDisplay->text(), QString());
    QCOMPARE(window->canvas->geometry(), canvasBefore);

    // Stopped, it is empty again at once the run has ended.
    window->PlaySoundData();
    QTRY_COMPARE(window->timeDisplay->text(), QStringLiteral("0:00 / 0:02"));
    window->StopSoundData();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(window->timeDisplay->text(), QString());
}

QTEST_MAIN(PlaybackWindowTest)
#include "test_playback_window.moc"
