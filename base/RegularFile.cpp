/*
 * Both functions open files through openRegularFile, which checks the path with stat, opens it
 * without blocking and checks the opened descriptor again with fstat. regularFileSha256 then
 * streams the file into Sha256 in fixed blocks.
 */
#include "base/RegularFile.h"

#include "base/Sha256.h"

#include <QFile>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<void> openRegularFile(QFile &file, const QString &path)
{
    // Closing first lets the same QFile be passed in again after an earlier open.
    file.close();
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return Failure{path.isEmpty() ? QStringLiteral("No file named.") : qt_error_string(errno)};
    if (!S_ISREG(st.st_mode))
        return Failure{QStringLiteral("%1 is not a regular file.").arg(path)};

    int fd = -1;
    do {
        // O_NONBLOCK keeps a FIFO swapped in after the stat from stalling this open; on a regular
        // file it does not change how reads behave.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Failure{qt_error_string(errno)};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{QStringLiteral("%1 is not a regular file.").arg(path)};
    }
    // From here on the QFile owns the descriptor and closes it; until this point each early return
    // closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure{file.errorString()};
    }
    return {};
}

std::optional<QByteArray> regularFileSha256(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    Sha256 hash;
    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 got = file.read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.add(block.data(), static_cast<size_t>(got));
    }
    QByteArray digest = hash.hexDigest();
    if (digest.isEmpty())
        return std::nullopt;
    return digest;
}
