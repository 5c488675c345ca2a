// A recording's blocks kept on disk rather than in memory: the spool itself, a spool folder that
// fills up during a recording, and a recording of a minute whose memory does not grow with it,
// saved whole.

#include "window/Sonoquill.h"
#include "sound/RecordingSpool.h"
#include "sound/SoundDevices.h"
#include "support/DialogReplies.h"
#include "support/FileFaults.h"
#include "support/SpoolBytes.h"
#include "support/WindowRuns.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace WindowRuns;

namespace {

constexpr int blockBytes = 4 * 1024; // one block of 1024 stereo 16-bit frames

// Points the system's temporary folder at `folder` while it lives.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString &folder) : previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(folder)); }
    ~TemporaryFolder() { qputenv("TMPDIR", previous); }

private:
    QByteArray previous;
};

QByteArray pattern(int bytes, int seed)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 31 + seed) % 251);
    return data;
}

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// How many of this process's open files lie in `folder`, named or not.
int openFilesIn(const QString &folder)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The link names a file without a name as "<folder>/#<inode> (deleted)".
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length > 0 && QFile::decodeName(QByteArray(target, static_cast<int>(length))).startsWith(folder + QLatin1Char('/')))
            ++count;
    }
    return count;
}

// The window recording at chunk size 1024, with the temporary folder a fresh one of its own.
struct SpoolingWindow {
    QTemporaryDir dir;
    TemporaryFolder folder{dir.path()};
    Sonoquill window;

    SpoolingWindow() { window.chunkSize->setCurrentIndex(0); }
};

// Save Recording to `path`; true when the file holds the header and every spooled byte.
bool savesWhole(Sonoquill &window, const QString &path)
{
    const DialogReplies answer(acceptFileDialogWith(path));
    window.SaveRecording();
    QFile saved(path);
    return answer.answered() == 1 && saved.open(QIODevice::ReadOnly) &&
           saved.size() == 44 + window.session().recording()->size() && saved.seek(44) &&
           saved.readAll() == spooledBytes(*window.session().recording());
}

} // namespace

class TestRecordingSpool : public QObject {
    Q_OBJECT
private slots:
    void keepsBlocksInOrderWithoutAName();
    void noTemporaryFolderIsAReason();
    void fullSpoolFolderEndsTheRecordingInOrder();
    void longRecordingKeepsMemoryFlatAndSavesWhole();
};

// Blocks come back in order, across the reader's pieces; the folder shows no file meanwhile, so
// nothing is left behind whatever way the program ends.
void TestRecordingSpool::keepsBlocksInOrderWithoutAName()
{
    QTemporaryDir dir;
    const TemporaryFolder folder(dir.path());
    auto spoolOwner = std::make_unique<RecordingSpool>();
    RecordingSpool &spool = *spoolOwner;
    QVERIFY2(spool.ok(), qPrintable(spool.errorText()));
    QCOMPARE(openFilesIn(dir.path()), 1);
    QByteArray expected;
    for (int seed : {1, 2, 3}) {
        const QByteArray block = pattern(300 * 1024 + seed, seed); // larger than one read piece
        QVERIFY(spool.append(block));
        expected += block;
    }
    QVERIFY(spool.append(QByteArray()));
    QCOMPARE(spool.size(), qint64(expected.size()));
    QCOMPARE(spooledBytes(spool), expected);
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());

    int pieces = 0;
    QVERIFY(!spool.readPieces([&pieces](const QByteArray &) { return ++pieces < 2; }));
    QCOMPARE(pieces, 2);
    spoolOwner.reset();
    QCOMPARE(openFilesIn(dir.path()), 0);
}

void TestRecordingSpool::noTemporaryFolderIsAReason()
{
    QTemporaryDir dir;
    const TemporaryFolder folder(dir.filePath(QStringLiteral("not-there")));
    RecordingSpool spool;
    QVERIFY(!spool.ok());
    QVERIFY(spool.errorText().startsWith(QStringLiteral("no temporary file")));
    QVERIFY(!spool.append(pattern(16, 0)));
}

// The folder takes 16 and a half blocks: the recording ends by itself after 16, with the box,
// the picture of those blocks, and the 16 blocks savable.
void TestRecordingSpool::fullSpoolFolderEndsTheRecordingInOrder()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("no PulseAudio daemon: run under tests/sound/with-sound.sh");
    SpoolingWindow spooling;
    Sonoquill &window = spooling.window;
    DialogReplies replies;
    {
        const FileSizeLimit full(16 * blockBytes + blockBytes / 2);
        window.RecordSoundData();
        QVERIFY(waitUntilIdle(window));
    }
    QVERIFY(QTest::qWaitFor([&] { return replies.answered() == 1; }, 5000));
    QCOMPARE(replies.boxes.constFirst().title, QStringLiteral("Recording Stopped"));
    QVERIFY2(replies.boxes.constFirst().text.contains(QStringLiteral("temporary folder")),
             qPrintable(replies.boxes.constFirst().text));
    QVERIFY(window.session().recording());
    QCOMPARE(window.session().recording()->size(), qint64(16 * blockBytes));
    QVERIFY(window.session().frequencies());
    QCOMPARE(window.session().frequencies()->size(), size_t(16));
    QVERIFY(recordCount(window) > 0);

    QVERIFY(savesWhole(window, spooling.dir.filePath(QStringLiteral("kept.wav"))));
}

// A minute at chunk size 1024 captures 10.6 MB; kept in memory, the last 50 seconds alone would add
// 8.8 MB. With the spool the process grows by little more than the picture's records.
void TestRecordingSpool::longRecordingKeepsMemoryFlatAndSavesWhole()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("no PulseAudio daemon: run under tests/sound/with-sound.sh");
    SpoolingWindow spooling;
    Sonoquill &window = spooling.window;
    window.RecordSoundData();
    QTest::qWait(10000);
    const qint64 rssEarly = residentBytes();
    const int recordsEarly = recordCount(window);
    QTest::qWait(50000);
    const qint64 rssLate = residentBytes();
    const int recordsLate = recordCount(window);
    window.StopRecordData();
    QVERIFY(waitUntilIdle(window));

    QVERIFY(window.session().recording() && window.session().frequencies());
    const qint64 spooled = window.session().recording()->size();
    QCOMPARE(spooled, static_cast<qint64>(window.session().frequencies()->size()) * blockBytes);
    QVERIFY2(spooled >= 55 * 44100 * 4, qPrintable(QString::number(spooled)));
    const qint64 growth = rssLate - rssEarly;
    // Generous per record (a record and its share of the list's storage take well under this).
    const qint64 recordsAllowance = static_cast<qint64>(recordsLate - recordsEarly) * 512;
    const qint64 audioMeanwhile = 50LL * 44100 * 4;
    qInfo("resident growth %lld bytes over 50 s; %d records added; %lld bytes of audio spooled meanwhile",
          static_cast<long long>(growth), recordsLate - recordsEarly, static_cast<long long>(audioMeanwhile));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer keeps freed memory in quarantine and shadows what is used, so resident memory
    // says nothing of the program's own here; the optimised build checks it.
    Q_UNUSED(recordsAllowance)
#else
    QVERIFY2(growth < recordsAllowance + 1024 * 1024,
             qPrintable(QStringLiteral("grew %1 bytes for %2 records").arg(growth).arg(recordsLate - recordsEarly)));
#endif

    QVERIFY(savesWhole(window, spooling.dir.filePath(QStringLiteral("minute.wav"))));
}

QTEST_MAIN(TestRecordingSpool)
#include "test_recording_spool.moc"
