/*
 * Injects file-system faults for tests. FileSizeLimit lowers the process's soft RLIMIT_FSIZE for
 * its lifetime and, on destruction, puts back the saved limit and SIGXFSZ action; applyForever
 * does the same but saves nothing. makeSpecialFile creates a non-regular input of a named kind
 * under a folder, at a path ending in ".wav" with spaces in the kind turned into hyphens. It
 * returns an empty string when creation fails or the kind is unknown.
 */
#include "support/FileFaults.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // The earlier limit and handler are saved before anything changes so the destructor can
    // restore both. SIGXFSZ is ignored before the limit shrinks, so a write made in between cannot
    // end the process.
    getrlimit(RLIMIT_FSIZE, &previous);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Only the soft limit changes and the hard limit is kept, which is what lets the destructor
    // raise the soft limit back.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit is restored before the handler, so SIGXFSZ stays ignored for as long as the low
    // limit is in force.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

void FileSizeLimit::applyForever(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

QStringList specialFileKinds()
{
    return {QStringLiteral("FIFO"), QStringLiteral("socket"), QStringLiteral("character device"),
            QStringLiteral("folder"), QStringLiteral("link to a FIFO")};
}

QString makeSpecialFile(const QString &folder, const QString &kind)
{
    // Example: kind "link to a FIFO" in folder "/tmp/t" gives "/tmp/t/link-to-a-FIFO.wav".
    const QString path = QDir(folder).filePath(QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                               QStringLiteral(".wav"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("FIFO"))
        return mkfifo(name.constData(), 0644) == 0 ? path : QString();
    if (kind == QLatin1String("link to a FIFO")) {
        // The FIFO itself sits beside the link at path + ".fifo", and the symbolic link at path
        // points to it.
        const QString fifo = path + QStringLiteral(".fifo");
        return mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 && QFile::link(fifo, path) ? path : QString();
    }
    if (kind == QLatin1String("socket")) {
        // The bound name stays in the folder after the socket is closed.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address supplies the terminating zero only if the name is shorter than
        // sun_path, so a name that fills the array is refused.
        if (name.size() >= static_cast<int>(sizeof address.sun_path))
            return QString();
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);
        return bound ? path : QString();
    }
    if (kind == QLatin1String("character device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path) ? path : QString();
    return QString();
}
