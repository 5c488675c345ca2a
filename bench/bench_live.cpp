// Paints live, as on stage: records the sound playing on an output of the sound server (a known
// piece played into a null output of its own) with Illuminate Snake at chunk size 1024, the canvas
// full screen at 1920x1080, for `seconds`. It reports how long each shape takes from its block's
// arrival to the end of the paint pass that puts it on screen, and how long the canvas's paint
// passes take, side by side with a bare baseline it runs itself on the same records afterwards:
// each pass's new records painted by PicturePainter onto a 1920x1080 image, and that image copied
// whole, as the canvas copies its image to the screen.
//
// A block's arrival is taken as the moment its records appear in the render list: a sampling
// thread looks every 0.2 ms, and the analysis and spooling between the read and the append take
// well under a millisecond. Run it on an X server with a 1920x1080 screen and the test scripts'
// sound server:
//   bash tests/sound/with-sound.sh xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_live [seconds]
// (300 by default; 60 for a quick run).

#include "window/InputChoice.h"
#include "painting/PicturePainter.h"
#include "sound/WavWriter.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"
#include "support/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace WindowParts;

namespace {

constexpr double latencyGoalMs = 50;
constexpr double paintGoalMs = 8;

// A stereo 16-bit piece at 44100 Hz: a rising and falling scale, a step every quarter second,
// the right channel a fifth above, swelling and fading every few seconds.
QByteArray scalePiece(double seconds)
{
    const int frames = static_cast<int>(seconds * 44100);
    QByteArray samples(frames * 4, '\0');
    auto *out = reinterpret_cast<qint16 *>(samples.data());
    double left = 0, right = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        const int step = static_cast<int>(t * 4) % 24;
        const double note = 220 * std::pow(2.0, (step < 12 ? step : 24 - step) / 12.0);
        left += 2 * M_PI * note / 44100;
        right += 2 * M_PI * note * 1.5 / 44100;
        const double loudness = 3000 + 10000 * (0.5 + 0.5 * std::sin(t * 1.3));
        out[2 * i] = static_cast<qint16>(loudness * std::sin(left));
        out[2 * i + 1] = static_cast<qint16>(loudness * std::sin(right));
    }
    return samples;
}

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p / 100 * values.size()))];
}

struct PaintPass {
    double endMs; // on the run's clock
    double ms;    // the pass itself
    int drawnBefore;
    int drawnAfter;
};

// Times the canvas's paint passes and notes which records each one put on screen.
class PassTimer : public QObject {
public:
    PassTimer(PictureCanvas &viewer, const QElapsedTimer &runClock) : canvas(viewer), clock(runClock)
    {
        canvas.installEventFilter(this);
    }
    std::vector<PaintPass> passes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &canvas || event->type() != QEvent::Paint)
            return false;
        const int before = canvas.drawnRecords();
        const qint64 start = clock.nsecsElapsed();
        // The pass itself runs here, so its end is the moment it is timed.
        static_cast<QObject &>(canvas).event(event);
        const qint64 end = clock.nsecsElapsed();
        passes.push_back({end / 1e6, (end - start) / 1e6, before, canvas.drawnRecords()});
        return true;
    }

private:
    PictureCanvas &canvas;
    const QElapsedTimer &clock;
};

void row(const char *what, double program, double baseline, double goal, const char *unit = "ms")
{
    std::printf("%-44s %9.2f %s   bare %7.2f %s   ratio %6.2f   goal < %.0f %s: %s\n", what, program, unit, baseline,
                unit, baseline > 0 ? program / baseline : 0.0, goal, unit, program < goal ? "met" : "missed");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 300;

    QTemporaryDir dir;
    const QString piece = dir.filePath(QStringLiteral("piece.wav"));
    if (!writeWav16(piece, 2, 44100, scalePiece(seconds + 10))) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(piece));
        return 1;
    }
    // A null output of its own with the piece playing on it.
    const QString sink = QStringLiteral("sonoquill_live_%1").arg(QCoreApplication::applicationPid());
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=") + sink, QStringLiteral("rate=44100"),
                                  QStringLiteral("sink_properties=device.description=Live_Bench")});
    if (module.isEmpty()) {
        std::fprintf(stderr, "no sound server: run under tests/sound/with-sound.sh\n");
        return 1;
    }
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, piece});

    Sonoquill window;
    window.resize(1280, 800);
    algorithmCombo(window)->setCurrentIndex(7); // Illuminate Snake
    chunkSizeCombo(window)->setCurrentIndex(chunkSizeCombo(window)->findText(QStringLiteral("1024")));
    emit inputChoiceOf(window)->menu()->aboutToShow();
    for (QAction *item : inputChoiceOf(window)->menu()->actions())
        if (item->text() == QLatin1String("Sound Playing on Live_Bench"))
            item->trigger();
    if (inputChoiceOf(window)->chosenSource() != (sink + QStringLiteral(".monitor")).toUtf8()) {
        std::fprintf(stderr, "the output is not among the inputs\n");
        return 1;
    }
    action(window, "&Full Screen")->trigger();
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    PictureCanvas &canvas = *window.canvas();
    std::printf("canvas %dx%d, full screen %s\n", canvas.width(), canvas.height(),
                canvas.window()->isFullScreen() ? "yes" : "no");

    QElapsedTimer clock;
    clock.start();
    PassTimer passTimer(canvas, clock);
    // The sampling thread: when each record appeared in the list.
    std::atomic<bool> sampling{true};
    std::vector<double> appearedMs;
    std::thread sampler([&] {
        while (sampling) {
            const int count = window.session().picture().view().length();
            const double now = clock.nsecsElapsed() / 1e6;
            while (static_cast<int>(appearedMs.size()) < count)
                appearedMs.push_back(now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    window.record();
    QEventLoop recording;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &recording, &QEventLoop::quit);
    recording.exec();
    window.stopRecording();
    QEventLoop ending;
    QObject::connect(&window.session().runs(), &RunControl::workerFinished, &ending, &QEventLoop::quit);
    if (window.session().runs().retiredCount() > 0)
        ending.exec();
    sampling = false;
    sampler.join();
    canvas.removeEventFilter(&passTimer);
    player.kill();
    player.waitForFinished();
    action(window, "&Full Screen")->trigger();
    pactl({QStringLiteral("unload-module"), module});

    // Each shape: from its appearance to the end of the first pass that drew it.
    std::vector<double> latencies;
    size_t pass = 0;
    const std::vector<PaintPass> &passes = passTimer.passes;
    for (size_t record = 0; record < appearedMs.size(); ++record) {
        while (pass < passes.size() && passes[pass].drawnAfter <= static_cast<int>(record))
            ++pass;
        if (pass == passes.size())
            break;
        latencies.push_back(passes[pass].endMs - appearedMs[record]);
    }
    std::vector<double> passMs;
    for (const PaintPass &p : passes)
        passMs.push_back(p.ms);

    // The bare baseline: each pass's new records onto an image, and the whole image copied, in
    // the format the canvas paints in. Three rounds over the same passes, each pass's quickest
    // kept, so that a busy machine's preemptions of this tight loop do not count as its cost.
    const RenderList::View records = window.session().picture().view();
    const QSize size = canvas.size();
    const QImage::Format format = canvas.picture().format();
    PicturePainter painter(size.width(), size.height(), canvas.zoomFactor, canvas.center);
    std::vector<double> bareMs(passes.size(), 1e9);
    for (int round = 0; round < 3; ++round) {
        QImage image(size, format);
        QImage screen(size, format);
        screen.fill(Qt::black);
        {
            QPainter qp(&image);
            painter.paintBackground(qp, canvas.backgroundColor);
        }
        QElapsedTimer bare;
        for (size_t i = 0; i < passes.size(); ++i) {
            bare.start();
            {
                QPainter qp(&image);
                painter.paintRecords(qp, records, passes[i].drawnBefore,
                                     std::min(passes[i].drawnAfter, records.length()));
                painter.paintBorder(qp);
            }
            QPainter copy(&screen);
            copy.setCompositionMode(QPainter::CompositionMode_Source);
            copy.drawImage(0, 0, image);
            bareMs[i] = std::min(bareMs[i], bare.nsecsElapsed() / 1e6);
        }
    }

    const double blockMs = 1024 / 44.1;
    std::printf("%.0f s recorded: %zu records, %zu paint passes, %lld bytes spooled\n", seconds, appearedMs.size(),
                passes.size(), static_cast<long long>(window.session().recording() ? window.session().recording()->size() : -1));
    row("shape arrival to on screen, median", percentile(latencies, 50), blockMs, latencyGoalMs);
    row("shape arrival to on screen, p99", percentile(latencies, 99), blockMs, latencyGoalMs);
    row("shape arrival to on screen, longest", percentile(latencies, 100), blockMs, latencyGoalMs);
    std::printf("  (bare: one block's duration, %.1f ms)\n", blockMs);
    const auto late =
        std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms >= latencyGoalMs; });
    std::printf("shapes on screen %.0f ms or more after arrival: %ld of %zu (%.3f %%)\n", latencyGoalMs,
                static_cast<long>(late), latencies.size(), latencies.empty() ? 0.0 : 100.0 * late / latencies.size());
    row("paint pass, median", percentile(passMs, 50), percentile(bareMs, 50), paintGoalMs);
    row("paint pass, p99", percentile(passMs, 99), percentile(bareMs, 99), paintGoalMs);
    row("paint pass, longest", percentile(passMs, 100), percentile(bareMs, 100), paintGoalMs);
    const auto over = std::count_if(passMs.begin(), passMs.end(), [](double ms) { return ms >= paintGoalMs; });
    std::printf("paint passes of %.0f ms or more: %ld of %zu (%.2f %%)\n", paintGoalMs, static_cast<long>(over),
                passMs.size(), passMs.empty() ? 0.0 : 100.0 * over / passMs.size());
    return 0;
}
