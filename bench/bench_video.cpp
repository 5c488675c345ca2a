// The cost of painting a video of the growing picture next to the cost of encoding it: a long
// Illuminate Snake at chunk size 1024 written as a 1280x720, 30 fps MP4 by the video writer,
// against the same number of frames of one still image (the finished picture) with the same sound
// through the same encoder and settings, and against the ffmpeg tool encoding that picture, saved
// as a PNG, as a still video with the same sound and encoder settings; measured in the same run.
// Also each one's peak memory.
// Usage: bench_video [minutes] [rounds]   (defaults 10 and 1; rounds alternate the three)

#include "BenchSupport.h"
#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "output/VideoEncoder.h"
#include "output/VideoEncoder.h"
#include "output/VideoWriter.h"
#include "output/VideoWriter.h"
#include "output/YuvFrame.h"
#include "painting/PicturePainter.h"
#include "runs/ChunkDrawing.h"
#include "runs/FileRun.h"
#include "sound/WavFrameReader.h"
#include "sound/WavWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int rate = 44100;
constexpr int fps = 30;
constexpr int chunkSize = 1024;
constexpr int algorithm = 8; // Illuminate Snake
const QSize size(1280, 720);

// Forgets the process's peak resident size so far, so the next reading covers what follows only.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident size since the last reset, in MB.
double peakMemoryMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// A melody of held notes that changes every quarter second over a slow bass glide, stereo 16-bit.
bool writeMusic(const QString &path, int minutes)
{
    const qint64 frames = static_cast<qint64>(minutes) * 60 * rate;
    QByteArray bytes(static_cast<int>(frames * 4), Qt::Uninitialized);
    auto *out = reinterpret_cast<std::int16_t *>(bytes.data());
    const double pi = std::acos(-1.0);
    double melody = 0;
    double bass = 0;
    for (qint64 i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int note = static_cast<int>(t * 4) * 7 % 24;
        melody += 2 * pi * 220 * std::pow(2.0, note / 12.0) / rate;
        bass += 2 * pi * (55 + 20 * std::sin(t / 9)) / rate;
        out[2 * i] = static_cast<std::int16_t>(9000 * std::sin(melody) + 4000 * std::sin(bass));
        out[2 * i + 1] = static_cast<std::int16_t>(6000 * std::sin(melody * 1.5) + 6000 * std::sin(bass));
    }
    return writeWav16(path, 2, rate, bytes);
}

// The finished picture, drawn as a render draws it.
QImage finishedPicture(const QString &wav)
{
    RenderList rl;
    PaintBrush brush(rl);
    brush.resetIlluminateSnake();
    FileRun run(FileRun::Parameters{wav, chunkSize, nullptr}, drawingWith(brush, algorithm),
                std::make_shared<std::atomic<bool>>(false), {});
    run.start(nullptr);
    run.join();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter qp(&image);
    PicturePainter(size.width(), size.height()).paint(qp, rl, Qt::white);
    return image;
}

// The baseline: `frames` copies of one image with the file's sound, in step, as the writer feeds them.
bool encodeStill(const QImage &still, const QString &wav, const QString &out)
{
    WavFrameReader reader;
    QFile file(out);
    if (!reader.open(wav) || !file.open(QIODevice::WriteOnly))
        return false;
    VideoEncoder encoder;
    if (!encoder.open(file, VideoEncoder::Container::Mp4, {size, fps, 23, {}},
                      {reader.channels(), reader.sampleWidth(), reader.sampleRate()}))
        return false;
    const qint64 frames = VideoWriter::frameCount(reader.frameCount(), rate, fps);
    qint64 fed = 0;
    YuvFrame frame(size);
    for (qint64 k = 0; k < frames; ++k) {
        // Converted each time, as the writer converts every frame it paints.
        if (!frame.convertFrom(still) || !encoder.addFrame(frame))
            return false;
        const qint64 due = k + 1 == frames ? reader.frameCount() : (k + 1) * rate / fps;
        const QByteArray block = reader.readFrames(due - fed);
        if (!encoder.addSound(block.constData(), due - fed))
            return false;
        fed = due;
    }
    return encoder.finish();
}

// The ffmpeg tool's still video of the same picture, length, sound and encoder settings (the colour
// tags the writer sets included), as someone would make it by hand. The picture is decoded once and
// repeated by the loop filter (`-loop 1` on the input would decode the PNG again for every frame).
bool encodeStillWithTool(const QString &png, const QString &wav, double seconds, const QString &out)
{
    const QStringList arguments{
        QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-i"), png, QStringLiteral("-i"), wav, QStringLiteral("-filter:v"),
        QStringLiteral("loop=loop=-1:size=1,setpts=N/%1/TB").arg(fps), QStringLiteral("-r"), QString::number(fps),
        QStringLiteral("-t"), QString::number(seconds, 'f', 6), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("veryfast"), QStringLiteral("-crf"), QStringLiteral("23"), QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"), QStringLiteral("-colorspace"), QStringLiteral("smpte170m"),
        QStringLiteral("-color_range"), QStringLiteral("tv"), QStringLiteral("-color_primaries"),
        QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("iec61966-2-1"), QStringLiteral("-c:a"),
        QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), out};
    return BenchTiming::timedRun(QStringLiteral("ffmpeg"), arguments) >= 0;
}

double seconds(const timeval &time)
{
    return time.tv_sec + time.tv_usec / 1e6;
}

// Processor time of the whole process (every thread, the encoders' included) and of its ended
// children (the ffmpeg tool), in seconds. On a shared machine it changes far less with the load
// than the wall time does.
double processorSeconds()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// The peak resident size of the largest child so far, in MB.
double childPeakMemoryMb()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return children.ru_maxrss / 1024.0;
}

struct Cost {
    double wall = 0;      // seconds
    double processor = 0; // seconds
    double peakMb = 0;
};

// With `child`, the work runs a program, whose peak memory is the one to read.
void measure(const std::function<bool()> &work, Cost &cost, bool &ok, bool child = false)
{
    resetPeakMemory();
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    cost.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.processor += processorSeconds() - processorStart;
    cost.peakMb = std::max(cost.peakMb, child ? childPeakMemoryMb() : peakMemoryMb());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    VideoEncoder::silenceLibraryLog();
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("music.wav"));
    if (!writeMusic(wav, minutes)) {
        std::fprintf(stderr, "bench_video: could not write %s\n", qPrintable(wav));
        return 1;
    }
    const QImage stillImage = finishedPicture(wav);
    const QString png = dir.filePath(QStringLiteral("still.png"));
    if (!stillImage.save(png)) {
        std::fprintf(stderr, "bench_video: could not write %s\n", qPrintable(png));
        return 1;
    }
    const qint64 frames = VideoWriter::frameCount(static_cast<qint64>(minutes) * 60 * rate, rate, fps);
    std::printf("%d min Illuminate Snake at %d, %dx%d, %d fps: %lld frames, sound file %.0f MB\n", minutes, chunkSize,
                size.width(), size.height(), fps, static_cast<long long>(frames),
                QFile(wav).size() / (1024.0 * 1024.0));

    VideoWriter::Settings settings;
    settings.run = RunSettings{wav, algorithm, chunkSize, std::nullopt};
    settings.view.size = size;
    settings.fps = fps;
    const VideoWriter writer(settings);

    bool ok = true;
    Cost still;
    Cost tool;
    Cost growing;
    for (int round = 0; round < rounds; ++round) {
        measure([&] { return encodeStill(stillImage, wav, dir.filePath(QStringLiteral("still.mp4"))); }, still, ok);
        measure([&] { return encodeStillWithTool(png, wav, minutes * 60.0, dir.filePath(QStringLiteral("tool.mp4"))); }, tool,
                ok, true);
        measure([&] {
            return writer.write(dir.filePath(QStringLiteral("growing.mp4"))).outcome ==
                   VideoWriter::Outcome::Written;
        }, growing, ok);
    }
    if (!ok) {
        std::fprintf(stderr, "bench_video: a video could not be written\n");
        return 1;
    }
    for (const auto &[name, cost] : {std::pair{"still image, encoded    ", still}, std::pair{"still image, ffmpeg tool", tool},
                                     std::pair{"growing picture, written", growing}})
        std::printf("%s  wall %7.1f s (%4.0f frames/s)  processor %7.1f s  peak memory %.0f MB\n", name,
                    cost.wall / rounds, frames * rounds / cost.wall, cost.processor / rounds, cost.peakMb);
    std::printf("ratio growing / still     wall %.2f, processor %.2f  (target: processor 1.1 or less)\n",
                growing.wall / still.wall, growing.processor / still.processor);
    std::printf("ratio growing / ffmpeg    wall %.2f, processor %.2f  (target: wall 0.55 or less)\n",
                growing.wall / tool.wall, growing.processor / tool.processor);
    return 0;
}
