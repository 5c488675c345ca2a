// File > Convert to WAV in the real window: its place in the File menu, the two file dialogs, the
// WAV written off the GUI thread (16-bit for a lossy source, a lossless source at its own width)
// and loaded as a dropped WAV file is, Cancel, and the box for a file that holds no sound.

#include "window/Sonoquill.h"
#include "sound/SoundFileCheck.h"
#include "sound/WavHeader.h"
#include "support/DialogReplies.h"
#include "support/FfmpegTool.h"
#include "support/JobRuns.h"
#include "support/WavFixtures.h"
#include "support/WindowParts.h"
#include "window/WavConversionCommand.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace WindowParts;

Q_DECLARE_METATYPE(WavConversion::Outcome)

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The data chunk of a WAV file the window reads, and its header.
std::optional<std::pair<WavHeader, QByteArray>> wavContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Result<WavHeader> header = parseWavHeader(file);
    if (!header || !file.seek(header->dataOffset))
        return std::nullopt;
    return std::make_pair(*header, file.read(header->dataBytes()));
}

// What the dialogs of one Convert to WAV saw.
struct ConversionDialogs {
    QStringList titles;
    QString openFolder; // where the dialog choosing the sound file opened
    QString suggestedFolder;
    QString suggestedName;
};

// Chooses `source` in the open dialog and, in the save dialog, `target` (or keeps the suggested
// name when it is empty); an empty source cancels the open dialog.
std::function<void(QWidget *)> conversionAnswers(ConversionDialogs &seen, const QString &source, const QString &target)
{
    return [&seen, source, target](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        seen.titles << dialog->windowTitle();
        if (dialog->acceptMode() == QFileDialog::AcceptOpen)
            seen.openFolder = dialog->directory().absolutePath();
        if (source.isEmpty()) {
            dialog->reject();
            return;
        }
        if (dialog->acceptMode() == QFileDialog::AcceptOpen) {
            dialog->selectFile(source);
        } else {
            seen.suggestedFolder = dialog->directory().absolutePath();
            seen.suggestedName = dialog->selectedFiles().value(0);
            if (!target.isEmpty())
                dialog->selectFile(target);
        }
        static_cast<QDialog *>(dialog)->accept();
    };
}

} // namespace

class TestWavConversionWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString canonical16;
    QString canonical24;

    // Runs Convert to WAV; the conversion started, if any, is waited for and its outcome returned.
    std::optional<WavConversion::Outcome> convert(Sonoquill &window, bool cancelAtOnce = false)
    {
        return runJob<WavConversionCommand, WavConversion::Outcome>(window, [&] { action(window, "&Convert to WAV...")->trigger(); },
                                                                    &WavConversionCommand::finished, cancelAtOnce);
    }

private slots:
    void initTestCase();
    void placedLastInTheFileMenu();
    void convertsAndLoads_data();
    void convertsAndLoads();
    void noSoundRefused();
    void openDialogCancelled();
    void cancelLeavesNoFile();
};

void TestWavConversionWindow::initTestCase()
{
    qRegisterMetaType<WavConversion::Outcome>();
    const auto writeTone = [&](const QString &name, int bits) {
        WavFixtures::WavFixture wav;
        wav.channels = 2;
        wav.bitsPerSample = bits;
        const double amplitude = 0.3 * std::ldexp(1.0, bits - 1);
        wav.frames = WavFixtures::generateFrames(44100, 2, [&](qint64 i, int c) {
            return std::llround(amplitude * std::sin(2 * M_PI * (440 + 110 * c) * static_cast<double>(i) / 44100));
        });
        const QString path = dir.filePath(name);
        return WavFixtures::writeWav(path, wav) ? path : QString();
    };
    canonical16 = writeTone(QStringLiteral("tone16.wav"), 16);
    canonical24 = writeTone(QStringLiteral("tone24.wav"), 24);
    QVERIFY(!canonical16.isEmpty() && !canonical24.isEmpty());
}

void TestWavConversionWindow::placedLastInTheFileMenu()
{
    Sonoquill window;
    QMenu *fileMenu = window.menuBar()->actions().value(0)->menu();
    QVERIFY(fileMenu);
    QStringList texts;
    for (QAction *action : fileMenu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("&Open Wav File..."), QStringLiteral("File &Information..."),
                                 QStringLiteral("&Render"), QStringLiteral("Render and &Play"),
                                 QStringLiteral("&Stop Render"), QStringLiteral("-"), QStringLiteral("E&xit"),
                                 QStringLiteral("-"), QStringLiteral("&Convert to WAV...")}));
    // Its mnemonic is its own within the menu.
    QStringList mnemonics;
    for (const QString &text : texts)
        if (text.contains(QLatin1Char('&')))
            mnemonics << text.mid(text.indexOf(QLatin1Char('&')) + 1, 1).toLower();
    QCOMPARE(mnemonics.count(QStringLiteral("c")), 1);
    QVERIFY(!window.findChild<QToolBar *>()->actions().contains(action(window, "&Convert to WAV...")));
}

void TestWavConversionWindow::convertsAndLoads_data()
{
    QTest::addColumn<QString>("source");    // tone16 or tone24
    QTest::addColumn<QStringList>("codec"); // how ffmpeg encodes it
    QTest::addColumn<QString>("name");      // of the encoded file
    QTest::addColumn<QString>("target");    // chosen in the save dialog; empty keeps the suggestion
    QTest::addColumn<bool>("lossless");     // the WAV holds the source's samples, else ffmpeg's 16-bit conversion
    QTest::addColumn<int>("sampleWidth");

    QTest::newRow("MP3 beside itself") << "tone16" << QStringList{"-c:a", "libmp3lame"} << "song.mp3" << "" << false << 2;
    QTest::newRow("24-bit FLAC beside itself") << "tone24" << QStringList{"-c:a", "flac"} << "hi-res.flac" << "" << true << 3;
    QTest::newRow("Opus where the user says") << "tone16" << QStringList{"-c:a", "libopus"} << "voice.opus"
                                              << "elsewhere/voice-copy" << false << 2;
    QTest::newRow("extensible WAV beside itself") << "tone24" << QStringList{"-c:a", "pcm_s24le"} << "studio.wav" << ""
                                                  << true << 3;
}

void TestWavConversionWindow::convertsAndLoads()
{
    QFETCH(QString, source);
    QFETCH(QStringList, codec);
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(bool, lossless);
    QFETCH(int, sampleWidth);

    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/elsewhere")));
    const QString canonical = source == QLatin1String("tone16") ? canonical16 : canonical24;
    const QString encoded = QDir(folder).filePath(name);
    QCOMPARE(ffmpegConvert(canonical, codec, encoded), QString());
    const QString suggested = WavConversionCommand::suggestedWavPath(encoded);
    const QString written = target.isEmpty() ? suggested : QDir(folder).filePath(target + QStringLiteral(".wav"));

    Sonoquill window;
    window.loadFiles(QStringList{canonical16});
    window.loadFile(canonical16);
    DialogReplies replies;
    ConversionDialogs seen;
    replies.answerWith(conversionAnswers(seen, encoded, target.isEmpty() ? QString() : QDir(folder).filePath(target)));
    const std::optional<WavConversion::Outcome> outcome = convert(window);
    QVERIFY(outcome);
    QCOMPARE(*outcome, WavConversion::Outcome::Written);
    QCOMPARE(seen.titles, (QStringList{QStringLiteral("Convert to WAV"), QStringLiteral("Save WAV As")}));
    QCOMPARE(seen.openFolder, QFileInfo(canonical16).absolutePath()); // beside the loaded file
    QCOMPARE(seen.suggestedFolder, QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QFileInfo(seen.suggestedName).fileName(), QFileInfo(suggested).fileName());
    QVERIFY(replies.boxes.isEmpty());

    // Loaded as a dropped WAV file is: the loaded file and the title, the file list untouched.
    QCOMPARE(window.loadedFile(), written);
    QCOMPARE(window.windowTitle(), QStringLiteral("Sonoquill - ") + written);
    QCOMPARE(window.fileChoices(), QStringList{canonical16});
    QVERIFY(isReadableSoundFile(written));
    const auto wav = wavContents(written);
    QVERIFY(wav);
    // Canonical: the 44-byte header, then the data to the end of the file.
    QCOMPARE(wav->first.dataOffset, qint64(44));
    QCOMPARE(QFileInfo(written).size(), 44 + wav->second.size());
    QCOMPARE(wav->first.sampleWidth, sampleWidth);

    QString reference = canonical;
    if (!lossless) {
        reference = QDir(folder).filePath(QStringLiteral("by-hand.wav"));
        QCOMPARE(ffmpegToPcm16(encoded, reference), QString());
    }
    const auto expected = wavContents(reference);
    QVERIFY(expected);
    QCOMPARE(wav->first.channels, expected->first.channels);
    QCOMPARE(wav->first.sampleRate, expected->first.sampleRate);
    QVERIFY2(wav->second == expected->second, qPrintable(QStringLiteral("%1 bytes against %2")
                                                             .arg(wav->second.size())
                                                             .arg(expected->second.size())));

    // The next conversion starts where this one saved.
    ConversionDialogs next;
    replies.answerWith(conversionAnswers(next, QString(), QString()));
    QVERIFY(!convert(window));
    QCOMPARE(next.openFolder, QFileInfo(written).absolutePath());
}

void TestWavConversionWindow::noSoundRefused()
{
    const QString folder = dir.filePath(QStringLiteral("refused"));
    QVERIFY(QDir().mkpath(folder));
    const QString notes = QDir(folder).filePath(QStringLiteral("notes.mp3"));
    QVERIFY(WavFixtures::writeFile(notes, "not a song\n"));
    Sonoquill window;
    window.loadFile(canonical16);
    DialogReplies replies;
    ConversionDialogs seen;
    replies.answerWith(conversionAnswers(seen, notes, QString()));
    QCOMPARE(convert(window), std::optional<WavConversion::Outcome>(WavConversion::Outcome::Failed));
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes[0].title, QStringLiteral("File Not Converted"));
    QCOMPARE(replies.boxes[0].text,
             QStringLiteral("The file %1 could not be loaded: it is in no sound format known here.").arg(notes));
    QCOMPARE(replies.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(window.loadedFile(), canonical16);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("notes.mp3")});
}

void TestWavConversionWindow::openDialogCancelled()
{
    Sonoquill window;
    DialogReplies replies;
    ConversionDialogs seen;
    replies.answerWith(conversionAnswers(seen, QString(), QString()));
    QVERIFY(!convert(window));
    QCOMPARE(seen.titles, QStringList{QStringLiteral("Convert to WAV")});
    QVERIFY(window.findChildren<WavConversionCommand *>().isEmpty());
    QVERIFY(window.loadedFile().isEmpty());
}

void TestWavConversionWindow::cancelLeavesNoFile()
{
    const QString folder = dir.filePath(QStringLiteral("cancelled"));
    QVERIFY(QDir().mkpath(folder));
    // Long enough that Cancel, clicked at once, comes before the end.
    const QString longFlac = QDir(folder).filePath(QStringLiteral("long.flac"));
    QCOMPARE(ffmpegRun({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=300:duration=300"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                        longFlac}),
             QString());
    Sonoquill window;
    DialogReplies replies;
    ConversionDialogs seen;
    replies.answerWith(conversionAnswers(seen, longFlac, QString()));
    QCOMPARE(convert(window, true), std::optional<WavConversion::Outcome>(WavConversion::Outcome::Cancelled));
    QVERIFY(replies.boxes.isEmpty());
    QVERIFY(window.loadedFile().isEmpty());
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("long.flac")});
}

QTEST_MAIN(TestWavConversionWindow)
#include "test_wav_conversion_window.moc"
