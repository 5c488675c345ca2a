// The renderer's fixed cost: sonoquill-render of a 1-second file to a 1200x800 PNG, as a whole
// process, against a bare Qt program that only writes the same picture as PNG (bench_png_writer:
// a QGuiApplication, the picture's pixels read raw, QImageWriter at its default level, linked with
// Qt's GUI library alone), and against an earlier build's renderer when one is given. Then PNG encoding alone on a
// dense picture (a 3-minute Colorful Void at 1200x800): Qt's default zlib level against the level
// the exports use, time and file size.
//
// Usage: bench_render [EARLIER-sonoquill-render]     (medians of 11 runs, alternating)

#include "BenchSupport.h"
#include "output/PictureExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace BenchTiming;

namespace {

const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);

struct Encoded {
    double seconds;
    qint64 bytes;
};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// PNG encoding of `image` in memory at a quality (-1: Qt's default level), median of 5.
Encoded encodePng(const QImage &image, int quality)
{
    std::vector<double> times;
    qint64 bytes = 0;
    for (int round = 0; round < 5; ++round) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(quality);
        const double start = threadSeconds();
        writer.write(image);
        times.push_back(threadSeconds() - start);
        bytes = encoded.size();
    }
    return {median(times), bytes};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString earlier = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QTemporaryDir dir;
    const QDir out(dir.path());
    const QString second = out.filePath(QStringLiteral("second.wav"));
    const QString minutes = out.filePath(QStringLiteral("minutes.wav"));
    if (!dir.isValid() || !BenchMusic::writeMusic(second, 1.0 / 60) || !BenchMusic::writeMusic(minutes, 10)) {
        std::fprintf(stderr, "could not write the test files\n");
        return 1;
    }
    const QStringList renderArguments{QStringLiteral("--size"), QStringLiteral("1200x800"), QStringLiteral("--seed"),
                                      QStringLiteral("1"), QStringLiteral("-o")};
    // The bare program writes the very picture the renderer paints.
    const QString picture = out.filePath(QStringLiteral("picture.png"));
    const QString raw = out.filePath(QStringLiteral("picture.raw"));
    if (timedRun(renderBinary, renderArguments + QStringList{picture, second}) < 0) {
        std::fprintf(stderr, "sonoquill-render failed\n");
        return 1;
    }
    {
        const QImage image = QImage(picture).convertToFormat(QImage::Format_RGB32);
        QFile file(raw);
        if (image.size() != QSize(1200, 800) || !file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) != image.sizeInBytes()) {
            std::fprintf(stderr, "could not keep the picture's pixels\n");
            return 1;
        }
    }

    std::vector<double> renderer;
    std::vector<double> bare;
    std::vector<double> before;
    for (int round = 0; round < 11; ++round) {
        renderer.push_back(timedRun(renderBinary, renderArguments + QStringList{out.filePath("r.png"), second}));
        bare.push_back(timedRun(QStringLiteral(SONOQUILL_PNG_WRITER), {raw, out.filePath(QStringLiteral("b.png"))}));
        if (!earlier.isEmpty())
            before.push_back(timedRun(earlier, renderArguments + QStringList{out.filePath("e.png"), second}));
    }
    for (const std::vector<double> *times : {&renderer, &bare, &before}) {
        if (!times->empty() && *std::min_element(times->begin(), times->end()) < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }
    std::printf("1-second file to a 1200x800 PNG, whole processes, medians of 11:\n");
    std::printf("  sonoquill-render %.1f ms, bare Qt writer %.1f ms: %.2f x the bare program\n",
                1000 * median(renderer), 1000 * median(bare), median(renderer) / median(bare));
    if (!before.empty())
        std::printf("  earlier build %.1f ms (%.2f x the bare program): this build takes %.2f x its time (goal 0.5)\n",
                    1000 * median(before), median(before) / median(bare), median(renderer) / median(before));

    std::printf("PNG encoding at 1200x800, processor time, medians of 5:\n");
    struct Picture {
        const char *name;
        QStringList options;
    };
    for (const Picture &p : {Picture{"dense: 10-minute Illuminate Snake", {"-a", "8", "-c", "1024"}},
                             Picture{"flat: 10-minute Colorful Void", {"-a", "6", "-c", "16384"}}}) {
        const QString bmp = out.filePath(QStringLiteral("picture.bmp"));
        if (timedRun(renderBinary, p.options + renderArguments + QStringList{bmp, minutes}) < 0) {
            std::fprintf(stderr, "sonoquill-render failed on the %s picture\n", p.name);
            return 1;
        }
        const QImage image = QImage(bmp).convertToFormat(QImage::Format_RGB32);
        const Encoded standard = encodePng(image, -1);
        const Encoded fast = encodePng(image, pngExportQuality);
        std::printf("  %s: default level %.1f ms, %lld bytes; export level %.1f ms, %lld bytes: %.2f x faster "
                    "(goal 2), %.1f %% larger (goal at most 10)\n",
                    p.name, 1000 * standard.seconds, static_cast<long long>(standard.bytes), 1000 * fast.seconds,
                    static_cast<long long>(fast.bytes), standard.seconds / fast.seconds,
                    100.0 * (static_cast<double>(fast.bytes) / static_cast<double>(standard.bytes) - 1));
    }
    return 0;
}
