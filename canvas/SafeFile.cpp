#include "canvas/SafeFile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

bool writeSafely(const QString &path, const std::function<bool(QIODevice &)> &body)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Left uncommitted, the temporary file is discarded and PATH stays as it was.
    return body(file) && file.commit();
}

bool writeImage(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    return writeSafely(path, [&](QIODevice &device) { return QImageWriter(&device, format).write(image); });
}
