#include "sound/SoundFileCheck.h"

#include "base/RegularFile.h"
#include "sound/WavFrameReader.h"
#include "sound/WavHeader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd;
};

// Reads `left` bytes of `fd` from `offset` without copying them to this process: each block is
// spliced into a pipe and on to /dev/null, which reads every page as read() would, I/O errors
// included, at a fraction of the cost (a long file is checked on the GUI thread). True when all
// was read or the file ended early, false on a read error; none when splicing is not possible
// here, before anything was read.
std::optional<bool> readBySplicing(int fd, qint64 offset, qint64 left)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    const Descriptor out(ends[0]);
    const Descriptor in(ends[1]);
    const Descriptor sink(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (sink.fd < 0)
        return std::nullopt;
    ::fcntl(in.fd, F_SETPIPE_SZ, 1 << 20); // a larger pipe where allowed; any size works
    const long capacity = ::fcntl(in.fd, F_GETPIPE_SZ);
    if (capacity <= 0)
        return std::nullopt;
    loff_t at = offset;
    bool started = false;
    while (left > 0) {
        const ssize_t got = ::splice(fd, &at, in.fd, nullptr, static_cast<size_t>(std::min<qint64>(left, capacity)),
                                     SPLICE_F_MOVE);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && !started && (errno == EINVAL || errno == ENOSYS))
            return std::nullopt;
        if (got < 0)
            return false;
        if (got == 0)
            break; // a file that shrank since its header was read is still read whole
        started = true;
        left -= got;
        for (ssize_t queued = got; queued > 0;) {
            const ssize_t moved = ::splice(out.fd, nullptr, sink.fd, nullptr, static_cast<size_t>(queued), SPLICE_F_MOVE);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved <= 0)
                return false;
            queued -= moved;
        }
    }
    return true;
}

bool readByCopying(QFile &file, qint64 offset, qint64 left)
{
    if (!file.seek(offset))
        return false;
    std::vector<char> block(1 << 20);
    while (left > 0) {
        const qint64 n = file.read(block.data(), std::min<qint64>(left, static_cast<qint64>(block.size())));
        if (n < 0)
            return false;
        if (n == 0)
            break; // a file that shrank since its header was read is still read whole
        left -= n;
    }
    return true;
}

} // namespace

bool isReadableSoundFile(const QString &path)
{
    WavFrameReader frames;
    if (!frames.open(path))
        return false;

    QFile file;
    if (!openRegularFile(file, path))
        return false;
    const Result<WavHeader> header = parseWavHeader(file);
    if (!header)
        return false;
    const std::optional<bool> spliced = readBySplicing(file.handle(), header->dataOffset, header->dataBytes());
    return spliced ? *spliced : readByCopying(file, header->dataOffset, header->dataBytes());
}
