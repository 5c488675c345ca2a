// The picture and its runs without a window: file runs, refusals and failures, stops, clears and an
// early end of the session, recordings and playback, each driven through a Session on an event loop
// of its own. Runs paced by playback and recordings use the PulseAudio daemon of
// tests/sound/with-sound.sh.

#include "devices/DevicePlayback.h"
#include "devices/PlaybackRun.h"
#include "devices/RecordingRun.h"
#include "runs/Session.h"
#include "sound/SoundDevices.h"
#include "support/BrushEasel.h"
#include "support/SessionRuns.h"
#include "support/WavFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace SessionRuns;
using namespace WavFixtures;

namespace {

constexpr int rate = 44100;
// The short sweep's length: whole chunks of 1024, 2048 and 4096 frames, and a remainder no chunk takes.
constexpr int sweepFrames = 40 * 1024 + 300;

// A 16-bit sweep from 200 Hz upward, 800 Hz a second, so that every chunk has a peak of its own.
bool writeSweep(const QString &path, qint64 frames, int channels)
{
    WavFixture fixture;
    fixture.channels = channels;
    fixture.frames = generateFrames(frames, channels, [](qint64 frame, int channel) {
        const double t = double(frame) / rate;
        return static_cast<qint64>(9000 * std::sin(2 * M_PI * (200 * t + 400 * t * t) + channel));
    });
    return writeWav(path, fixture);
}

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

bool startSilent(Session &session, const RunSettings &settings)
{
    return session.startFileRun(settings, nullptr);
}

bool startPaced(Session &session, const RunSettings &settings)
{
    return session.startFileRun(settings, std::make_unique<DevicePlayback>());
}

// A recording from the default input, as the window's Record makes it.
Session::MakeRecording defaultInputRecording(int chunkSize)
{
    return [chunkSize](ChunkSink sink, Session::RecordedHook recorded, std::shared_ptr<std::atomic<bool>> stopFlag,
                       SoundWorker::Hooks hooks) {
        return std::make_shared<RecordingRun>(RecordingRun::Parameters{chunkSize, QByteArray(), {}}, std::move(sink),
                                              std::move(stopFlag), std::move(hooks), std::move(recorded));
    };
}

RunControl::MakeWorker playbackOf(const QString &path, qint64 firstFrame)
{
    return [path, firstFrame](std::shared_ptr<std::atomic<bool>> stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<PlaybackRun>(PlaybackRun::Parameters{path, firstFrame, 1024}, std::move(stopFlag),
                                             std::move(hooks));
    };
}

constexpr char needsPulse[] = "needs the PulseAudio daemon of tests/sound/with-sound.sh";

QString cannotLoad(const QString &path)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded.");
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileRunPaintsAndKeepsWhatPaintedIt_data();
    void fileRunPaintsAndKeepsWhatPaintedIt();
    void watcherSeesEveryChunkOnItsWay();
    void selectAlgorithmKnowsOnlyTwelve_data();
    void selectAlgorithmKnowsOnlyTwelve();
    void unreadableInputFailsAndLeavesThePicture_data();
    void unreadableInputFailsAndLeavesThePicture();
    void startDuringARunIsRefused();
    void stopEndsTheRunAndNothingIsDrawnAfter();
    void clearDuringARunKeepsDrawing();
    void startRightAfterAStop_data();
    void startRightAfterAStop();
    void endingTheSessionMidRunWaitsForTheWorker_data();
    void endingTheSessionMidRunWaitsForTheWorker();
    void recordingReplacesWhatPaintedThePicture();
    void recordingEndedHandsItsRecordingOver();
    void playbackDrawsNothing();

private:
    // A silent run of the sweep with Frequency Dots, to have a picture and an analysis to keep.
    void paintSweep(Session &session);

    QTemporaryDir dir;
    bool pulse = false; // runs that play or record need the harness's daemon
    QString sweep;     // mono, sweepFrames frames
    QString twoSecond; // stereo, 86 chunks of 1024 frames: a paced run lasts about two seconds
    QString longSweep; // stereo, 30 s: a paced run goes on for as long as a test needs
};

void SessionTest::initTestCase()
{
    // Before any thread starts: this sets the process's environment.
    pulse = sonoquill_test::sound::usePulse();
    QVERIFY(dir.isValid());
    sweep = dir.filePath(QStringLiteral("sweep.wav"));
    twoSecond = dir.filePath(QStringLiteral("two-seconds.wav"));
    longSweep = dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeSweep(sweep, sweepFrames, 1));
    QVERIFY(writeSweep(twoSecond, 2 * rate, 2));
    QVERIFY(writeSweep(longSweep, 30 * rate, 2));
}

void SessionTest::paintSweep(Session &session)
{
    QVERIFY(startSilent(session, {sweep, 1, 1024, std::nullopt}));
    QVERIFY(waitUntilIdle(session));
    QCOMPARE(recordCount(session), 40);
}

void SessionTest::fileRunPaintsAndKeepsWhatPaintedIt_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<qlonglong>("givenSeed"); // -1: none, one is drawn
    QTest::newRow("Sporadic Squares, seed drawn") << 12 << 1024 << -1LL;
    QTest::newRow("Triangle Stacker, seed drawn") << 9 << 2048 << -1LL;
    QTest::newRow("Sporadic Squares, seed given") << 12 << 4096 << 42LL;
}

// The run paints, and what painted the picture is kept whole: a second session given the same
// settings paints it again record for record, and another seed paints another picture.
void SessionTest::fileRunPaintsAndKeepsWhatPaintedIt()
{
    QFETCH(int, algorithm);
    QFETCH(int, chunkSize);
    QFETCH(qlonglong, givenSeed);
    const std::optional<std::uint64_t> seed =
        givenSeed < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(givenSeed));

    Session session;
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    QSignalSpy ends(&session.runs(), &RunControl::workerFinished);
    QVERIFY(!session.paintedBy());
    QVERIFY(!session.frequencies());
    QVERIFY(!session.levels());
    QVERIFY(startSilent(session, {sweep, algorithm, chunkSize, seed}));
    QVERIFY(session.running());
    QVERIFY(ends.wait(60000));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(failures.count(), 0);
    QVERIFY(!session.running());

    const std::vector<ShapeRecord> painted = recordsOf(session.picture());
    QVERIFY(!painted.empty());
    const std::optional<ShapeOrigin> origin = session.picture().origin(painted.back());
    QVERIFY(origin);
    QCOMPARE(origin->run.path, sweep);
    QCOMPARE(origin->run.algorithm, algorithm);
    QCOMPARE(origin->run.chunkSize, chunkSize);

    QVERIFY(session.paintedBy());
    const RunSettings paintedBy = *session.paintedBy();
    QCOMPARE(paintedBy.input, sweep);
    QCOMPARE(paintedBy.algorithm, algorithm);
    QCOMPARE(paintedBy.chunkSize, chunkSize);
    QVERIFY(paintedBy.seed);
    if (seed)
        QCOMPARE(*paintedBy.seed, *seed);

    QVERIFY(session.inputHash().valid());
    QCOMPARE(session.inputHash().get(), fileSha256(sweep));

    const size_t chunks = sweepFrames / chunkSize;
    QVERIFY(session.frequencies());
    QVERIFY(session.levels());
    QCOMPARE(session.frequencies()->size(), chunks);
    QCOMPARE(session.levels()->size(), chunks);

    Session again;
    QVERIFY(startSilent(again, paintedBy));
    QVERIFY(waitUntilIdle(again));
    QVERIFY(identicalRecords(recordsOf(again.picture()), painted));

    Session otherSeed;
    QVERIFY(startSilent(otherSeed, {sweep, algorithm, chunkSize, *paintedBy.seed + 1}));
    QVERIFY(waitUntilIdle(otherSeed));
    QVERIFY(!identicalRecords(recordsOf(otherSeed.picture()), painted));
}

// The window watches a run's chunks on their way to the brush: each chunk passes once, in order,
// and what the watcher hands on is what the picture gets.
void SessionTest::watcherSeesEveryChunkOnItsWay()
{
    struct Watched {
        std::mutex mutex;
        int begins = 0;
        std::vector<int> indices;
    };
    auto watched = std::make_shared<Watched>();
    const Session::SinkWrapper watch = [watched](ChunkSink brushSink) {
        ChunkSink sink;
        sink.begin = [watched, begin = brushSink.begin](std::shared_ptr<const FrequencyList> entries) {
            {
                std::lock_guard<std::mutex> guard(watched->mutex);
                ++watched->begins;
            }
            begin(std::move(entries));
        };
        sink.draw = [watched, draw = brushSink.draw](const FreqEntry &entry, int index, double level) {
            {
                std::lock_guard<std::mutex> guard(watched->mutex);
                watched->indices.push_back(index);
            }
            draw(entry, index, level);
        };
        return sink;
    };

    Session session;
    const RunSettings settings{sweep, 12, 1024, std::uint64_t(5)};
    QVERIFY(session.startFileRun(settings, nullptr, watch));
    QVERIFY(waitUntilIdle(session));
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[size_t(i)] = i;
    {
        std::lock_guard<std::mutex> guard(watched->mutex);
        QCOMPARE(watched->begins, 1);
        QCOMPARE(watched->indices, expected);
    }
    Session unwatched;
    QVERIFY(startSilent(unwatched, settings));
    QVERIFY(waitUntilIdle(unwatched));
    QVERIFY(identicalRecords(recordsOf(session.picture()), recordsOf(unwatched.picture())));
}

void SessionTest::selectAlgorithmKnowsOnlyTwelve_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("known");
    QTest::newRow("none below the first") << 0 << false;
    QTest::newRow("the first") << 1 << true;
    QTest::newRow("the last") << 12 << true;
    QTest::newRow("none after the last") << 13 << false;
    QTest::newRow("negative") << -1 << false;
}

void SessionTest::selectAlgorithmKnowsOnlyTwelve()
{
    QFETCH(int, algorithm);
    QFETCH(bool, known);
    Session session;
    QCOMPARE(session.selectAlgorithm(algorithm), known);
}

void SessionTest::unreadableInputFailsAndLeavesThePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // empty: no such file
    QTest::addColumn<bool>("played");

    WavFixture cutInHeader;
    cutInHeader.frames = generateFrames(4096, 1, [](qint64, int) { return 1000; });
    cutInHeader.truncateTo = 30;
    const QByteArray brokenHeader = buildWav(cutInHeader);
    const QByteArray text = "these are not the sounds you are looking for\n";

    QTest::newRow("missing, silent") << QStringLiteral("missing.wav") << QByteArray() << false;
    QTest::newRow("missing, played") << QStringLiteral("missing.wav") << QByteArray() << true;
    QTest::newRow("text, silent") << QStringLiteral("text.wav") << text << false;
    QTest::newRow("header cut short, silent") << QStringLiteral("cut.wav") << brokenHeader << false;
    QTest::newRow("header cut short, played") << QStringLiteral("cut.wav") << brokenHeader << true;
}

// A run over a file that cannot be read fails with the message the window shows, and neither the
// picture nor the last analysis changes; its hash is empty, so no recipe claims the file.
void SessionTest::unreadableInputFailsAndLeavesThePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, played);
    if (played && !pulse)
        QSKIP(needsPulse);
    QTemporaryDir inputs;
    const QString path = inputs.filePath(name);
    if (!contents.isEmpty())
        QVERIFY(writeFile(path, contents));

    Session session;
    paintSweep(session);
    const std::vector<ShapeRecord> before = recordsOf(session.picture());
    const auto entries = session.frequencies();
    const auto levels = session.levels();

    QSignalSpy failures(&session.runs(), &RunControl::failed);
    QSignalSpy ends(&session.runs(), &RunControl::workerFinished);
    const RunSettings settings{path, 12, 1024, std::nullopt};
    QVERIFY(played ? startPaced(session, settings) : startSilent(session, settings));
    QVERIFY(ends.wait(60000));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("Render Stopped"));
    QCOMPARE(failures.at(0).at(1).toString(), cannotLoad(path));
    QVERIFY(identicalRecords(recordsOf(session.picture()), before));
    QCOMPARE(session.frequencies(), entries);
    QCOMPARE(session.levels(), levels);
    QVERIFY(session.inputHash().valid());
    QCOMPARE(session.inputHash().get(), QByteArray());

    // The session goes on: the next run paints.
    QVERIFY(startSilent(session, {sweep, 1, 1024, std::nullopt}));
    QVERIFY(waitUntilIdle(session));
    QCOMPARE(recordCount(session), 2 * 40);
    QCOMPARE(failures.count(), 1);
}

// While a run goes, every start is refused and changes nothing: not the worker, not what painted
// the picture, not the brush's seed, so the running run paints what it would have painted alone.
void SessionTest::startDuringARunIsRefused()
{
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    const RunSettings settings{twoSecond, 12, 1024, std::uint64_t(7)};
    QVERIFY(startPaced(session, settings));
    const std::shared_ptr<SoundWorker> running = session.runs().current();
    QVERIFY(running);

    const std::vector<std::pair<const char *, std::function<bool()>>> secondStarts{
        {"a silent file run", [&] { return startSilent(session, {sweep, 9, 2048, std::uint64_t(8)}); }},
        {"a paced file run", [&] { return startPaced(session, {sweep, 9, 2048, std::nullopt}); }},
        {"a recording",
         [&] {
             return session.startRecording({QString(), 3, 1024, std::nullopt}, recordingRunSource(1024),
                                           defaultInputRecording(1024));
         }},
        {"a playback", [&] { return session.startPlayback(playbackOf(sweep, 0)); }},
    };
    for (const auto &[what, start] : secondStarts) {
        QVERIFY2(session.running(), what);
        QVERIFY2(!start(), what);
        QVERIFY2(session.runs().current() == running, what);
        QVERIFY2(session.paintedBy() && session.paintedBy()->input == twoSecond, what);
        QVERIFY2(session.paintedBy()->seed == settings.seed, what);
    }

    QVERIFY(waitUntilIdle(session));
    QCOMPARE(failures.count(), 0);
    QCOMPARE(session.inputHash().get(), fileSha256(twoSecond));
    Session alone;
    QVERIFY(startSilent(alone, settings));
    QVERIFY(waitUntilIdle(alone));
    QCOMPARE(recordCount(alone), 86);
    QVERIFY(identicalRecords(recordsOf(session.picture()), recordsOf(alone.picture())));
}

// A stop ends the run: at most the chunk being drawn when it came completes, nothing is drawn after
// the worker has ended, and the analysis done before the stop is kept.
void SessionTest::stopEndsTheRunAndNothingIsDrawnAfter()
{
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    QSignalSpy ends(&session.runs(), &RunControl::workerFinished);
    QVERIFY(startPaced(session, {longSweep, 1, 1024, std::nullopt}));
    QVERIFY(waitForRecords(session, 3));
    session.stop();
    const int atStop = recordCount(session);
    QVERIFY(!session.running());
    QVERIFY(!session.runs().current());
    QVERIFY(ends.wait(30000));
    QCOMPARE(ends.count(), 1);
    const int atEnd = recordCount(session);
    QVERIFY2(atEnd <= atStop + 1, qPrintable(QStringLiteral("%1 at the stop, %2 at the end").arg(atStop).arg(atEnd)));
    QCoreApplication::processEvents();
    QCOMPARE(recordCount(session), atEnd);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(session.runs().retiredCount(), 0);

    QVERIFY(session.frequencies());
    QCOMPARE(session.frequencies()->size(), size_t(30 * rate / 1024));
    QCOMPARE(session.inputHash().get(), fileSha256(longSweep));
    QCOMPARE(session.paintedBy()->input, longSweep);
}

// Clearing empties the picture at once; the run goes on drawing into it, later chunks only.
void SessionTest::clearDuringARunKeepsDrawing()
{
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    QVERIFY(startPaced(session, {longSweep, 1, 1024, std::nullopt}));
    QVERIFY(waitForRecords(session, 3));
    // Frequency Dots draws one dot a chunk: chunks 0 to drawnBeforeClear - 1 are drawn.
    const int drawnBeforeClear = recordCount(session);
    session.clearPicture();
    QVERIFY(recordCount(session) <= 1);
    QVERIFY(waitForRecords(session, 3));
    QVERIFY(session.running());
    session.stop();
    QVERIFY(waitUntilIdle(session));

    const std::vector<ShapeRecord> records = recordsOf(session.picture());
    QVERIFY(records.size() >= 3);
    for (const ShapeRecord &record : records) {
        const std::optional<ShapeOrigin> origin = session.picture().origin(record);
        QVERIFY(origin);
        QCOMPARE(origin->run.path, longSweep);
        QVERIFY2(origin->chunk >= drawnBeforeClear, qPrintable(QString::number(origin->chunk)));
    }
}

void SessionTest::startRightAfterAStop_data()
{
    QTest::addColumn<bool>("recordingFirst"); // a recording stopped, else a paced file run
    QTest::newRow("after a file run") << false;
    QTest::newRow("after a recording") << true;
}

// A run started while the stopped one is still finishing waits for it, then draws all of its
// own; what painted the picture and the last analysis are the new run's, whatever the old one
// hands over at its end.
void SessionTest::startRightAfterAStop()
{
    QFETCH(bool, recordingFirst);
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    if (recordingFirst)
        QVERIFY(session.startRecording({QString(), 1, 1024, std::nullopt}, recordingRunSource(1024),
                                       defaultInputRecording(1024)));
    else
        QVERIFY(startPaced(session, {longSweep, 1, 1024, std::nullopt}));
    QVERIFY(waitForRecords(session, 3));
    session.stop();
    const int atStop = recordCount(session);
    QVERIFY(startSilent(session, {sweep, 1, 1024, std::nullopt}));
    QCOMPARE(session.runs().retiredCount(), 1);
    QVERIFY(waitUntilIdle(session));

    QCOMPARE(failures.count(), 0);
    const int total = recordCount(session);
    QVERIFY2(total >= atStop + 40 && total <= atStop + 41, qPrintable(QString::number(total)));
    QCOMPARE(session.paintedBy()->input, sweep);
    QCOMPARE(session.inputHash().get(), fileSha256(sweep));
    QVERIFY(session.frequencies());
    QVERIFY(session.levels());
    QCOMPARE(session.frequencies()->size(), size_t(40));
    QCOMPARE(session.levels()->size(), size_t(40));
    QCOMPARE(bool(session.recording()), recordingFirst);
}

void SessionTest::endingTheSessionMidRunWaitsForTheWorker_data()
{
    QTest::addColumn<bool>("played");
    QTest::addColumn<int>("recordsFirst"); // drawn before the session ends
    QTest::addColumn<bool>("stoppedFirst"); // its worker retired, still finishing
    QTest::newRow("silent, at once") << false << 0 << false;
    QTest::newRow("played, while drawing") << true << 3 << false;
    QTest::newRow("played, stopped, still finishing") << true << 3 << true;
}

// The session's end shuts its worker down and waits for it; the calls the worker posted are
// dropped with the session, so none reaches it afterwards.
void SessionTest::endingTheSessionMidRunWaitsForTheWorker()
{
    QFETCH(bool, played);
    QFETCH(int, recordsFirst);
    QFETCH(bool, stoppedFirst);
    if (played && !pulse)
        QSKIP(needsPulse);
    auto session = std::make_unique<Session>();
    const RunSettings settings{longSweep, 5, 1024, std::nullopt};
    QVERIFY(played ? startPaced(*session, settings) : startSilent(*session, settings));
    std::weak_ptr<SoundWorker> worker = session->runs().current();
    QVERIFY(waitForRecords(*session, recordsFirst));
    if (stoppedFirst) {
        session->stop();
        QCOMPARE(session->runs().retiredCount(), 1);
    }
    session.reset();
    QVERIFY(worker.expired());
    QCoreApplication::processEvents();
}

// A recording paints without a file run behind it: what painted the picture is forgotten when it
// starts, and its recording and entries replace the last analysis only once it has ended.
void SessionTest::recordingReplacesWhatPaintedThePicture()
{
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    paintSweep(session);
    const auto fileEntries = session.frequencies();
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    QSignalSpy ends(&session.runs(), &RunControl::workerFinished);

    constexpr int chunkSize = 1024;
    QVERIFY(session.startRecording({QString(), 1, chunkSize, std::nullopt}, recordingRunSource(chunkSize),
                                   defaultInputRecording(chunkSize)));
    QVERIFY(session.running());
    QVERIFY(!session.paintedBy());
    QVERIFY(!session.inputHash().valid());

    QVERIFY(waitForRecords(session, 40 + 3));
    QVERIFY(!session.recording());
    QCOMPARE(session.frequencies(), fileEntries);
    const std::vector<ShapeRecord> records = recordsOf(session.picture());
    const std::optional<ShapeOrigin> origin = session.picture().origin(records.back());
    QVERIFY(origin);
    QCOMPARE(origin->run.path, QString());
    QCOMPARE(origin->run.algorithm, 1);

    session.stop();
    QVERIFY(ends.wait(30000));
    QCOMPARE(failures.count(), 0);
    QVERIFY(session.recording());
    QVERIFY(session.frequencies());
    QVERIFY(session.frequencies() != fileEntries);
    // Every block is kept, drawn or not: four bytes a stereo frame.
    QVERIFY(session.frequencies()->size() >= 3);
    QCOMPARE(session.recording()->size(), qint64(session.frequencies()->size()) * 4 * chunkSize);
    QVERIFY(!session.levels());
    QVERIFY(!session.paintedBy());
}

// What a recording's end hands over becomes the recording and the last analysis; the levels of an
// earlier file run do not stay beside entries they do not belong to.
void SessionTest::recordingEndedHandsItsRecordingOver()
{
    Session session;
    paintSweep(session);
    QVERIFY(session.levels());
    auto recording = std::make_shared<RecordingSpool>();
    QVERIFY(recording->ok());
    QVERIFY(recording->append(QByteArray(8 * 1024, '\1')));
    const auto entries = std::make_shared<const FrequencyList>(FrequencyList{{440, 880}, {0, 0}});
    session.recordingEnded(recording, entries);
    QCOMPARE(session.recording(), std::shared_ptr<const RecordingSpool>(recording));
    QCOMPARE(session.frequencies(), std::shared_ptr<const FrequencyList>(entries));
    QVERIFY(!session.levels());
    QCOMPARE(recordCount(session), 40);
}

// Playing from a moment on draws nothing and leaves what painted the picture alone.
void SessionTest::playbackDrawsNothing()
{
    if (!pulse)
        QSKIP(needsPulse);
    Session session;
    paintSweep(session);
    const std::vector<ShapeRecord> before = recordsOf(session.picture());
    const auto entries = session.frequencies();
    QSignalSpy failures(&session.runs(), &RunControl::failed);
    QSignalSpy ends(&session.runs(), &RunControl::workerFinished);

    QVERIFY(session.startPlayback(playbackOf(sweep, 20 * 1024)));
    QVERIFY(session.running());
    QVERIFY(ends.wait(30000));
    QCOMPARE(failures.count(), 0);
    QVERIFY(identicalRecords(recordsOf(session.picture()), before));
    QCOMPARE(session.frequencies(), entries);
    QCOMPARE(session.paintedBy()->input, sweep);
    QCOMPARE(session.inputHash().get(), fileSha256(sweep));

    // Its failures carry the playback's title.
    const QString missing = dir.filePath(QStringLiteral("gone.wav"));
    QVERIFY(session.startPlayback(playbackOf(missing, 0)));
    QVERIFY(ends.wait(30000));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("Playback Stopped"));
    QCOMPARE(failures.at(0).at(1).toString(), cannotLoad(missing));
    QVERIFY(identicalRecords(recordsOf(session.picture()), before));
}

QTEST_GUILESS_MAIN(SessionTest)
#include "test_session.moc"
