// Record, Stop Recording and Save Recording through the real window. The microphone is an ALSA
// file PCM whose input is known audio.

#include "window/RunTimeDisplay.h"
#include "runs/FileRun.h"
#include "sound/SoundDevices.h"
#include "support/DialogReplies.h"
#include "support/RunRecorder.h"
#include "support/SpoolBytes.h"
#include "support/WavFixtures.h"
#include "support/WindowRuns.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace WindowRuns;

namespace {
constexpr int N = 1024;
constexpr double rate = 44100;

// One block of N stereo frames: left and right each a sine of the given frequency (0: silence).
QByteArray block(double left, double right)
{
    QByteArray bytes(4 * N, '\0');
    for (int i = 0; i < N; ++i) {
        const double t = i / rate;
        const auto l = static_cast<qint16>(left > 0 ? 10000 * std::sin(2 * M_PI * left * t) : 0);
        const auto r = static_cast<qint16>(right > 0 ? 10000 * std::sin(2 * M_PI * right * t) : 0);
        qToLittleEndian(l, bytes.data() + 4 * i);
        qToLittleEndian(r, bytes.data() + 4 * i + 2);
    }
    return bytes;
}

// Two-tone, two-tone, silence, a tone above the cap, two-tone.
QByteArray knownInput()
{
    return block(440, 1000) + block(440, 1000) + block(0, 0) + block(9000, 9000) + block(440, 1000);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The x of each Frequency Dots record; in a recording chunk p lands at x = (p - 1) / (p + 1).
QList<double> dotXs(const Sonoquill &window)
{
    QList<double> xs;
    const RenderList::View records = window.session().picture().view();
    for (int i = 0; i < records.length(); ++i)
        xs << records.get(i)->geometry[0];
    return xs;
}

// Answers the save dialog with `path`.
std::unique_ptr<DialogReplies> saveAs(const QString &path)
{
    return std::make_unique<DialogReplies>([path](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("wav"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Wav Files (*.wav)")});
        QVERIFY(dialog->filter() & QDir::Hidden);
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
    });
}

QIcon icon(const Sonoquill &window, const char *name)
{
    return QIcon(window.resource_path(QString::fromLatin1(name)));
}

bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.pixmap(48).toImage() == b.pixmap(48).toImage();
}
} // namespace

class RecordingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drawsWhatItHearsAndKeepsEveryBlock();
    void savedRecordingHasCanonicalHeaderAndOpensAgain();
    void saveWithoutRecordingDoesNothing();
    void saveDuringRecordingSavesThePreviousOne();
    void stopBeforeFirstBlockGivesEmptyRecording();
    void titleFollowsRecording();
    void blinkAlternatesAndKeepsItsPhase();
    void recordDuringFileRunDoesNothing();
    void stopRenderEndsRecording();
    void missingInputDeviceEndsInOrder();
    void timeDisplayCountsTheRecording();

private:
    void recordSome(int drawnRecords);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Sonoquill> window;
};

void RecordingWindowTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(sonoquill_test::sound::useFilePcm(dir->path(), knownInput()).ok);
    window = std::make_unique<Sonoquill>();
    window->chunkSize->setCurrentIndex(0); // 1024
}

void RecordingWindowTest::cleanup()
{
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
    window.reset();
    dir.reset();
}

// Records until the picture holds `drawnRecords` records, then stops and waits for the end.
void RecordingWindowTest::recordSome(int drawnRecords)
{
    window->RecordSoundData();
    QVERIFY(window->session().runs().current());
    QVERIFY(waitForRecords(*window, drawnRecords));
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
}

void RecordingWindowTest::drawsWhatItHearsAndKeepsEveryBlock()
{
    recordSome(3);
    QVERIFY(window->session().recording());
    QVERIFY(window->session().frequencies());
    const FrequencyList &entries = *window->session().frequencies();
    QVERIFY(entries.size() >= 5);
    const double bin = rate / N;
    for (int p : {0, 1, 4}) {
        QCOMPARE(entries[p].size(), size_t(2));
        QVERIFY2(std::abs(entries[p][0] - 440) <= bin, qPrintable(QString::number(entries[p][0])));
        QVERIFY2(std::abs(entries[p][1] - 1000) <= bin, qPrintable(QString::number(entries[p][1])));
    }
    QCOMPARE(entries[2], (FreqEntry{0, 0})); // silence
    QCOMPARE(entries[3], (FreqEntry{0, 0})); // above the cap
    // Every block is kept, drawn or not.
    QCOMPARE(window->session().recording()->size(), static_cast<qint64>(entries.size()) * 4 * N);
    QVERIFY(spooledBytes(*window->session().recording()).startsWith(knownInput()));

    // Chunks 2 and 3 are not drawn; the next drawn chunk keeps index 4: x = 3/5.
    QList<double> early;
    for (double x : dotXs(*window))
        if (x < 0.62)
            early << x;
    QCOMPARE(early.size(), 3);
    QCOMPARE(early[0], -1.0);
    QCOMPARE(early[1], 0.0);
    QCOMPARE(early[2], 0.6);
}

void RecordingWindowTest::savedRecordingHasCanonicalHeaderAndOpensAgain()
{
    recordSome(3);
    const QByteArray recording = spooledBytes(*window->session().recording());
    const QString path = dir->filePath(QStringLiteral("take"));
    {
        const auto answer = saveAs(path);
        window->SaveRecording();
        QCOMPARE(answer->answered(), 1);
    }
    // A name typed without a suffix gets ".wav".
    const QByteArray saved = readAll(path + QStringLiteral(".wav"));
    const quint32 d = static_cast<quint32>(recording.size());
    QCOMPARE(saved.size(), 44 + recording.size());
    QByteArray header;
    const auto put32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    const auto put16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header += "RIFF";
    put32(qToLittleEndian<quint32>(36 + d));
    header += "WAVEfmt ";
    put32(qToLittleEndian<quint32>(16));
    put16(qToLittleEndian<quint16>(1));
    put16(qToLittleEndian<quint16>(2));
    put32(qToLittleEndian<quint32>(44100));
    put32(qToLittleEndian<quint32>(176400));
    put16(qToLittleEndian<quint16>(4));
    put16(qToLittleEndian<quint16>(16));
    header += "data";
    put32(qToLittleEndian<quint32>(d));
    QCOMPARE(saved.left(44), header);
    QVERIFY(saved.mid(44) == recording);

    // The saved file loads and renders like any other.
    window->loadedFilename = path + QStringLiteral(".wav");
    QVERIFY(window->checkFile());
    window->session().picture().clear();
    window->renderImage();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(recordCount(*window), static_cast<int>(recording.size() / (4 * N)));
}

void RecordingWindowTest::saveWithoutRecordingDoesNothing()
{
    DialogReplies replies([](QWidget *widget) { widget->close(); });
    window->SaveRecording();
    QCOMPARE(replies.answered(), 0);
}

void RecordingWindowTest::saveDuringRecordingSavesThePreviousOne()
{
    recordSome(1);
    const QByteArray previous = spooledBytes(*window->session().recording());
    window->RecordSoundData();
    QVERIFY(window->session().runs().current());
    const QString path = dir->filePath(QStringLiteral("previous.wav"));
    {
        const auto answer = saveAs(path);
        window->SaveRecording();
    }
    QVERIFY(readAll(path).mid(44) == previous);
}

// A stop that comes while the input is still being opened: an empty recording, saved as a
// 44-byte file.
void RecordingWindowTest::stopBeforeFirstBlockGivesEmptyRecording()
{
    window->RecordSoundData();
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(window->session().recording());
    QCOMPARE(window->session().recording()->size(), qint64(0));
    const QString path = dir->filePath(QStringLiteral("empty.wav"));
    const auto answer = saveAs(path);
    window->SaveRecording();
    QCOMPARE(readAll(path).size(), 44);
}

void RecordingWindowTest::titleFollowsRecording()
{
    window->RecordSoundData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - Recording"));
    window->StopRecordData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill"));

    window->loadedFilename = QStringLiteral("/music/a.wav");
    window->RecordSoundData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - Recording"));
    window->StopRecordData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - /music/a.wav"));
}

// The shared action blinks between the two icons; a stop shows the plain icon again and keeps the
// phase, so the next recording continues the alternation.
void RecordingWindowTest::blinkAlternatesAndKeepsItsPhase()
{
    const QIcon plain = icon(*window, "icons/48x48/Record.png");
    const QIcon lit = icon(*window, "icons/48x48/Record-Stop.png");
    QVERIFY(!sameIcon(plain, lit));
    window->RecordSoundData();
    QVERIFY(window->timer->isActive());
    QCOMPARE(window->timer->interval(), 1000);
    window->AnimateRecordButton();
    QVERIFY(sameIcon(window->record_act->icon(), lit));
    window->AnimateRecordButton();
    QVERIFY(sameIcon(window->record_act->icon(), plain));
    window->AnimateRecordButton();
    QVERIFY(sameIcon(window->record_act->icon(), lit));
    window->StopRecordData();
    QVERIFY(!window->timer->isActive());
    QVERIFY(sameIcon(window->record_act->icon(), plain));
    QVERIFY(waitUntilIdle(*window));

    window->RecordSoundData();
    window->AnimateRecordButton(); // continues the phase: the plain icon first
    QVERIFY(sameIcon(window->record_act->icon(), plain));
    window->AnimateRecordButton();
    QVERIFY(sameIcon(window->record_act->icon(), lit));
}

void RecordingWindowTest::recordDuringFileRunDoesNothing()
{
    WavFixtures::WavFixture fixture;
    fixture.frames = WavFixtures::generateFrames(200 * N, 1, [](qint64 frame, int) { return frame % 100; });
    const QString path = dir->filePath(QStringLiteral("long.wav"));
    QVERIFY(WavFixtures::writeWav(path, fixture));
    window->loadedFilename = path;
    window->PlaySoundData();
    const auto fileRun = window->session().runs().current();
    window->RecordSoundData();
    QCOMPARE(window->session().runs().current(), fileRun);
    QVERIFY(!window->timer->isActive());
    QVERIFY(window->titleoverridetext.isEmpty());
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(!window->session().recording());
}

void RecordingWindowTest::stopRenderEndsRecording()
{
    window->RecordSoundData();
    QVERIFY(waitForRecords(*window, 1));
    window->StopSoundData();
    QVERIFY(!window->session().runs().current());
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill"));
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(window->session().recording());
    QVERIFY(spooledBytes(*window->session().recording()).startsWith(knownInput().left(4 * N)));
}

// No input device: the worker ends in order, the window says so once, and keeps working.
void RecordingWindowTest::missingInputDeviceEndsInOrder()
{
    window.reset();
    QVERIFY(sonoquill_test::sound::useNoDevice(dir->path()));
    window = std::make_unique<Sonoquill>();
    DialogReplies replies;
    window->RecordSoundData();
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(QTest::qWaitFor([&] { return replies.answered() == 1; }, 5000));
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes.constFirst().title, QStringLiteral("Recording Stopped"));
    QVERIFY(!window->session().recording());
    // The title and blink stay until a stop command, as for any recording.
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - Recording"));
    window->StopRecordData();
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill"));
    window->RecordSoundData();
    QVERIFY(window->session().runs().current());
}

// While recording the toolbar shows how long it has gone on, from "0:00"; a stop empties it. The
// canvas keeps its place and size. Paced by the PulseAudio daemon, so the recording stays small.
void RecordingWindowTest::timeDisplayCountsTheRecording()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("needs the PulseAudio daemon of tests/sound/with-sound.sh");
    window->resize(1000, 800);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect canvasBefore = window->canvas->geometry();
    QCOMPARE(window->timeDisplay->text(), QString());

    window->RecordSoundData();
    QCOMPARE(window->timeDisplay->text(), QStringLiteral("0:00"));
    QTRY_COMPARE_WITH_TIMEOUT(window->timeDisplay->text(), QStringLiteral("0:01"), 3000);
    QVERIFY(window->session().runs().running());
    QCOMPARE(window->canvas->geometry(), canvasBefore);
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
    QCOMPARE(window->timeDisplay->text(), QString());
    QCOMPARE(window->canvas->geometry(), canvasBefore);
}

QTEST_MAIN(RecordingWindowTest)
#include "test_recording_window.moc"
