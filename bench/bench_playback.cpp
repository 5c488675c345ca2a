// Renders a long file with playback on the default output device at chunk size 1024 while the
// window paints the growing picture, and reports how often the output ran dry and the longest time
// the worker waited for the picture's lock. Run it under tests/sound/with-sound.sh so that the
// output is a real-time paced sound server:
//   QT_QPA_PLATFORM=offscreen bash tests/sound/with-sound.sh build/bench/bench_playback [seconds] [algorithm]

#include "app/Sonoquill.h"
#include "canvas/ObjectListViewer.h"
#include "sound/FileRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// A stereo 16-bit file at 44100 Hz whose pitch wanders, so the algorithms draw varied shapes.
bool writeMusic(const QString &path, double seconds)
{
    const quint32 frames = static_cast<quint32>(seconds * 44100);
    const quint32 dataBytes = frames * 4;
    QByteArray bytes(44 + static_cast<int>(dataBytes), '\0');
    char *p = bytes.data();
    const auto put32 = [&p](quint32 v) { qToLittleEndian(v, p); p += 4; };
    const auto put16 = [&p](quint16 v) { qToLittleEndian(v, p); p += 2; };
    memcpy(p, "RIFF", 4); p += 4; put32(36 + dataBytes);
    memcpy(p, "WAVEfmt ", 8); p += 8; put32(16); put16(1); put16(2); put32(44100); put32(176400); put16(4); put16(16);
    memcpy(p, "data", 4); p += 4; put32(dataBytes);
    double phaseL = 0, phaseR = 0;
    for (quint32 i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        phaseL += 2 * M_PI * (300 + 200 * std::sin(t * 0.7)) / 44100;
        phaseR += 2 * M_PI * (600 + 400 * std::sin(t * 0.3)) / 44100;
        put16(static_cast<quint16>(static_cast<qint16>(9000 * std::sin(phaseL))));
        put16(static_cast<quint16>(static_cast<qint16>(9000 * std::sin(phaseR))));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const int algorithm = argc > 2 ? std::atoi(argv[2]) : 10;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("music.wav"));
    if (!writeMusic(path, seconds)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }

    Sonoquill window;
    window.resize(1200, 900);
    window.algorithmNum->setCurrentIndex(algorithm - 1);
    window.chunkSize->setCurrentIndex(window.chunkSize->findText(QStringLiteral("1024")));
    window.loadedFilename = path;

    QElapsedTimer clock;
    clock.start();
    window.PlaySoundData();
    const auto run = std::dynamic_pointer_cast<FileRun>(window.music_thread);
    if (!run) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }
    // Offscreen windows are not exposed, so paint the canvas as often as a screen would.
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { window.canvas->grab(); });
    repaint.start(16);
    QObject::connect(&window, &Sonoquill::workerFinished, &app, &QApplication::quit);
    app.exec();

    int records = 0;
    {
        const auto guard = window.rl.lock();
        records = window.rl.length();
    }
    std::printf("file: %.0f s stereo 16-bit 44100 Hz, chunk 1024, algorithm %d\n", seconds, algorithm);
    std::printf("run took %.2f s, %d records\n", clock.elapsed() / 1000.0, records);
    std::printf("output underflows reported by PortAudio: %d\n", run->underflows());
    std::printf("longest wait of the worker for the picture's lock: %.2f ms\n",
                window.rl.longestAppendWait().count() / 1e6);
    return 0;
}
