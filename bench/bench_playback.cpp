// Runs Render and Play on a long file with playback on the default output device at a chunk size
// (1024 by default) in the window, shown at 1920x1080, and reports how often the output ran dry and
// the longest time the worker waited for the picture's lock. Once the canvas holds `probe records`
// records it times, in a few rounds, how fast the window answers a user: a wheel notch posted over
// the canvas to the end of the canvas's first paint of the new view, and the Image menu's popup to
// the end of its first paint. At `seconds` it triggers Stop Render and times it to the worker's end.
// Renders without playback can put `fill records` on the canvas first, so that a short run reaches
// the probes' picture size. Run it under tests/sound/with-sound.sh so that the output is a
// real-time paced sound server:
//   QT_QPA_PLATFORM=offscreen bash tests/sound/with-sound.sh build/bench/bench_playback
//       [seconds] [algorithm] [chunk] [probe records] [fill records]      (60 10 1024 200000 0)

#include "window/Sonoquill.h"
#include "runs/FileRun.h"
#include "sound/WavWriter.h"
#include "window/PictureCanvas.h"
#include "support/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace WindowParts;

namespace {
// A stereo 16-bit file at 44100 Hz whose pitch wanders, so the algorithms draw varied shapes.
bool writeMusic(const QString &path, double seconds)
{
    const int frames = static_cast<int>(seconds * 44100);
    QByteArray samples(frames * 4, '\0');
    auto *out = reinterpret_cast<qint16 *>(samples.data());
    double phaseL = 0, phaseR = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        phaseL += 2 * M_PI * (300 + 200 * std::sin(t * 0.7)) / 44100;
        phaseR += 2 * M_PI * (600 + 400 * std::sin(t * 0.3)) / 44100;
        // Louder and softer passages, so level-driven sizes change too.
        const double loudness = 4000 + 12000 * (0.5 + 0.5 * std::sin(t * 0.5));
        out[2 * i] = static_cast<qint16>(loudness * std::sin(phaseL));
        out[2 * i + 1] = static_cast<qint16>(loudness * std::sin(phaseR));
    }
    return writeWav16(path, 2, 44100, samples);
}
// Watches a widget for the first paint event after it is armed whose moment `ready` accepts, paints
// it, and reports the time from arming to the end of that paint.
class FirstPaintTimer : public QObject {
public:
    explicit FirstPaintTimer(std::function<void(double ms)> done) : done(std::move(done)) {}

    void arm(std::function<bool()> isReady)
    {
        ready = std::move(isReady);
        armed = true;
        since.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!armed || event->type() != QEvent::Paint || !ready())
            return false;
        armed = false;
        // The paint itself belongs to the response, so it runs here before the clock is read.
        static_cast<QObject *>(watched)->event(event);
        done(since.nsecsElapsed() / 1e6);
        return true;
    }

private:
    std::function<void(double)> done;
    std::function<bool()> ready;
    bool armed = false;
    QElapsedTimer since;
};

QMenu *menuNamed(QMainWindow &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// The longest and the median of some response times against their goal.
void report(const char *what, std::vector<double> ms, double goalMs)
{
    if (ms.empty()) {
        std::printf("%s: not measured\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: longest %.1f ms, median %.1f ms of %zu (goal < %.0f ms, %s)\n", what, ms.back(),
                ms[ms.size() / 2], ms.size(), goalMs, ms.back() < goalMs ? "met" : "missed");
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const int algorithm = argc > 2 ? std::atoi(argv[2]) : 10;
    const QString chunk = QString::fromLatin1(argc > 3 ? argv[3] : "1024");
    const int probeRecords = argc > 4 ? std::atoi(argv[4]) : 200000;
    const int fillRecords = argc > 5 ? std::atoi(argv[5]) : 0;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("music.wav"));
    // A little longer than the run, so that the run ends by Stop Render, whose response is timed.
    if (!writeMusic(path, seconds + 5)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }

    Sonoquill window;
    window.resize(1920, 1080);
    algorithmCombo(window)->setCurrentIndex(algorithm - 1);
    chunkSizeCombo(window)->setCurrentIndex(chunkSizeCombo(window)->findText(chunk));
    window.loadFile(path);
    // The window is shown, so the canvas paints on screen as it would for a user; the timer adds
    // the frames of a 60 Hz screen to the worker's own repaint requests.
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { window.canvas()->repaint(); });
    repaint.start(16);

    // Renders without playback put records on the canvas beforehand, so that a short run reaches
    // the probes' picture size soon.
    while (window.session().picture().view().length() < fillRecords) {
        QEventLoop rendered;
        QObject::connect(&window.session().runs(), &RunControl::workerFinished, &rendered, &QEventLoop::quit);
        window.renderImage();
        rendered.exec();
    }
    const int recordsBefore = window.session().picture().view().length();

    QElapsedTimer clock;
    clock.start();
    window.renderAndPlay();
    const auto run = std::dynamic_pointer_cast<FileRun>(window.session().runs().current());
    if (!run) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }
    // The stream's start may underflow once while it fills; what follows is the steady state. The
    // first chunk drawn marks the start, which comes after the file's analysis.
    int underflowsAtOneSecond = 0;
    bool streamStarted = false;
    QObject::connect(&window.session().runs(), &RunControl::repaintRequested, &app, [&] {
        if (!streamStarted)
            QTimer::singleShot(1000, [&] { underflowsAtOneSecond = run->underflows(); });
        streamStarted = true;
    });

    // The probes, once the picture is big enough: a wheel notch over the canvas, then the Image
    // menu, each timed to the end of its first paint that shows the response.
    constexpr int rounds = 5;
    std::vector<double> wheelMs, menuMs;
    double stopMs = -1;
    int recordsAtProbe = 0;
    QMenu *imageMenu = menuNamed(window, QStringLiteral("&Image"));
    std::function<void()> probeRound;
    FirstPaintTimer menuPaint([&](double ms) {
        menuMs.push_back(ms);
        QTimer::singleShot(200, imageMenu, &QMenu::hide);
        if (menuMs.size() < rounds)
            QTimer::singleShot(700, probeRound);
    });
    imageMenu->installEventFilter(&menuPaint);
    FirstPaintTimer canvasPaint([&](double ms) {
        wheelMs.push_back(ms);
        QTimer::singleShot(300, [&] {
            menuPaint.arm([] { return true; });
            imageMenu->popup(window.canvas()->mapToGlobal(QPoint(100, 100)));
        });
    });
    window.canvas()->installEventFilter(&canvasPaint);
    probeRound = [&] {
        const double zoomBefore = window.canvas()->zoomFactor;
        const QPointF middle(window.canvas()->width() / 2.0, window.canvas()->height() / 2.0);
        // Notches in and out by turns, so the zoom stays near 1 and never sticks at its bound.
        const QPoint notch(0, wheelMs.size() % 2 == 0 ? 120 : -120);
        canvasPaint.arm([&, zoomBefore] { return window.canvas()->zoomFactor != zoomBefore; });
        // Posted, as the window system would deliver it: it waits its turn in the event queue.
        QApplication::postEvent(window.canvas(),
                                new QWheelEvent(middle, QPointF(window.canvas()->mapToGlobal(middle.toPoint())), QPoint(),
                                                notch, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    };
    QTimer probeWatch;
    QObject::connect(&probeWatch, &QTimer::timeout, [&] {
        recordsAtProbe = window.session().picture().view().length();
        if (recordsAtProbe < probeRecords)
            return;
        probeWatch.stop();
        probeRound();
    });
    probeWatch.start(50);

    QElapsedTimer sinceStop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
        sinceStop.start();
        action(window, "&Stop Render")->trigger();
    });
    QObject::connect(&window.session().runs(), &RunControl::workerFinished, &app, [&] {
        if (sinceStop.isValid())
            stopMs = sinceStop.nsecsElapsed() / 1e6;
        QApplication::quit();
    });
    app.exec();

    const int records = window.session().picture().view().length();
    std::printf("file: %.0f s stereo 16-bit 44100 Hz, chunk %d, algorithm %d, window %dx%d\n", seconds + 5,
                window.selectedChunkSize(), algorithm, window.width(), window.height());
    std::printf("Render and Play ran %.2f s and ended by Stop Render; %d records before it, %d at its end\n",
                clock.elapsed() / 1000.0, recordsBefore, records);
    std::printf("output underflows reported by PortAudio: %d, of which after the stream's first second: %d\n",
                run->underflows(), run->underflows() - underflowsAtOneSecond);
    std::printf("longest wait of the worker for the picture's lock: %.2f ms\n",
                window.session().picture().longestAppendWait().count() / 1e6);
    std::printf("probes from %d records on the canvas, %d rounds:\n", recordsAtProbe, rounds);
    report("  wheel notch over the canvas to its first paint of the new view", wheelMs, 150);
    report("  Image menu popup to its first paint", menuMs, 150);
    report("  Stop Render to the worker's end", stopMs < 0 ? std::vector<double>() : std::vector<double>{stopMs}, 300);
    return 0;
}
