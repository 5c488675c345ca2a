#pragma once

#include "base/Outcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// Opens PATH for reading when it is a regular file or a link to one, and nothing else: a FIFO, a
// socket, a device or a folder is refused at once, before any open that could block (a FIFO's
// open waits for a writer for ever). The open itself does not block either, and what was opened
// is checked again, so a file swapped for a FIFO between the check and the open is refused too.
// A Failure with the one-line reason otherwise. Any thread.
Result<void> openRegularFile(QFile &file, const QString &path);

// The SHA-256 of a regular file (opened as above) as 64 lowercase hex digits; std::nullopt when it
// cannot be read. Reads in blocks, so any size of file takes little memory.
std::optional<QByteArray> regularFileSha256(const QString &path);
