// The one safe writer behind every save: a full disk at any byte, saves onto symbolic links,
// permissions of a replaced file.

#include "base/SafeFile.h"
#include "sound/WavWriter.h"
#include "support/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture that no encoder squeezes to a few bytes; its BMP is larger than the writer's buffer.
QImage noisyPicture()
{
    QImage image(160, 120, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    return image;
}

// Writes one kind of save to `path`; true when the writer reports success.
using Save = std::function<bool(const QString &path)>;

Save saveFor(const QString &format)
{
    if (format == QLatin1String("wav")) {
        QByteArray frames(8192, '\0');
        for (int i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<char>(i * 7);
        return [frames](const QString &path) { return writeWav16(path, 2, 44100, frames); };
    }
    if (format == QLatin1String("jsonl")) {
        // Many small writes whose results the body never looks at, as a careless dump would; far
        // more than the writer buffers, so the disk fills up between two of them.
        return [](const QString &path) {
            return writeSafely(path, [](QIODevice &device) {
                for (int i = 0; i < 20000; ++i)
                    device.write(QByteArray("{\"chunk\":") + QByteArray::number(i) + "}\n");
                return true;
            });
        };
    }
    const QImage picture = noisyPicture();
    return [picture](const QString &path) { return writeImage(picture, path); };
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT

private slots:
    void fullDisk_data();
    void fullDisk();
    void symbolicLinks_data();
    void symbolicLinks();
    void notRegularFilesAreNotReplaced_data();
    void notRegularFilesAreNotReplaced();
    void permissionsKept();
    void seekBackToPatch();
};

void TestSafeFile::fullDisk_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("room"); // how much of the new file fits before the disk is full
    for (const char *format : {"png", "jpg", "bmp", "wav", "jsonl"}) {
        for (const char *room : {"nothing", "one byte", "half", "all but the last byte", "all of it"})
            QTest::addRow("%s, room for %s", format, room) << QString::fromLatin1(format) << QString::fromLatin1(room);
    }
}

// A save that runs out of room at any byte reports failure and leaves the old file byte for byte
// as it was, and no temporary file behind; with just enough room it succeeds.
void TestSafeFile::fullDisk()
{
    QFETCH(QString, format);
    QFETCH(QString, room);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Save save = saveFor(format);

    // The new file's bytes, written where there is room.
    const QString reference = dir.filePath(QStringLiteral("reference.") + format);
    QVERIFY(save(reference));
    const QByteArray expected = contentsOf(reference);
    QVERIFY(expected.size() > 100);
    QVERIFY(QFile::remove(reference));

    const QString path = dir.filePath(QStringLiteral("old.") + format);
    const QByteArray old(3 * expected.size(), 'o');
    QVERIFY(put(path, old));

    const qint64 size = expected.size();
    const qint64 limit = room == QLatin1String("nothing")    ? 0
                         : room == QLatin1String("one byte") ? 1
                         : room == QLatin1String("half")     ? size / 2
                         : room == QLatin1String("all of it") ? size
                                                              : size - 1;
    bool saved = false;
    {
        const FileSizeLimit full(limit);
        saved = save(path);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    if (limit == size) {
        QVERIFY(saved);
        QCOMPARE(contentsOf(path), expected);
    } else {
        QVERIFY(!saved);
        QCOMPARE(contentsOf(path), old);
    }
}

void TestSafeFile::symbolicLinks_data()
{
    QTest::addColumn<QString>("pointsTo");
    QTest::newRow("a file elsewhere") << "file";
    QTest::newRow("nothing (dangling)") << "missing";
    QTest::newRow("a folder") << "folder";
}

// A save onto a symbolic link replaces the link with the new file; what it pointed to is not
// touched, nor made.
void TestSafeFile::symbolicLinks()
{
    QFETCH(QString, pointsTo);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/victim.png");
    const QByteArray victim = "someone else's file";
    if (pointsTo == QLatin1String("file"))
        QVERIFY(put(target, victim));
    else if (pointsTo == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target));
    const QString link = dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(QFile::link(target, link));

    const QImage picture = noisyPicture();
    QVERIFY(writeImage(picture, link));

    const QFileInfo saved(link);
    QVERIFY(!saved.isSymLink());
    QVERIFY(saved.isFile());
    QCOMPARE(QImage(link).convertToFormat(QImage::Format_RGB32), picture);
    if (pointsTo == QLatin1String("file"))
        QCOMPARE(contentsOf(target), victim);
    else if (pointsTo == QLatin1String("folder"))
        QVERIFY(QDir(target).isEmpty());
    else
        QVERIFY(!QFileInfo::exists(target));
}

void TestSafeFile::notRegularFilesAreNotReplaced_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"FIFO", "socket", "folder", "link to a FIFO", "link to a device"})
        QTest::newRow(kind) << kind;
}

// What is no regular file is never turned into one, nor is a link through which writes reach a
// device, FIFO or socket; the save fails and leaves nothing behind.
void TestSafeFile::notRegularFilesAreNotReplaced()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (kind == QLatin1String("link to a device")) {
        path = dir.filePath(QStringLiteral("null"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else {
        path = makeSpecialFile(dir.path(), kind);
    }
    QVERIFY(!path.isEmpty());
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    struct stat before {};
    QCOMPARE(lstat(QFile::encodeName(path).constData(), &before), 0);

    QVERIFY(!replaceableBySave(path));
    QVERIFY(!writeBytesSafely(path, "bytes"));
    struct stat after {};
    QCOMPARE(lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), entries);
}

// A replaced file keeps its permission bits; a new one gets the usual 0666 less the umask.
void TestSafeFile::permissionsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("kept.wav"));
    QVERIFY(put(kept, "old"));
    QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0640) == 0);
    QVERIFY(writeWav16(kept, 2, 44100, QByteArray(16, '\1')));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(kept).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, 0640u);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QString fresh = dir.filePath(QStringLiteral("fresh.wav"));
    QVERIFY(writeWav16(fresh, 2, 44100, QByteArray(16, '\1')));
    QVERIFY(::stat(QFile::encodeName(fresh).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, 0666u & ~mask);
}

// A muxer writes its data, goes back to fill in a size it knows only at the end, then goes on at
// the end: the bytes land where they were written, buffered or not.
void TestSafeFile::seekBackToPatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("video.mp4"));
    const QByteArray body(200 * 1024, 'x'); // more than the writer buffers
    QVERIFY(writeSafely(path, [&](QIODevice &device) {
        device.write("size????");
        device.write(body);
        const qint64 end = device.pos();
        if (device.size() != end || !device.seek(4))
            return false;
        device.write("1234");
        return device.seek(end) && device.write("tail") == 4 && device.size() == end + 4;
    }));
    QCOMPARE(contentsOf(path), QByteArray("size1234") + body + "tail");
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safe_file.moc"
