#include "app/render/OutputFile.h"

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

bool saveImage(const QImage &image, const QString &path)
{
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    return writeSafely(path, [&](QIODevice &device) {
        QImageWriter writer(&device, format);
        return writer.write(image);
    });
}
