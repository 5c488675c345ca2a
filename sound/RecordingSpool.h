#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A recording's captured blocks, kept in a temporary file in the system's temporary folder (TMPDIR,
// else /tmp) instead of memory, so an hours-long recording costs disk, not memory. The file has no
// name from the start: nobody else can open it, and its space is freed when the spool goes, or
// when the program ends in any way.
//
// Threads: the recording worker appends while it runs and hands the spool over at its end; from
// then on it is only read, from any thread.
class RecordingSpool {
public:
    RecordingSpool();
    ~RecordingSpool();
    RecordingSpool(const RecordingSpool &) = delete;
    RecordingSpool &operator=(const RecordingSpool &) = delete;

    // False when no temporary file could be made; errorText() says why.
    bool ok() const { return fd >= 0; }
    // Appends a block whole; false when any byte did not reach the file (a full disk, a file size
    // limit, an I/O error). A failed append keeps what was appended before it and counts nothing of
    // the block.
    bool append(const QByteArray &block);
    // Bytes appended, in order.
    qint64 size() const { return length; }
    // Hands every appended byte, in order, to `take` in pieces of at most a few hundred kilobytes;
    // false when reading fails or `take` returns false.
    bool readPieces(const std::function<bool(const QByteArray &piece)> &take) const;

    QString errorText() const { return error; }

private:
    int fd = -1;
    qint64 length = 0;
    QString error;
};
