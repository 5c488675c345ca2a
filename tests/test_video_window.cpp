// Image > Export Video in the real window: the settings and file dialogs, the video
// written off the GUI thread from the loaded file or a saved recording while the window's own
// picture stays as it was, Cancel, and the boxes for a missing, unreadable or unwritable file.

#include "window/Sonoquill.h"
#include "output/VideoEncoder.h"
#include "support/DialogReplies.h"
#include "support/JobRuns.h"
#include "support/SpoolBytes.h"
#include "support/VideoProbe.h"
#include "support/WavFixtures.h"
#include "support/WindowRuns.h"
#include "window/VideoExport.h"
#include "window/VideoSettingsDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace WavFixtures;

// Outcome is also registered at run time in initTestCase so it can pass through queued signals and
// signal spies.
Q_DECLARE_METATYPE(VideoWriter::Outcome)

namespace {

// The order matters. The file dialog is expected to show exactly this list, and the data rows pick
// filters by index.
const QStringList videoFilters{QStringLiteral("MP4 Video (*.mp4)"), QStringLiteral("Matroska Video (*.mkv)"),
                               QStringLiteral("WebM Video (*.webm)")};

// 16-bit stereo at 44100 Hz, a 440 Hz tone on both channels.
QByteArray toneSamples(double seconds)
{
    // Each frame holds two 16-bit samples, which is 4 bytes. For example, 1.5 s gives 66150 frames
    // and 132300 samples. The amplitude of 9000 keeps every sample well within the range of
    // qint16.
    const qint64 frames = std::llround(seconds * 44100);
    QByteArray bytes(static_cast<int>(frames * 4), Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(bytes.data());
    for (qint64 i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<qint16>(std::lround(9000 * std::sin(2 * std::acos(-1.0) * 440 * i / 44100.0)));
    return bytes;
}

WavFixture toneFile(double seconds)
{
    WavFixture fixture;
    fixture.channels = 2;
    // This is the same 440 Hz tone as toneSamples, written as a WAV fixture. The generator ignores
    // the channel, so both channels match.
    fixture.frames = generateFrames(std::llround(seconds * 44100), 2, [](qint64 i, int) {
        return std::llround(9000 * std::sin(2 * std::acos(-1.0) * 440 * i / 44100.0));
    });
    return fixture;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed as well, so a temporary or partial file left by an export shows
    // up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the dialogs of one Export Video saw and answered.
struct ExportDialogs {
    // Counting each dialog tells the tests how far an export got before it stopped.
    int settingsShown = 0;
    QString settingsTitle;
    QSize defaultSize;
    int defaultFps = 0;
    int fileShown = 0;
    QString fileTitle;
    QStringList nameFilters;
    QString startFolder;
    QString suggested; // the path the suggested name stands for
};

// Answers the settings dialog with size and fps (or cancels it when size is empty) and the file
// dialog with `name` in `folder` under `filter` (or cancels it when name is empty).
std::function<void(QWidget *)> exportAnswers(ExportDialogs &seen, QSize size, int fps, const QString &folder,
                                             const QString &filter, const QString &name)
{
    // seen is captured by reference, so it must outlive the DialogReplies that holds this
    // function. Any other modal is left open and unanswered.
    return [&seen, size, fps, folder, filter, name](QWidget *modal) {
        if (auto *settings = qobject_cast<VideoSettingsDialog *>(modal)) {
            ++seen.settingsShown;
            seen.settingsTitle = settings->windowTitle();
            seen.defaultSize = settings->videoSize();
            seen.defaultFps = settings->framesPerSecond();
            // A default QSize is empty, which is how a row asks for the settings dialog to be
            // cancelled.
            if (size.isEmpty()) {
                settings->reject();
                return;
            }
            // The values are typed into the dialog's own spin boxes before accept, so the export
            // reads them the same way it would read a user's input.
            settings->widthBox->setValue(size.width());
            settings->heightBox->setValue(size.height());
            settings->fpsBox->setValue(fps);
            settings->accept();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            ++seen.fileShown;
            seen.fileTitle = dialog->windowTitle();
            seen.nameFilters = dialog->nameFilters();
            seen.startFolder = dialog->directory().absolutePath();
            // value(0) gives an empty string when no file is preselected.
            seen.suggested = dialog->selectedFiles().value(0);
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            // The folder and filter are set before the name. The name may carry its own suffix or
            // be a full path, as the rows for the typed suffix and the unwritable target use.
            dialog->setDirectory(folder);
            dialog->selectNameFilter(filter);
            dialog->selectFile(name);
            // QFileDialog makes accept protected, so it is called through QDialog, and the virtual
            // call still runs the file dialog's own accept.
            static_cast<QDialog *>(dialog)->accept();
        }
    };
}

} // namespace

class TestVideoWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // This 1.5 s tone is written once in initTestCase and loaded by every test that needs a
    // readable sound file.
    QString toneWav;

    // Runs Export Video; the export started, if any, is waited for and its outcome returned.
    std::optional<VideoWriter::Outcome> exportVideo(Sonoquill &window, bool cancelAtOnce = false)
    {
        return runJob<VideoExport, VideoWriter::Outcome>(window, [&] { window.exportVideo(); }, &VideoExport::finished,
                                                         cancelAtOnce);
    }

private slots:
    void initTestCase();
    void exports_data();
    void exports();
    void refusals_data();
    void refusals();
    void dialogsCancelled_data();
    void dialogsCancelled();
    void cancelLeavesNoFile();
    void unwritableTarget();
};

void TestVideoWindow::initTestCase()
{
    qRegisterMetaType<VideoWriter::Outcome>();
    VideoEncoder::silenceLibraryLog();
    toneWav = dir.filePath(QStringLiteral("tone.wav"));
    // The return value is checked, since every export test depends on this file existing.
    QVERIFY(writeWav(toneWav, toneFile(1.5)));
}

void TestVideoWindow::exports_data()
{
    QTest::addColumn<bool>("fromRecording"); // no file loaded, a recording saved instead
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expectedCodec");

    // The container follows the written suffix: mp4 and mkv carry H.264 and webm carries VP9. When
    // the typed name already ends in .mkv, the WebM filter does not change it.
    QTest::newRow("loaded file, mp4") << false << videoFilters[0] << "clip" << "clip.mp4" << "h264";
    QTest::newRow("loaded file, webm by filter") << false << videoFilters[2] << "clip" << "clip.webm" << "vp9";
    QTest::newRow("typed suffix wins over the filter") << false << videoFilters[2] << "clip.mkv" << "clip.mkv"
                                                       << "h264";
    QTest::newRow("saved recording, mkv") << true << videoFilters[1] << "take" << "take.mkv" << "h264";
}

void TestVideoWindow::exports()
{
    QFETCH(bool, fromRecording);
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, expectedCodec);

    // Each data row gets its own folder, with spaces removed from the tag. This stops rows from
    // seeing each other's files and lets the check on the reopened folder compare exact paths.
    const QString folder = dir.filePath(QStringLiteral("exports-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    Sonoquill window;
    window.algorithmNum->setCurrentIndex(7);
    window.chunkSize->setCurrentIndex(0);
    DialogReplies replies;
    if (fromRecording) {
        // Save Recording first: the saved file is what Export Video then uses.
        window.session().recordingEnded(spoolOf(toneSamples(1.5)), std::make_shared<FrequencyList>());
        QVERIFY(window.session().recording());
        // Only the file dialog is answered, with take.wav in the row's folder. That saved path is
        // what the export later uses as its sound.
        replies.answerWith([&](QWidget *modal) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                dialog->selectFile(QDir(folder).filePath(QStringLiteral("take.wav")));
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        window.SaveRecording();
        QCOMPARE(window.savedRecording, QDir(folder).filePath(QStringLiteral("take.wav")));
    } else {
        window.loadedFilename = toneWav;
    }

    ExportDialogs seen;
    // answerWith replaces the save answer, so the export's dialogs get the export answers.
    replies.answerWith(exportAnswers(seen, QSize(64, 48), 10, folder, filter, typed));
    const std::optional<VideoWriter::Outcome> outcome = exportVideo(window);
    QVERIFY(outcome);
    QVERIFY(*outcome == VideoWriter::Outcome::Written);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(replies.leftOpen, 0);
    QCOMPARE(seen.settingsShown, 1);
    QCOMPARE(seen.settingsTitle, QStringLiteral("Export Video"));
    QCOMPARE(seen.defaultSize, QSize(1280, 720));
    QCOMPARE(seen.defaultFps, 30);
    QCOMPARE(seen.fileShown, 1);
    QCOMPARE(seen.fileTitle, QStringLiteral("Export Video"));
    QCOMPARE(seen.nameFilters, videoFilters);
    // The dialog opens beside the sound file, suggesting its name as MP4, and the export says
    // where the video went.
    const QString sound = fromRecording ? window.savedRecording : toneWav;
    QCOMPARE(seen.startFolder, QFileInfo(sound).absolutePath());
    // The suggestion keeps the sound file's folder and base name and swaps its extension for .mp4.
    // For example, tone.wav becomes tone.mp4 beside it.
    QCOMPARE(seen.suggested, QFileInfo(sound).absolutePath() + '/' + QFileInfo(sound).completeBaseName() + ".mp4");
    QCOMPARE(openNotices(window), QStringList{"Export Video|Saved as " + QDir(folder).filePath(written)});

    // The next export opens where this one saved.
    replies.answerWith(exportAnswers(seen, QSize(64, 48), 10, folder, filter, QString()));
    window.exportVideo();
    QCOMPARE(seen.startFolder, folder);

    const std::optional<VideoProbe> probe = probeVideo(QDir(folder).filePath(written), false);
    QVERIFY(probe);
    QCOMPARE(probe->videoCodec, expectedCodec);
    QCOMPARE(probe->size, QSize(64, 48));
    QCOMPARE(probe->fps, 10.0);
    QCOMPARE(probe->audioStreams, 1);
    // The export drew on a brush and picture of its own.
    QCOMPARE(WindowRuns::recordCount(window), 0);
}

void TestVideoWindow::refusals_data()
{
    QTest::addColumn<QString>("loaded"); // the loaded file; BAD a file that is no WAV file
    QTest::addColumn<QString>("saved");  // the recording saved last
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("nothing loaded or saved") << "" << "" << "File Not Opened"
                                             << "A Wav file needs to opened before rendering.";
    QTest::newRow("loaded file not a WAV file") << "BAD" << "" << "File Could Not be Loaded"
                                                << "The file BAD could not be loaded.";
    QTest::newRow("saved recording gone") << "" << "GONE" << "File Could Not be Loaded"
                                          << "The file GONE could not be loaded.";
}

void TestVideoWindow::refusals()
{
    QFETCH(QString, loaded);
    QFETCH(QString, saved);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedText);

    // The file begins with RIFF but holds no sound data. gone.wav is never created.
    const QString bad = dir.filePath(QStringLiteral("bad.wav"));
    QVERIFY(writeFile(bad, "RIFF, but not a sound"));
    const QString gone = dir.filePath(QStringLiteral("gone.wav"));
    // The placeholders are swapped for real temporary paths in both the row's input and its
    // expected text.
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("BAD"), bad).replace(QStringLiteral("GONE"), gone);
    };
    Sonoquill window;
    window.loadedFilename = place(loaded);
    window.savedRecording = place(saved);
    DialogReplies replies;
    // A refused export returns no outcome. It shows exactly one box and opens no settings or file
    // dialog.
    QVERIFY(!exportVideo(window));
    QCOMPARE(replies.dialogs, 0);
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes.front().title, expectedTitle);
    QCOMPARE(replies.boxes.front().text, place(expectedText));
}

void TestVideoWindow::dialogsCancelled_data()
{
    QTest::addColumn<QSize>("size"); // empty: the settings dialog is cancelled
    QTest::addColumn<QString>("typed"); // empty: the file dialog is cancelled
    QTest::addColumn<int>("expectedFileDialogs");

    // Cancelling the settings dialog stops the export before the file dialog appears. Cancelling
    // the file dialog comes after settings were accepted. In both cases nothing is written.
    QTest::newRow("settings cancelled") << QSize() << "clip" << 0;
    QTest::newRow("file dialog cancelled") << QSize(64, 48) << "" << 1;
}

void TestVideoWindow::dialogsCancelled()
{
    QFETCH(QSize, size);
    QFETCH(QString, typed);
    QFETCH(int, expectedFileDialogs);

    // Each row gets its own empty folder, so a stray file from one row cannot make another row
    // pass.
    const QString folder = dir.filePath(QStringLiteral("cancelled-%1").arg(expectedFileDialogs));
    QVERIFY(QDir().mkpath(folder));
    Sonoquill window;
    window.loadedFilename = toneWav;
    ExportDialogs seen;
    DialogReplies replies(exportAnswers(seen, size, 10, folder, videoFilters[0], typed));
    QVERIFY(!exportVideo(window));
    QCOMPARE(seen.settingsShown, 1);
    QCOMPARE(seen.fileShown, expectedFileDialogs);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(entriesOf(folder), QStringList());
}

void TestVideoWindow::cancelLeavesNoFile()
{
    const QString folder = dir.filePath(QStringLiteral("cancel"));
    QVERIFY(QDir().mkpath(folder));
    // A 20 s tone keeps the export running long enough for the cancel to arrive while it is still
    // working.
    const QString longer = dir.filePath(QStringLiteral("longer.wav"));
    QVERIFY(writeWav(longer, toneFile(20)));
    Sonoquill window;
    window.loadedFilename = longer;
    ExportDialogs seen;
    DialogReplies replies(exportAnswers(seen, QSize(640, 480), 30, folder, videoFilters[0], QStringLiteral("clip")));
    // The cancel outcome must still be reported, with no error box and no file, not even a partial
    // one, left in the folder.
    const std::optional<VideoWriter::Outcome> outcome = exportVideo(window, true);
    QVERIFY(outcome);
    QVERIFY(*outcome == VideoWriter::Outcome::Cancelled);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(entriesOf(folder), QStringList());
}

void TestVideoWindow::unwritableTarget()
{
    const QString folder = dir.filePath(QStringLiteral("unwritable"));
    QVERIFY(QDir().mkpath(folder));
    Sonoquill window;
    window.loadedFilename = toneWav;
    ExportDialogs seen;
    // The full path is typed into a subfolder that does not exist. Writing fails, and the folder
    // shows that the missing subfolder was not created either.
    const QString target = QDir(folder).filePath(QStringLiteral("missing/clip.mp4"));
    DialogReplies replies(exportAnswers(seen, QSize(64, 48), 10, folder, videoFilters[0], target));
    const std::optional<VideoWriter::Outcome> outcome = exportVideo(window);
    QVERIFY(outcome);
    QVERIFY(*outcome == VideoWriter::Outcome::Failed);
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes.front().title, QStringLiteral("File Not Saved"));
    QCOMPARE(replies.boxes.front().text, QStringLiteral("The file %1 could not be saved.").arg(target));
    QCOMPARE(entriesOf(folder), QStringList());
}

QTEST_MAIN(TestVideoWindow)
#include "test_video_window.moc"
