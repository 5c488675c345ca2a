/*
 * Keeps recording bytes in a temporary file that has no name, and reads them back in order. The
 * constructor opens the file. append writes each block at the current length and advances the
 * length only once the whole block is written. readPieces reads from offset zero in pieces of at
 * most 256 KiB. Failures are kept as text together with the errno message.
 */
#include "sound/RecordingSpool.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 pieceBytes = 256 * 1024;

QString systemError(const char *what)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

RecordingSpool::RecordingSpool()
{
    // Empty when TMPDIR names no folder: no file then, rather than one somewhere else.
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    if (folder.isEmpty()) {
        error = QStringLiteral("no temporary file: the temporary folder does not exist");
        return;
    }
    // A file without a name where the file system offers one; else a unique name, removed at once.
    fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        QByteArray pattern = folder + "/sonoquill-recording-XXXXXX";
        // mkostemp fills in the XXXXXX part. Unlinking right away leaves only the open descriptor
        // to reach the file.
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(pattern.constData());
    }
    if (fd < 0)
        error = systemError("no temporary file in the temporary folder");
}

RecordingSpool::~RecordingSpool()
{
    if (fd >= 0)
        ::close(fd);
}

bool RecordingSpool::append(const QByteArray &block)
{
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < block.size()) {
        // pwrite at an explicit offset can return a partial count, so the loop goes on until the
        // whole block is written.
        const ssize_t written = ::pwrite(fd, block.constData() + done, static_cast<size_t>(block.size() - done),
                                         static_cast<off_t>(length + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so ENOSPC is supplied to give the message a
            // reason.
            if (written == 0)
                errno = ENOSPC;
            error = systemError("the temporary folder took no more of the recording");
            return false;
        }
        done += written;
    }
    // A failed append never gets here. Its partial bytes lie beyond length, and the next append
    // writes over them.
    length += done;
    return true;
}

bool RecordingSpool::readPieces(const std::function<bool(const QByteArray &piece)> &take) const
{
    QByteArray piece;
    for (qint64 done = 0; done < length;) {
        piece.resize(static_cast<int>(std::min(pieceBytes, length - done)));
        const ssize_t got = ::pread(fd, piece.data(), static_cast<size_t>(piece.size()), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes read means the file is shorter than length, and the read fails.
        if (got <= 0)
            return false;
        piece.resize(static_cast<int>(got));
        if (!take(piece))
            return false;
        done += got;
    }
    return true;
}
