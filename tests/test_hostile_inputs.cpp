// Inputs that try to hurt: files that are no regular files, headers whose fields would size
// buffers far beyond what the file holds, and every crafted file of the fuzzers' corpus (WAV
// headers, damaged and cut files of other formats), each through the header parser, both read
// operations, the file analysis and the decoding of any format under a memory limit.

#include "window/FileInformation.h"
#include "sound/AudioDecoder.h"
#include "sound/ChunkAnalysis.h"
#include "sound/SoundFileCheck.h"
#include "sound/SoundSource.h"
#include "sound/WavFrameReader.h"
#include "sound/WavReader.h"
#include "support/FileFaults.h"
#include "support/WavFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace WavFixtures;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// The memory the process has mapped now (VmSize), in bytes; 0 when unknown.
qint64 mappedNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').constFirst().toLongLong() * 1024;
    }
    return 0;
}

// Runs `body` in a child process that may map at most `room` bytes more than it has already (a
// sanitizer's shadow memory counts as had), and returns its exit status: the body's result, or
// 128 + the signal that ended it (an allocation refused by the limit aborts).
int underMemoryLimit(qint64 room, const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(mappedNow() + room), static_cast<rlim_t>(mappedNow() + room)};
        setrlimit(RLIMIT_AS, &limit);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Both read operations, the file check and the analysis at chunk size n on one file, then the
// renderer's check and analysis of any format, in the child. Exit status: 0 all agree and end in
// order, 1 the operations or the file check disagree on readability, 2 the frame counts differ,
// 3 the analysis disagrees with them, 4 the analysis gave entries it could not have, 5 the
// renderer's check and its analysis disagree, 6 that analysis gave entries it could not have,
// 7 it differs from the WAV analysis of a WAV file.
int readEveryWay(const QString &path, int n)
{
    const Result<WavData> whole = readWavWhole(path);
    WavFrameReader reader;
    const bool opened = reader.open(path);
    if (static_cast<bool>(whole) != opened || isReadableSoundFile(path) != opened)
        return 1;
    if (whole && whole->frames != reader.frameCount())
        return 2;
    FrequencyList entries;
    std::vector<double> levels;
    const AnalysisOutcome outcome = analyseFile(path, n, entries, levels, nullptr, 1);
    if ((outcome == AnalysisOutcome::Done) != opened)
        return 3;
    if (opened && static_cast<qint64>(entries.size()) != reader.frameCount() / n)
        return 4;

    const bool accepted = static_cast<bool>(checkSoundFile(path));
    FrequencyList anyEntries;
    std::vector<double> anyLevels;
    const SoundAnalysis any = analyseSoundFile(path, n, anyEntries, anyLevels);
    if ((any.outcome == AnalysisOutcome::Done) != accepted)
        return 5;
    if (accepted && static_cast<qint64>(anyEntries.size()) != any.frames / n)
        return 6;
    if (opened && (anyEntries != entries || anyLevels != levels))
        return 7;
    return 0;
}

} // namespace

class TestHostileInputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void specialFiles_data();
    void specialFiles();
    void hugeChannelCount_data();
    void hugeChannelCount();
    void craftedHeaders_data();
    void craftedHeaders();

private:
    QTemporaryDir m_dir;
};

// As the programs do at start-up: a size field must not make FFmpeg take gigabytes at once.
void TestHostileInputs::initTestCase()
{
    AudioDecoder::limitLibraryAllocations();
}

void TestHostileInputs::specialFiles_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : specialFileKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// Anything but a regular file is refused at once by every operation that opens an input (a FIFO
// would block the open for ever, /dev/zero would never end).
void TestHostileInputs::specialFiles()
{
    QFETCH(QString, kind);
    const QString path = makeSpecialFile(m_dir.path(), kind);
    QVERIFY2(!path.isEmpty(), qPrintable(kind));

    const Result<WavData> refused = readWavWhole(path);
    QVERIFY(!refused);
    QVERIFY(!refused.failure().reason.isEmpty());
    WavFrameReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY(!reader.isOpen());
    QVERIFY(!isReadableSoundFile(path));
    FrequencyList entries{{1.0}};
    std::vector<double> levels{1.0};
    QCOMPARE(analyseFile(path, 1024, entries, levels, nullptr, 1), AnalysisOutcome::Unreadable);
    QVERIFY(entries.empty() && levels.empty());
    QVERIFY(!fileInformationReport(path));
}

void TestHostileInputs::hugeChannelCount_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("dataBytes"); // less than one frame of 65535 channels
    for (int n : {1024, 16384, 131072}) {
        QTest::addRow("no data, chunk size %d", n) << n << 0;
        QTest::addRow("1000 bytes, chunk size %d", n) << n << 1000;
    }
}

// A 65535-channel header over less data than one frame holds no frame: both operations and the
// analysis agree on that, and nothing is sized from the channel count alone (at 131072 that
// buffer would be 68 GB; the child may map 256 MiB).
void TestHostileInputs::hugeChannelCount()
{
    QFETCH(int, n);
    QFETCH(int, dataBytes);
    WavFixture f;
    f.channels = 65535;
    f.bitsPerSample = 8;
    f.dataTail = QByteArray(dataBytes, '\x80');
    const QString path = m_dir.filePath(QStringLiteral("channels-%1.wav").arg(dataBytes));
    QVERIFY(writeWav(path, f));
    if (dataBytes == 0)
        QCOMPARE(QFileInfo(path).size(), qint64(44));

    const int status = underMemoryLimit(256 * mebibyte, [&] {
        WavFrameReader reader;
        if (!reader.open(path) || reader.frameCount() != 0 || !reader.readFrames(n).isEmpty())
            return 10;
        return readEveryWay(path, n);
    });
    QCOMPARE(status, 0);
}

void TestHostileInputs::craftedHeaders_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(SONOQUILL_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY(names.size() >= 20);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// The fuzzers' committed corpus (readable files and crafted headers): the operations agree and
// end in order under the memory limit, at the smallest and the largest chunk size.
void TestHostileInputs::craftedHeaders()
{
    QFETCH(QString, path);
    for (int n : {1, 1024, 131072})
        QCOMPARE(underMemoryLimit(256 * mebibyte, [&] { return readEveryWay(path, n); }), 0);
}

QTEST_GUILESS_MAIN(TestHostileInputs)
#include "test_hostile_inputs.moc"
