// Renders a long file with playback on the default output device at a chunk size (1024 by default) while the
// window paints the growing picture, and reports how often the output ran dry and the longest time
// the worker waited for the picture's lock. Run it under tests/sound/with-sound.sh so that the
// output is a real-time paced sound server:
//   QT_QPA_PLATFORM=offscreen bash tests/sound/with-sound.sh build/bench/bench_playback [seconds] [algorithm] [chunk]

#include "app/Sonoquill.h"
#include "canvas/ObjectListViewer.h"
#include "sound/FileRun.h"
#include "sound/WavWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const int algorithm = argc > 2 ? std::atoi(argv[2]) : 10;
    const QString chunk = QString::fromLatin1(argc > 3 ? argv[3] : "1024");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("music.wav"));
    if (!writeMusic(path, seconds)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }

    Sonoquill window;
    window.resize(1200, 900);
    window.algorithmNum->setCurrentIndex(algorithm - 1);
    window.chunkSize->setCurrentIndex(window.chunkSize->findText(chunk));
    window.loadedFilename = path;

    QElapsedTimer clock;
    clock.start();
    window.PlaySoundData();
    const auto run = std::dynamic_pointer_cast<FileRun>(window.runs.current());
    if (!run) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }
    // The window is shown, so the canvas paints on screen as it would for a user; the timer adds
    // the frames of a 60 Hz screen to the worker's own repaint requests.
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { window.canvas->repaint(); });
    repaint.start(16);
    QObject::connect(&window.runs, &RunControl::workerFinished, &app, &QApplication::quit);
    app.exec();

    const int records = window.rl.view().length();
    std::printf("file: %.0f s stereo 16-bit 44100 Hz, chunk %d, algorithm %d\n", seconds, window.selectedChunkSize(),
                algorithm);
    std::printf("run took %.2f s, %d records\n", clock.elapsed() / 1000.0, records);
    std::printf("output underflows reported by PortAudio: %d\n", run->underflows());
    std::printf("longest wait of the worker for the picture's lock: %.2f ms\n",
                window.rl.longestAppendWait().count() / 1e6);
    return 0;
}
