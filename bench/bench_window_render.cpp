// The longest GUI-thread stall at Render of a long file in the real window: a timer ticking every
// millisecond on the GUI thread records the longest gap between ticks from just before Render is
// triggered until the run's worker has ended (the analysis, the SHA-256 and the drawing of every
// chunk), and the time Render's own call takes. Before it, in the same run and on the same warm
// file, the GUI-thread work of the earlier Render is timed for comparison: the file check as it was
// (the header, then the data read in blocks of 1 MiB) followed by Qt's SHA-256 of the whole file
// (QCryptographicHash). The window is shown and settled before the ticks count.
//
// Usage: bench_window_render [minutes]     (default 60; the file is stereo 16-bit at 44100 Hz)

#include "BenchSupport.h"
#include "base/RegularFile.h"
#include "sound/WavFrameReader.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (!(minutes > 0 && minutes <= 180)) {
        std::fprintf(stderr, "minutes: from above 0 to 180\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    if (!dir.isValid() || !BenchMusic::writeMusic(path, minutes)) {
        std::fprintf(stderr, "could not write the test file\n");
        return 1;
    }
    std::printf("Render of %.0f minutes of stereo 16-bit audio (%.0f MB) in the window\n", minutes,
                static_cast<double>(QFile(path).size()) / 1e6);

    // The earlier Render's GUI-thread work, on the file the page cache now holds.
    QElapsedTimer clock;
    clock.start();
    WavFrameReader frames;
    const bool readable = frames.open(path);
    while (readable && !frames.readFrames((1 << 20) / frames.blockAlign()).isEmpty()) {
    }
    const double checkMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    QFile file;
    QCryptographicHash qtHash(QCryptographicHash::Sha256);
    if (!readable || !openRegularFile(file, path) || !qtHash.addData(&file)) {
        std::fprintf(stderr, "the file could not be read\n");
        return 1;
    }
    const double qtHashMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    Sonoquill window;
    window.resize(1200, 800);
    window.show();
    window.loadedFilename = path;

    qint64 longestGapNs = 0;
    qint64 lastTick = 0;
    double renderCallMs = 0;
    QElapsedTimer run;
    QTimer ticker;
    ticker.setInterval(1);
    qint64 renderAt = -1; // ns, when Render was triggered
    qint64 longestAt = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = run.nsecsElapsed();
        if (renderAt >= 0 && now - lastTick > longestGapNs) {
            longestGapNs = now - lastTick;
            longestAt = std::max<qint64>(0, lastTick - renderAt); // 0: the gap around Render's call
        }
        lastTick = now;
    });
    QEventLoop loop;
    QObject::connect(&window.session().runs(), &RunControl::workerFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(1000, [&] {
        renderAt = run.nsecsElapsed();
        QElapsedTimer call;
        call.start();
        window.render_act->trigger();
        renderCallMs = static_cast<double>(call.nsecsElapsed()) / 1e6;
    });
    run.start();
    ticker.start();
    loop.exec();
    const double runSeconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
    if (!window.session().inputHash().valid() || window.session().inputHash().get() != qtHash.result().toHex()) {
        std::fprintf(stderr, "the run's hash differs from Qt's\n");
        return 1;
    }

    std::printf("earlier Render on the GUI thread: file check %.1f ms + Qt's SHA-256 %.1f ms = %.1f ms\n", checkMs,
                qtHashMs, checkMs + qtHashMs);
    std::printf("this build: Render's call %.1f ms; longest GUI-thread stall over the whole run (%.1f s) %.1f ms, "
                "%.0f ms after Render (goal under 100 ms)\n",
                renderCallMs, runSeconds - 1, static_cast<double>(longestGapNs) / 1e6,
                static_cast<double>(longestAt) / 1e6);
    return 0;
}
