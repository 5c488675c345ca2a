#pragma once

// Faults a test can inject into the file system without root: a full disk, and inputs that are
// no regular files.

#include <QString>
#include <QStringList>

#include <sys/resource.h>

// While it lives, no file this process writes can grow past `bytes`: a write beyond fails with
// EFBIG, as on a full disk (SIGXFSZ, which would end the process, is ignored meanwhile). Writes
// to pipes and terminals are not limited. Restores the earlier limit and signal action.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Sets the limit and ignores SIGXFSZ in the calling process: for a child between fork and
    // exec (QProcess::setupChildProcess), where nothing needs restoring.
    static void applyForever(qint64 bytes);

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// The kinds of input that are no regular file, as makeSpecialFile names them.
QStringList specialFileKinds();

// A file of the given kind inside `folder` ("FIFO", "socket", "character device", "folder",
// "link to a FIFO"); the character device is /dev/zero, which never ends. Empty on failure.
QString makeSpecialFile(const QString &folder, const QString &kind);
