// Reading WAV files whole and by frames, what is refused, and the 16-bit writer.

#include "sound/SampleDecoding.h"
#include "sound/WavFrameReader.h"
#include "sound/WavReader.h"
#include "sound/WavWriter.h"
#include "support/FailureText.h"
#include "support/Unprivileged.h"
#include "support/WavFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <limits>

using namespace WavFixtures;

// Lets whole WavFixture descriptions go in a QTest column, so each row of layouts_data can change
// a few fields of one base fixture.
Q_DECLARE_METATYPE(WavFixtures::WavFixture)

namespace {

// (stored value, value the analysis sees) pairs covering each width's extremes.
using ValuePairs = QVector<QPair<qint64, double>>;

// Four (stored, analysis) pairs per width, chosen to hit that width's smallest and largest values.
ValuePairs valuesForBits(int bits)
{
    switch (bits) {
    case 8:
        // 8-bit samples reach the analysis as their raw unsigned bytes, 128 included, with no
        // shift into a signed range.
        return {{0, 0}, {255, 255}, {128, 128}, {1, 1}};
    case 16:
        return {{-32768, -32768}, {32767, 32767}, {0, 0}, {-1, -1}};
    // 24-bit samples are scaled by 256 into the 32-bit range: -8388608 x 256 = -2147483648,
    // 8388607 x 256 = 2147483392, and -1 becomes -256.
    case 24:
        return {{-8388608, -2147483648.0}, {8388607, 2147483392.0}, {-1, -256}, {1, 256}};
    // Any other width gets the 32-bit pairs. Of the widths formats_data uses, only 32 reaches
    // here.
    default:
        return {{std::numeric_limits<std::int32_t>::min(), -2147483648.0},
                {std::numeric_limits<std::int32_t>::max(), 2147483647.0},
                {-1, -1},
                {65536, 65536}};
    }
}

// Channel 0 counts up from 1000 and channel 1 from -1000, so every sample, and both channels, can
// be told apart in the bytes. Each frame is 4 bytes, as the blockAlign check in readFramesInPieces
// shows.
WavFixture stereo16(int frames)
{
    WavFixture f;
    f.channels = 2;
    f.frames = generateFrames(frames, 2, [](qint64 i, int c) { return (c ? -1000 : 1000) + i; });
    return f;
}

// Writes value over four bytes at offset, least significant byte first, as RIFF stores its sizes.
// The array is taken by value and returned with the change.
QByteArray patched32(QByteArray bytes, int offset, quint32 value)
{
    for (int b = 0; b < 4; ++b)
        bytes[offset + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    return bytes;
}

} // namespace

class TestWavReader : public QObject {
    Q_OBJECT

private:
    // Holds every file the rows write.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void formats_data();
    void formats();
    void layouts_data();
    void layouts();
    void refusals_data();
    void refusals();
    void readFramesInPieces();
    void missingFile();

    void writerHeader_data();
    void writerHeader();
    void writerReplacesExistingFile();
    void writerFailures_data();
    void writerFailures();
};

void TestWavReader::formats_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    for (int bits : {8, 16, 24, 32}) {
        for (int channels : {1, 2, 4}) {
            // 8000 Hz for 8-bit, otherwise 44100 plus the width, so every width gets its own rate.
            const int rate = bits == 8 ? 8000 : 44100 + bits;
            QTest::addRow("%d-bit, %d channels", bits, channels) << bits << channels << rate;
        }
    }
}

// Every width and channel count: header fields, the analysis value of every sample, the raw
// bytes, and both operations agreeing.
void TestWavReader::formats()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    const ValuePairs values = valuesForBits(bits);
    const int frameCount = 5; // odd, so 8-bit mono needs a pad byte after its data
    WavFixture f;
    f.bitsPerSample = bits;
    f.channels = channels;
    f.sampleRate = static_cast<quint32>(rate);
    // Sample (i, c) takes pair (i + c) mod 4. Each channel therefore starts at a different pair,
    // and over five frames it meets every pair.
    f.frames = generateFrames(frameCount, channels,
                              [&](qint64 i, int c) { return values[static_cast<int>((i + c) % values.size())].first; });
    // An odd-length chunk after the data, which must not be read as samples.
    f.chunksAfterData.push_back({"LIST", "abc"});
    const QString file = path(QStringLiteral("format-%1-%2.wav").arg(bits).arg(channels));
    QVERIFY(writeWav(file, f));

    const Result<WavData> data = readWavWhole(file);
    QVERIFY2(data, qPrintable(failureText(data)));
    QCOMPARE(data->channels, channels);
    QCOMPARE(data->sampleWidth, bits / 8);
    QCOMPARE(data->sampleRate, rate);
    QCOMPARE(data->frames, qint64(frameCount));
    // The bytes are kept exactly as stored, not converted to analysis values.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(data->bytes.data()), static_cast<int>(data->bytes.size())),
             encodeFrames(f));

    std::vector<double> block(static_cast<size_t>(frameCount));
    for (int c = 0; c < channels; ++c) {
        // decodeChannel pulls one channel out of the interleaved frames and must agree with
        // value() sample for sample.
        decodeChannel(data->bytes.data(), bits / 8, channels, c, frameCount, block.data());
        for (int i = 0; i < frameCount; ++i) {
            const double expected = values[(i + c) % values.size()].second;
            QCOMPARE(data->value(i, c), expected);
            QCOMPARE(block[static_cast<size_t>(i)], expected);
        }
    }

    WavFrameReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    QCOMPARE(reader.channels(), channels);
    QCOMPARE(reader.sampleWidth(), bits / 8);
    QCOMPARE(reader.sampleRate(), rate);
    QCOMPARE(reader.frameCount(), data->frames);
    // Asking for ten frames more than exist returns only the five that are there.
    QCOMPARE(reader.readFrames(frameCount + 10), encodeFrames(f));
}

void TestWavReader::layouts_data()
{
    QTest::addColumn<WavFixture>("fixture");
    QTest::addColumn<int>("expectedFrames");

    // Seven stereo 16-bit frames of 4 bytes each: 28 bytes of data.
    const WavFixture base = stereo16(7);
    // Each row copies the base and changes only what its lambda touches.
    auto with = [&](auto change) {
        WavFixture f = base;
        change(f);
        return f;
    };
    QTest::newRow("plain") << base << 7;
    // Odd-sized chunks are followed by a pad byte, which the readers must step over to find the
    // next chunk.
    QTest::newRow("odd chunk before fmt")
        << with([](WavFixture &f) { f.chunksBeforeFormat = {{"LIST", "xyz"}}; }) << 7;
    QTest::newRow("odd chunk between fmt and data")
        << with([](WavFixture &f) { f.chunksBetween = {{"fact", "12345"}}; }) << 7;
    QTest::newRow("several chunks, odd and even")
        << with([](WavFixture &f) {
               f.chunksBeforeFormat = {{"JUNK", "1234"}, {"bext", "1"}};
               f.chunksBetween = {{"fact", "1234567"}, {"LIST", ""}, {"cue ", "12"}};
           })
        << 7;
    QTest::newRow("chunks after data") << with([](WavFixture &f) { f.chunksAfterData = {{"LIST", "1234567"}}; })
                                       << 7;
    QTest::newRow("fmt with cbSize")
        << with([](WavFixture &f) { f.formatExtra = QByteArray(2, '\0'); }) << 7;
    QTest::newRow("odd fmt size with pad byte")
        << with([](WavFixture &f) {
               f.formatExtra = "x";
               f.chunksBetween = {{"fact", "1234"}};
           })
        << 7;
    QTest::newRow("8-bit mono, odd data then a chunk")
        << with([](WavFixture &f) {
               f.channels = 1;
               f.bitsPerSample = 8;
               f.frames = generateFrames(7, 1, [](qint64 i, int) { return 100 + i; });
               f.chunksAfterData = {{"LIST", "abcd"}};
           })
        << 7;
    // Neither the RIFF size nor the byte rate is checked against the file; both readers still find
    // seven frames.
    QTest::newRow("wrong RIFF size") << with([](WavFixture &f) { f.riffSize = 4; }) << 7;
    QTest::newRow("wrong byte rate") << with([](WavFixture &f) { f.byteRate = 1; }) << 7;
    QTest::newRow("no frames") << with([](WavFixture &f) { f.frames.clear(); }) << 0;
    // A declared 26 bytes holds six whole 4-byte frames, and the 2 bytes left over are dropped.
    QTest::newRow("data size short of a whole frame") << with([](WavFixture &f) { f.dataSize = 7 * 4 - 2; }) << 6;
    // A declared size below the data wins: 12 bytes give 3 frames, and the rest of the data is
    // ignored.
    QTest::newRow("data size below the data") << with([](WavFixture &f) { f.dataSize = 3 * 4; }) << 3;
    // Sizes claiming more than the file holds: the data is what is really there.
    QTest::newRow("4 GB of data claimed") << with([](WavFixture &f) { f.dataSize = 0xFFFFFFFFu; }) << 7;
    // The 2 bytes after the seven frames make half a frame, which is dropped.
    QTest::newRow("oversized data ending in a partial frame")
        << with([](WavFixture &f) {
               f.dataSize = 0xFFFFFFF0u;
               f.dataTail = "ab";
           })
        << 7;
    QTest::newRow("oversized data, file cut inside a frame")
        << with([](WavFixture &f) {
               // The file is cut at 44 + 5 x 4 + 1 = 65 bytes: five whole frames and one byte of
               // the sixth, which is dropped.
               f.dataSize = 7 * 4;
               f.truncateTo = 44 + 5 * 4 + 1;
           })
        << 5;
}

// Layouts both operations accept, and the frame count they must agree on.
void TestWavReader::layouts()
{
    QFETCH(WavFixture, fixture);
    QFETCH(int, expectedFrames);
    const QString file = path(QStringLiteral("layout.wav"));
    QVERIFY(writeWav(file, fixture));
    // Only the first expectedFrames frames of the fixture's bytes count.
    const QByteArray expectedBytes = encodeFrames(fixture).left(expectedFrames * fixture.channels * fixture.sampleWidth());

    const Result<WavData> data = readWavWhole(file);
    QVERIFY2(data, qPrintable(failureText(data)));
    QCOMPARE(data->frames, qint64(expectedFrames));
    QCOMPARE(data->bytes.size(), static_cast<size_t>(expectedBytes.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(data->bytes.data()), expectedBytes.size()), expectedBytes);

    WavFrameReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    QCOMPARE(reader.frameCount(), data->frames);
    // A read past the end returns what remains, and the read after it returns nothing.
    QCOMPARE(reader.readFrames(1000), expectedBytes);
    QVERIFY(reader.readFrames(1).isEmpty());
}

void TestWavReader::refusals_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason"); // part of the error text, to tell refusals apart

    // Four stereo 16-bit frames. with() returns the raw file bytes, because some rows cut or patch
    // them.
    const WavFixture base = stereo16(4);
    auto with = [&](auto change) {
        WavFixture f = base;
        change(f);
        return buildWav(f);
    };
    // The reason is matched as a case-insensitive part of each reader's error text.
    QTest::newRow("empty file") << QByteArray() << "too short";
    QTest::newRow("text file") << QByteArray("This is a plain text file, not a sound.\n") << "not a RIFF WAVE";
    QTest::newRow("RIFX") << with([](WavFixture &f) { f.riffId = "RIFX"; }) << "RIFX";
    QTest::newRow("RF64") << with([](WavFixture &f) { f.riffId = "RF64"; }) << "RF64";
    QTest::newRow("RIFF of another form") << with([](WavFixture &f) { f.waveId = "AVI "; }) << "not a RIFF WAVE";
    // The cuts fall in the 44-byte canonical layout. 11 is inside the 12-byte RIFF header, 30
    // inside fmt (bytes 12 to 35), 36 right after fmt, and 40 inside the 8-byte header of the data
    // chunk.
    QTest::newRow("cut inside the RIFF header") << buildWav(base).left(11) << "too short";
    QTest::newRow("cut inside fmt") << buildWav(base).left(30) << "past the end";
    QTest::newRow("cut after fmt") << buildWav(base).left(36) << "no data chunk";
    QTest::newRow("cut inside the data chunk header") << buildWav(base).left(40) << "no data chunk";
    // Extensible, floating-point and other format tags are each refused, with wording of their
    // own.
    QTest::newRow("extensible")
        << with([](WavFixture &f) {
               f.formatTag = 0xFFFE;
               f.formatExtra = QByteArray(24, '\0');
           })
        << "extensible";
    QTest::newRow("float") << with([](WavFixture &f) {
        f.formatTag = 3;
        f.bitsPerSample = 32;
    }) << "Floating";
    QTest::newRow("ADPCM") << with([](WavFixture &f) { f.formatTag = 2; }) << "tag 2";
    QTest::newRow("no fmt") << with([](WavFixture &f) { f.omitFormat = true; }) << "no format chunk before";
    QTest::newRow("no data") << with([](WavFixture &f) { f.omitData = true; }) << "no data chunk";
    QTest::newRow("no fmt, no data") << with([](WavFixture &f) {
        f.omitFormat = true;
        f.omitData = true;
    }) << "no format chunk";
    // Data found before fmt is refused with the same wording as a file with no fmt at all.
    QTest::newRow("data before fmt") << with([](WavFixture &f) { f.dataBeforeFormat = true; })
                                     << "no format chunk before";
    QTest::newRow("two fmt chunks")
        << with([](WavFixture &f) {
               f.chunksBetween = {{"fmt ", QByteArray::fromHex("01000200401f0000007d000004001000")}};
           })
        << "more than one";
    // A fmt size beyond the file is reported as running past the end.
    QTest::newRow("fmt size of 4 GB") << with([](WavFixture &f) { f.formatSize = 0xFFFFFFFFu; }) << "past the end";
    // A format chunk under 16 bytes is refused.
    QTest::newRow("fmt size 14") << with([](WavFixture &f) { f.formatSize = 14; }) << "format chunk is too short";
    QTest::newRow("zero channels") << with([](WavFixture &f) { f.channels = 0; }) << "no channels";
    QTest::newRow("sample rate 0") << with([](WavFixture &f) { f.sampleRate = 0; }) << "rate is 0";
    // 0x80000000 is one more than the largest int, and the readers report the rate as an int.
    QTest::newRow("sample rate beyond int") << with([](WavFixture &f) { f.sampleRate = 0x80000000u; })
                                            << "out of range";
    QTest::newRow("0 bits") << with([](WavFixture &f) { f.bitsPerSample = 0; }) << "0 bits";
    QTest::newRow("12 bits") << with([](WavFixture &f) { f.bitsPerSample = 12; }) << "12 bits";
    QTest::newRow("64 bits") << with([](WavFixture &f) { f.bitsPerSample = 64; }) << "64 bits";
    // Stereo 16-bit needs a block align of 4, so both 2 and 6 are refused.
    QTest::newRow("block align too small") << with([](WavFixture &f) { f.blockAlign = 2; }) << "block align";
    QTest::newRow("block align too large") << with([](WavFixture &f) { f.blockAlign = 6; }) << "block align";
    // A chunk between fmt and data whose size points far past the end hides the data chunk.
    QTest::newRow("chunk size past the end")
        << patched32(with([](WavFixture &f) { f.chunksBetween = {{"junk", "1234"}}; }), 12 + 24 + 4, 0xFFFFFFF0u)
        << "no data chunk";
}

void TestWavReader::refusals()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("refused.wav"));
    // The same bytes go to both readers, and each must refuse them with the same reason.
    QVERIFY(writeFile(file, contents));

    const Result<WavData> refused = readWavWhole(file);
    QVERIFY(!refused);
    QVERIFY2(refused.failure().reason.contains(reason, Qt::CaseInsensitive), qPrintable(refused.failure().reason));

    WavFrameReader reader;
    QVERIFY(!reader.open(file));
    QVERIFY2(reader.errorString().contains(reason, Qt::CaseInsensitive), qPrintable(reader.errorString()));
    // A refused open leaves the reader closed: reading gives nothing and rewind fails.
    QVERIFY(!reader.isOpen());
    QVERIFY(reader.readFrames(10).isEmpty());
    QVERIFY(!reader.rewind());
}

void TestWavReader::readFramesInPieces()
{
    // Ten frames: 40 bytes.
    const WavFixture f = stereo16(10);
    const QByteArray all = encodeFrames(f);
    const QString file = path(QStringLiteral("pieces.wav"));
    QVERIFY(writeWav(file, f));

    WavFrameReader reader;
    QVERIFY(reader.open(file));
    QCOMPARE(reader.blockAlign(), 4);
    // A count of zero or less returns nothing and does not move the position; the next read still
    // starts at frame 0.
    QVERIFY(reader.readFrames(0).isEmpty());
    QVERIFY(reader.readFrames(-3).isEmpty());
    QCOMPARE(reader.readFrames(3), all.mid(0, 12));
    QCOMPARE(reader.readFrames(3), all.mid(12, 12));
    QCOMPARE(reader.readFrames(3), all.mid(24, 12));
    // Three reads of three frames leave the position at frame 9, so one frame remains.
    QCOMPARE(reader.position(), qint64(9));
    QCOMPARE(reader.readFrames(3), all.mid(36, 4)); // fewer at the end
    QVERIFY(reader.readFrames(3).isEmpty());

    // Rewind goes back to frame 0, and the next read starts over.
    QVERIFY(reader.rewind());
    QCOMPARE(reader.position(), qint64(0));
    QCOMPARE(reader.readFrames(4), all.left(16));
    QVERIFY(reader.rewind());
    QCOMPARE(reader.readFrames(100), all);

    // After close, the reader acts as it does after a refused open.
    reader.close();
    QVERIFY(!reader.isOpen());
    QVERIFY(reader.readFrames(1).isEmpty());
    QVERIFY(!reader.rewind());

    // The same reader opens another file afresh.
    WavFixture mono = f;
    mono.channels = 1;
    mono.bitsPerSample = 8;
    mono.frames = generateFrames(3, 1, [](qint64 i, int) { return 10 * i; });
    const QString other = path(QStringLiteral("pieces-mono.wav"));
    QVERIFY(writeWav(other, mono));
    // Opening another file while one is open switches to it: format, frame count and position all
    // come from the new file.
    QVERIFY(reader.open(file));
    QVERIFY(!reader.readFrames(2).isEmpty());
    QVERIFY(reader.open(other));
    QCOMPARE(reader.channels(), 1);
    QCOMPARE(reader.frameCount(), qint64(3));
    // Asking for five returns the generator's three 8-bit samples, one byte each.
    QCOMPARE(reader.readFrames(5), QByteArray::fromHex("000a14"));
}

void TestWavReader::missingFile()
{
    // Only the presence of a reason is checked, not its wording.
    const QString file = path(QStringLiteral("does-not-exist.wav"));
    const Result<WavData> refused = readWavWhole(file);
    QVERIFY(!refused);
    QVERIFY(!refused.failure().reason.isEmpty());
    WavFrameReader reader;
    QVERIFY(!reader.open(file));
    QVERIFY(!reader.errorString().isEmpty());
}

void TestWavReader::writerHeader_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("header");

    // The header depends only on channels, rate and data length. An empty recording still gets a
    // whole header and reads back with zero frames.
    QTest::newRow("recording: stereo 44100, 4 frames")
        << 2 << 44100 << QByteArray::fromHex("0100ffff00800080ff7f0000e8031800")
        << QByteArray::fromHex("52494646" "34000000" "57415645" "666d7420" "10000000" "0100" "0200" "44ac0000"
                               "10b10200" "0400" "1000" "64617461" "10000000");
    QTest::newRow("empty recording")
        << 2 << 44100 << QByteArray()
        << QByteArray::fromHex("52494646" "24000000" "57415645" "666d7420" "10000000" "0100" "0200" "44ac0000"
                               "10b10200" "0400" "1000" "64617461" "00000000");
    QTest::newRow("mono 8000, 3 frames")
        << 1 << 8000 << QByteArray::fromHex("0100ff7f0080")
        << QByteArray::fromHex("52494646" "2a000000" "57415645" "666d7420" "10000000" "0100" "0100" "401f0000"
                               "803e0000" "0200" "1000" "64617461" "06000000");
}

// The canonical header byte for byte, then the data, read back by both operations.
void TestWavReader::writerHeader()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, header);
    // The expected values read the table's frame bytes as host-order samples.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        QSKIP("the frames of this table are little-endian samples");
    const QString file = path(QStringLiteral("written.wav"));
    QVERIFY(writeWav16(file, channels, rate, frames));

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file is exactly the header followed by the frames, with nothing padded or appended.
    QCOMPARE(written.readAll(), header + frames);

    const Result<WavData> data = readWavWhole(file);
    QVERIFY(data);
    QCOMPARE(data->channels, channels);
    QCOMPARE(data->sampleWidth, 2);
    QCOMPARE(data->sampleRate, rate);
    // Frames are 2 bytes per channel, so 16 bytes of stereo give 4 frames.
    QCOMPARE(data->frames, qint64(frames.size() / (2 * channels)));
    if (!frames.isEmpty())
        QCOMPARE(data->value(0, 0), 1.0);
    WavFrameReader reader;
    QVERIFY(reader.open(file));
    QCOMPARE(reader.readFrames(100), frames);
}

void TestWavReader::writerReplacesExistingFile()
{
    const QString file = path(QStringLiteral("replaced.wav"));
    // The old file is longer than the new one, so a size of 44 + 4 shows the file was replaced,
    // not overwritten in place.
    QVERIFY(writeFile(file, "an older file that is longer than the new one will be, by far"));
    const QByteArray frames = QByteArray::fromHex("01000200");
    QVERIFY(writeWav16(file, 2, 44100, frames));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.size(), qint64(44 + 4));
    // No side file is left beside it under a name starting with replaced.wav.
    QCOMPARE(QDir(m_dir.path()).entryList(QStringList{QStringLiteral("replaced.wav*")}, QDir::Files),
             QStringList{QStringLiteral("replaced.wav")});
}

void TestWavReader::writerFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("zero channels") << "zero channels";
    QTest::newRow("sample rate 0") << "rate 0";
    QTest::newRow("partial frame") << "partial frame";
}

// A failed write returns false and leaves the file that stood there untouched.
void TestWavReader::writerFailures()
{
    QFETCH(QString, failure);
    // A fresh folder per row, so the final listing sees only what this row left there.
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("failXXXXXX")));
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("existing.wav");
    const QString file = dir.filePath(name);
    const QByteArray old = "the previous recording";
    QVERIFY(writeFile(file, old));

    int channels = 2;
    int rate = 44100;
    // 4000 bytes make 1000 whole stereo frames; chopping 2 leaves a partial frame.
    QByteArray frames(4000, '\1');
    if (failure == QLatin1String("zero channels"))
        channels = 0;
    else if (failure == QLatin1String("rate 0"))
        rate = 0;
    else if (failure == QLatin1String("partial frame"))
        frames.chop(2);

    bool written = true;
    if (failure == QLatin1String("read-only folder")) {
        // Readable and passable by the ordinary user the write runs as, writable by none.
        for (const QString &folder : {m_dir.path(), dir.path()})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
        Unprivileged user;
        // When folder permissions cannot bind this process, the refusal cannot be brought about,
        // so the row is skipped.
        if (!user.permissionsBind())
            QSKIP("Running as root and unable to drop to an ordinary user: root writes into any folder.");
        written = writeWav16(file, channels, rate, frames);
    } else {
        written = writeWav16(file, channels, rate, frames);
    }
    // Permissions are restored before the QVERIFY below, because a failing check returns at once
    // and would leave both folders unwritable for cleanup and later rows.
    for (const QString &folder : {m_dir.path(), dir.path()})
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);

    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    // A failed write leaves no other file in the folder beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

QTEST_GUILESS_MAIN(TestWavReader)
#include "test_wav_reader.moc"
