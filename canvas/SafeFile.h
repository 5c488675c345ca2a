#pragma once

#include <QString>

#include <functional>

class QImage;
class QIODevice;

// Writes a file whole or not at all: the body goes to a temporary file in the same folder that
// replaces PATH only once everything has been written, so a failed write leaves what was there.
// False when the file cannot be opened, the body fails or the file cannot be put in place.
bool writeSafely(const QString &path, const std::function<bool(QIODevice &)> &body);

// Writes the image, safely, in the format its name's suffix names. False, writing nothing, when
// the image is empty or no image writer knows the suffix.
bool writeImage(const QImage &image, const QString &path);
