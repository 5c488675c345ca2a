// Picture export, time and peak memory, each measurement in a fresh process of this program so its
// peak memory is its own, next to baselines run side by side:
//
// A poster of a 10-minute Colorful Void picture (1615 chunks of 16384 frames at 44100 Hz): a
// 7200 x 4800 PNG and SVG, against
//   picture  the render list alone (the memory every export starts from)
//   screen   one paint pass at the window's 1200 x 800 (the time every repaint costs)
//   blank    an empty 7200 x 4800 image encoded as PNG (the floor of any PNG of that size)
//
// A 60-minute Illuminate Snake (155039 chunks of 1024 frames, 3.1 million records) at 1200 x 800
// as SVG, against the PNG of the same picture: an SVG's memory is to stay near the PNG's, however
// long the picture. And the first maxPdfRecords records of it as PDF, against that picture alone:
// what Qt's PDF writer costs a record at the most a PDF may hold.
//
// Usage: bench_export [repeats]   (default 3; the median time is shown)
#include "brush/ColorfulVoid.h"
#include "base/SafeFile.h"
#include "brush/IlluminateSnake.h"
#include "model/RenderList.h"
#include "output/PictureExport.h"
#include "painting/PicturePainter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int chunks = 600 * 44100 / 16384;
constexpr int snakeChunks = 3600 * 44100 / 1024;
const QSize poster(7200, 4800);
const QSize canvasSize(1200, 800); // the window's canvas, and the renderer's picture

// Peaks and levels sweep their ranges, so that both weights and many hues occur.
void paintTenMinutes(RenderList &rl)
{
    VoidState state;
    std::vector<BrushTriangle> store;
    for (int c = 0; c < chunks; ++c) {
        const double f = 20 + (c * 37) % 2000;
        colorfulVoid(state, store, {f, f}, double((c * 7919) % 300000), rl);
    }
}

// Two heads whose peaks sweep the colour ring, at levels that sweep the head sizes: 20 records a
// chunk.
void paintSnake(RenderList &rl, int chunkCount)
{
    SnakeState state;
    for (int c = 0; c < chunkCount; ++c) {
        const double f = 20 + (c * 37) % 2000;
        illuminateSnake(state, {f, 2000 - f}, double((c * 7919) % 300000), rl);
    }
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One measurement in this process: prints "seconds peak-kB bytes-written records".
int child(const QString &mode, const QString &folder)
{
    const bool snake = mode.startsWith(QLatin1String("snake-"));
    const bool pdfCap = mode.startsWith(QLatin1String("cap-"));
    RenderList rl;
    if (snake || pdfCap)
        paintSnake(rl, snake ? snakeChunks : maxPdfRecords / 20);
    else
        paintTenMinutes(rl);
    const int records = rl.view().length();
    const QString format = mode.section(QLatin1Char('-'), -1);
    const bool vector = format == QLatin1String("svg") || format == QLatin1String("pdf");
    const QString path = QDir(folder).filePath(mode + QLatin1Char('.') + (vector ? format : QStringLiteral("png")));
    const PictureView view{snake || pdfCap ? canvasSize : poster, 1.0, QPointF(0, 0), QColor(Qt::white), false};
    const auto start = Clock::now();
    bool ok = true;
    if (mode == QLatin1String("screen")) {
        QImage image(canvasSize, QImage::Format_ARGB32_Premultiplied);
        QPainter qp(&image);
        PicturePainter(canvasSize.width(), canvasSize.height()).paint(qp, rl, Qt::white);
    } else if (mode == QLatin1String("blank")) {
        QImage image(poster, QImage::Format_RGB32);
        image.fill(Qt::white);
        ok = writeSafely(path, [&](QIODevice &device) { return QImageWriter(&device, "png").write(image); });
    } else if (const PictureFormatInfo *info = pictureFormatForPath(path); info && format != QLatin1String("picture")) {
        ok = exportPicture(rl, view, info->format, path, std::nullopt).status == ExportOutcome::Written;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld %lld %d\n", seconds, peakKilobytes(), QFileInfo(path).exists() ? QFileInfo(path).size() : 0LL,
                records);
    // Each run's file goes before the next one starts, so that a repeat never fills the disk.
    QFile::remove(path);
    return ok ? 0 : 1;
}

struct Measure {
    double seconds = 0;
    long peakKb = 0;
    long long bytes = 0;
    int records = 0;
};

bool measure(const QString &mode, const QString &folder, Measure &out)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {"--child", mode, folder});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4)
        return false;
    out = {fields[0].toDouble(), fields[1].toLong(), fields[2].toLongLong(), fields[3].toInt()};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir folder;
    const QStringList posterModes{"picture", "screen", "blank", "png", "svg"};
    const QStringList snakeModes{"snake-picture", "snake-png", "snake-svg"};
    const QStringList pdfModes{"cap-picture", "cap-pdf"};
    const QStringList modes = posterModes + snakeModes + pdfModes;
    std::map<QString, std::vector<Measure>> runs;
    // Interleaved, so that a busy spell of the machine falls on all of them alike.
    for (int r = 0; r < repeats; ++r)
        for (const QString &mode : modes) {
            Measure m;
            if (!measure(mode, folder.path(), m)) {
                std::fprintf(stderr, "bench_export: the %s run failed\n", qPrintable(mode));
                return 1;
            }
            runs[mode].push_back(m);
        }
    std::map<QString, Measure> median;
    for (auto &[mode, list] : runs) {
        std::sort(list.begin(), list.end(), [](const Measure &a, const Measure &b) { return a.seconds < b.seconds; });
        median[mode] = list[list.size() / 2];
        median[mode].peakKb = std::max_element(list.begin(), list.end(), [](const Measure &a, const Measure &b) {
                                  return a.peakKb < b.peakKb;
                              })->peakKb;
    }

    const Measure &picture = median["picture"];
    const Measure &screen = median["screen"];
    const Measure &blank = median["blank"];
    std::printf("10-minute Colorful Void: %d chunks, %d records; %dx%d; median of %d runs\n", chunks, picture.records,
                poster.width(), poster.height(), repeats);
    std::printf("%-8s %9s %12s %12s %14s %12s\n", "run", "seconds", "x screen", "x blank PNG", "peak MB over", "file MB");
    std::printf("%-8s %9s %12s %12s %14s %12s\n", "", "", "paint", "", "the picture", "");
    for (const QString &mode : posterModes) {
        const Measure &m = median[mode];
        std::printf("%-8s %9.3f %12.2f %12.2f %14.1f %12.2f\n", qPrintable(mode), m.seconds,
                    screen.seconds > 0 ? m.seconds / screen.seconds : 0.0,
                    blank.seconds > 0 ? m.seconds / blank.seconds : 0.0, (m.peakKb - picture.peakKb) / 1024.0,
                    m.bytes / 1e6);
    }

    const Measure &snake = median["snake-picture"];
    const Measure &snakePng = median["snake-png"];
    std::printf("\n60-minute Illuminate Snake: %d chunks, %d records; %dx%d; median of %d runs\n", snakeChunks,
                snake.records, canvasSize.width(), canvasSize.height(), repeats);
    std::printf("%-14s %9s %9s %12s %12s %12s\n", "run", "seconds", "x PNG", "peak MB", "x PNG peak", "file MB");
    for (const QString &mode : snakeModes) {
        const Measure &m = median[mode];
        std::printf("%-14s %9.3f %9.2f %12.1f %12.2f %12.2f\n", qPrintable(mode), m.seconds,
                    snakePng.seconds > 0 ? m.seconds / snakePng.seconds : 0.0, m.peakKb / 1024.0,
                    snakePng.peakKb > 0 ? double(m.peakKb) / snakePng.peakKb : 0.0, m.bytes / 1e6);
    }

    const Measure &capPicture = median["cap-picture"];
    const Measure &capPdf = median["cap-pdf"];
    const long overKb = capPdf.peakKb - capPicture.peakKb;
    std::printf("\nPDF of the Snake's first %d records, %dx%d: %.3f s, peak %.1f MB, %.1f MB over the picture "
                "alone, %.0f bytes a record; file %.2f MB\n",
                capPdf.records, canvasSize.width(), canvasSize.height(), capPdf.seconds, capPdf.peakKb / 1024.0,
                overKb / 1024.0, capPdf.records > 0 ? overKb * 1024.0 / capPdf.records : 0.0, capPdf.bytes / 1e6);
    return 0;
}
