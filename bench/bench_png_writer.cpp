// The bare program bench_render compares the renderer with: a QGuiApplication that reads a
// 1200x800 picture's raw RGB32 pixels and writes them as a PNG at Qt's default level, and nothing
// else. Usage: bench_png_writer PIXELS.raw OUT.png

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstring>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray pixels = in.readAll();
    QImage image(1200, 800, QImage::Format_RGB32);
    if (pixels.size() != image.sizeInBytes())
        return 1;
    std::memcpy(image.bits(), pixels.constData(), static_cast<size_t>(pixels.size()));
    QImageWriter writer(QString::fromLocal8Bit(argv[2]), "png");
    return writer.write(image) ? 0 : 1;
}
