#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QImage;
class QIODevice;

// The one writer behind every save (images, recordings, JSON dumps, exports): a file is written
// whole or not at all.
//
// The body writes into a temporary file beside PATH, through a buffer whose every flush, the last
// one too, is checked: a write that fails or falls short (a full disk, a file size limit, an I/O
// error) marks the save as failed whatever the body makes of it. The data is then synced to the
// disk and only a save with every byte in place is renamed over PATH. On any failure the temporary file is removed and
// whatever stood at PATH is left byte for byte as it was.
//
// PATH naming a symbolic link: the link itself is replaced by the new file; the file it pointed to
// is never written (a link planted in a shared folder cannot redirect a save). An existing regular
// file keeps its permission bits; a new one gets 0666 less the umask.
//
// False when the folder cannot be written, PATH is not replaceable (see replaceableBySave), the
// body returns false or any byte did not reach the file. An exception from the body (std::bad_alloc)
// removes the temporary file and goes on to the caller. Any thread; two saves to one PATH at once
// leave one of them whole.
bool writeSafely(const QString &path, const std::function<bool(QIODevice &)> &body);

// Whether a save may put a new file at PATH: nothing is there (that stat can reach), a regular
// file, or a symbolic link to a regular file, a folder or nothing (the link is replaced). Not a
// folder, device, FIFO or socket, nor a link to a device, FIFO or socket: what is written there
// is meant to go through it (a terminal, a pipe, /dev/null), and a save would put a regular file
// in its place.
bool replaceableBySave(const QString &path);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the saves under way, then end
// the process by that same signal, as it would have ended without this (its exit status tells
// of the signal). For a program without a window; called once, early, on the main thread.
// SIGKILL cannot be caught: a save it interrupts leaves its temporary file.
void removeTemporariesOnSignals();

// The same for bytes already in memory.
bool writeBytesSafely(const QString &path, const QByteArray &bytes);

// Writes the image, safely, in the format its name's suffix names. The image is encoded in memory
// first, so no encoder ever sees a failed write (nor prints its own message about one). False,
// writing nothing, when the image is empty or no image writer knows the suffix.
bool writeImage(const QImage &image, const QString &path);
