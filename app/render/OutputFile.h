#pragma once

#include <QString>

#include <functional>

class QImage;
class QIODevice;

// Writes a file whole or not at all: the body goes to a temporary file that replaces PATH only
// once everything has been written, so a failed write leaves what was there before.
// False when the file cannot be opened, the body fails or the file cannot be put in place.
bool writeSafely(const QString &path, const std::function<bool(QIODevice &)> &body);

// Saves the image in the format that the path's suffix names.
bool saveImage(const QImage &image, const QString &path);
