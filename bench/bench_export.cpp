// Poster export of a 10-minute Colorful Void picture (1615 chunks of 16384 frames at 44100 Hz):
// a 7200 x 4800 PNG and SVG, time and peak memory, next to baselines run side by side:
//   picture  the render list alone (the memory every export starts from)
//   screen   one paint pass at the window's 1200 x 800 (the time every repaint costs)
//   blank    an empty 7200 x 4800 image encoded as PNG (the floor of any PNG of that size)
// Each measurement runs in a fresh process of this program, so its peak memory is its own.
// Usage: bench_export [repeats]   (default 3; the median time is shown)
#include "brush/ColorfulVoid.h"
#include "canvas/PictureExport.h"
#include "canvas/PicturePainter.h"
#include "canvas/RenderList.h"
#include "canvas/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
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
const QSize poster(7200, 4800);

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

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One measurement in this process: prints "seconds peak-kB bytes-written records".
int child(const QString &mode, const QString &folder)
{
    RenderList rl;
    paintTenMinutes(rl);
    const int records = rl.view().length();
    const QString path = QDir(folder).filePath(mode + (mode == QLatin1String("svg") ? ".svg" : ".png"));
    const PictureView view{poster, 1.0, QPointF(0, 0), QColor(Qt::white), false};
    const auto start = Clock::now();
    bool ok = true;
    if (mode == QLatin1String("screen")) {
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        QPainter qp(&image);
        PicturePainter(1200, 800).paint(qp, rl, Qt::white);
    } else if (mode == QLatin1String("blank")) {
        QImage image(poster, QImage::Format_RGB32);
        image.fill(Qt::white);
        ok = writeSafely(path, [&](QIODevice &device) { return QImageWriter(&device, "png").write(image); });
    } else if (mode == QLatin1String("png")) {
        ok = exportPicture(rl, view, PictureFormat::Png, path, std::nullopt).status == ExportOutcome::Written;
    } else if (mode == QLatin1String("svg")) {
        ok = exportPicture(rl, view, PictureFormat::Svg, path, std::nullopt).status == ExportOutcome::Written;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.4f %ld %lld %d\n", seconds, peakKilobytes(), QFileInfo(path).exists() ? QFileInfo(path).size() : 0LL,
                records);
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
    const QStringList modes{"picture", "screen", "blank", "png", "svg"};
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
    for (const QString &mode : modes) {
        const Measure &m = median[mode];
        std::printf("%-8s %9.3f %12.2f %12.2f %14.1f %12.2f\n", qPrintable(mode), m.seconds,
                    screen.seconds > 0 ? m.seconds / screen.seconds : 0.0,
                    blank.seconds > 0 ? m.seconds / blank.seconds : 0.0, (m.peakKb - picture.peakKb) / 1024.0,
                    m.bytes / 1e6);
    }
    return 0;
}
