#include "base/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes to a file descriptor through a buffer of its own whose every flush is checked: nothing is
// left to a flush at close that could fail unseen. The first write that fails or falls short fails
// the whole save, even when the body goes on or ignores what write() returned.
class CheckedSink : public QIODevice {
public:
    explicit CheckedSink(int fd) : descriptor(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    // Writes out what is buffered; false when any byte so far did not reach the file.
    bool drain()
    {
        if (!writeFailed && !pending.isEmpty())
            writeOut(pending.constData(), pending.size());
        pending.clear();
        return !writeFailed;
    }
    // A muxer goes back to fill in sizes it knows only at the end: a seek writes out what is
    // buffered first, so the bytes land where they were written.
    bool seek(qint64 position) override
    {
        if (!drain() || ::lseek(descriptor, position, SEEK_SET) < 0)
            return false;
        return QIODevice::seek(position);
    }
    qint64 size() const override { return std::max(writtenEnd, pos()); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (writeFailed || (pending.size() + size > kBufferSize && !drain()))
            return -1;
        writtenEnd = std::max(writtenEnd, pos() + size);
        if (size >= kBufferSize)
            return writeOut(data, size) ? size : -1;
        pending.append(data, static_cast<int>(size));
        return size;
    }

private:
    static constexpr qint64 kBufferSize = 64 * 1024;

    bool writeOut(const char *data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(descriptor, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeFailed = true;
                setErrorString(n < 0 ? qt_error_string(errno) : QStringLiteral("Nothing was written."));
                return false;
            }
            done += n;
        }
        return true;
    }

    int descriptor;
    qint64 writtenEnd = 0; // one past the furthest byte written
    QByteArray pending;
    bool writeFailed = false;
};

// The temporary files of the saves under way, for a signal handler to remove. A handler can
// reach nothing but what lives for the whole process, so this one table is process-wide: fixed
// slots, claimed and released with atomics alone, never allocated, so the handler may run at
// any moment. A save that finds every slot taken goes on unlisted.
struct PendingTemporaries {
    enum State : int { Free, Filling, Held };
    static constexpr int slotCount = 64;
    std::atomic<int> state[slotCount];
    char paths[slotCount][PATH_MAX];
};
PendingTemporaries pendingTemporaries; // zero-initialised: every slot Free

// The slot now holding `name`, or -1.
int holdTemporary(const QByteArray &name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < PendingTemporaries::slotCount; ++i) {
        int expected = PendingTemporaries::Free;
        if (pendingTemporaries.state[i].compare_exchange_strong(expected, PendingTemporaries::Filling)) {
            std::memcpy(pendingTemporaries.paths[i], name.constData(), static_cast<size_t>(name.size()) + 1);
            pendingTemporaries.state[i].store(PendingTemporaries::Held);
            return i;
        }
    }
    return -1;
}

void releaseTemporary(int slot)
{
    if (slot >= 0)
        pendingTemporaries.state[slot].store(PendingTemporaries::Free);
}

// Async-signal-safe: unlink, signal and raise only. The signal's action was reset to the default
// when the handler began (SA_RESETHAND) and the signal is blocked until it returns, so the raised
// one ends the process right after.
void removeTemporariesAndEnd(int signal)
{
    for (int i = 0; i < PendingTemporaries::slotCount; ++i)
        if (pendingTemporaries.state[i].load() == PendingTemporaries::Held)
            ::unlink(pendingTemporaries.paths[i]);
    ::raise(signal);
}

// A new file beside the target, never an existing one, listed in `slot` for the signal handler
// from before it exists; -1 when the folder takes none.
int createTemporary(const QByteArray &folder, QByteArray &name, int &slot)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = folder + "/.sonoquill-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        slot = holdTemporary(name);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        releaseTemporary(slot);
        slot = -1;
        if (errno != EEXIST)
            return -1;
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
    if (!replaceableBySave(path))
        return false;
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;

    QByteArray temporary;
    int slot = -1;
    const int fd = createTemporary(folder, temporary, slot);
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
    releaseTemporary(slot);
    return ok;
}

void removeTemporariesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

bool replaceableBySave(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Nothing there, or a link to nothing that stat can reach: the save itself finds out.
    if (::lstat(name.constData(), &info) != 0)
        return true;
    if (!S_ISLNK(info.st_mode))
        return S_ISREG(info.st_mode);
    return ::stat(name.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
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
