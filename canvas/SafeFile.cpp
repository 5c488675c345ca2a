#include "canvas/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes to a file descriptor through a buffer of its own whose every flush is checked: nothing is
// left to a flush at close that could fail unseen. The first write that fails or falls short fails
// the whole save, even when the body goes on or ignores what write() returned.
class CheckedSink : public QIODevice {
public:
    explicit CheckedSink(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    // Writes out what is buffered; false when any byte so far did not reach the file.
    bool drain()
    {
        if (!m_failed && !m_pending.isEmpty())
            writeOut(m_pending.constData(), m_pending.size());
        m_pending.clear();
        return !m_failed;
    }
    // A muxer goes back to fill in sizes it knows only at the end: a seek writes out what is
    // buffered first, so the bytes land where they were written.
    bool seek(qint64 position) override
    {
        if (!drain() || ::lseek(m_fd, position, SEEK_SET) < 0)
            return false;
        return QIODevice::seek(position);
    }
    qint64 size() const override { return std::max(m_end, pos()); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failed || (m_pending.size() + size > kBufferSize && !drain()))
            return -1;
        m_end = std::max(m_end, pos() + size);
        if (size >= kBufferSize)
            return writeOut(data, size) ? size : -1;
        m_pending.append(data, static_cast<int>(size));
        return size;
    }

private:
    static constexpr qint64 kBufferSize = 64 * 1024;

    bool writeOut(const char *data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true;
                setErrorString(n < 0 ? qt_error_string(errno) : QStringLiteral("Nothing was written."));
                return false;
            }
            done += n;
        }
        return true;
    }

    int m_fd;
    qint64 m_end = 0; // one past the furthest byte written
    QByteArray m_pending;
    bool m_failed = false;
};

// A new file beside the target, never an existing one; -1 when the folder takes none.
int createTemporary(const QByteArray &folder, QByteArray &name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = folder + "/.sonoquill-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool writeSafely(const QString &path, const std::function<bool(QIODevice &)> &body)
{
    if (path.isEmpty())
        return false;
    // Neither name is resolved: a link at PATH is what gets replaced.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return false;

    QByteArray temporary;
    const int fd = createTemporary(folder, temporary);
    if (fd < 0)
        return false;
    bool ok = !exists || !S_ISREG(old.st_mode) || ::fchmod(fd, old.st_mode & 0777) == 0;
    if (ok) {
        CheckedSink sink(fd);
        try {
            ok = body(sink);
        } catch (...) {
            // Out of memory in the body, say: no half-written file stays behind.
            ::close(fd);
            ::unlink(temporary.constData());
            throw;
        }
        ok = sink.drain() && ok;
    }
    // A full disk may only show when the data reaches it.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

bool writeBytesSafely(const QString &path, const QByteArray &bytes)
{
    return writeSafely(path, [&](QIODevice &device) { return device.write(bytes) == bytes.size(); });
}

bool writeImage(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image))
        return false;
    return writeBytesSafely(path, encoded);
}
