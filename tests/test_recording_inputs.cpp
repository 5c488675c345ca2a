// Record's input choice through the real window and the private sound server: the "Input"
// submenu lists the server's capture devices and the sound playing on each output as they are
// when it opens, a chosen output's sound is what gets recorded, and a chosen input that has gone
// away ends the recording in order and falls back to "Default Input".

#include "window/InputChoice.h"
#include "sound/ChunkAnalysis.h"
#include "sound/SoundDevices.h"
#include "support/DialogReplies.h"
#include "support/ProgramRun.h"
#include "support/WindowRuns.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace WindowRuns;

namespace {

// A sound server module loaded for one test and unloaded at its end.
class LoadedModule {
public:
    LoadedModule(const QString &module, const QStringList &arguments)
    {
        const ProgramRun run = runProgram(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module"), module} + arguments);
        if (run.finished && run.exitCode == 0)
            index = run.out.trimmed();
        else
            qWarning("pactl load-module %s: %s", qPrintable(module), qPrintable(run.err));
    }
    ~LoadedModule() { unload(); }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool ok() const { return !index.isEmpty(); }
    void unload()
    {
        if (ok())
            runProgram(QStringLiteral("pactl"), {QStringLiteral("unload-module"), index});
        index.clear();
    }

private:
    QString index;
};

// A null output of its own, named for this process, with a description that needs escaping in a
// menu; optionally with a tone of `tone` Hz playing on it.
struct StageOutput {
    QString sink = QStringLiteral("sonoquill_stage_%1").arg(QCoreApplication::applicationPid());
    QString label = QStringLiteral("Sound Playing on Stage & Lights");
    LoadedModule output{QStringLiteral("module-null-sink"),
                        {QStringLiteral("sink_name=") + sink, QStringLiteral("rate=44100"),
                         QStringLiteral("sink_properties=\"device.description='Stage & Lights'\"")}};
    std::unique_ptr<LoadedModule> toneModule;

    explicit StageOutput(int tone = 0)
    {
        if (tone > 0 && output.ok())
            toneModule = std::make_unique<LoadedModule>(
                QStringLiteral("module-sine"),
                QStringList{QStringLiteral("sink=") + sink, QStringLiteral("frequency=%1").arg(tone)});
    }
    bool ok() const { return output.ok() && (!toneModule || toneModule->ok()); }
};

// The submenu's items as the user sees them when it opens.
QList<QAction *> openInputs(Sonoquill &window)
{
    emit window.inputChoice->menu()->aboutToShow();
    return window.inputChoice->menu()->actions();
}

QStringList labels(const QList<QAction *> &items)
{
    QStringList texts;
    for (const QAction *item : items)
        texts << item->text();
    return texts;
}

QAction *itemLabelled(Sonoquill &window, const QString &label)
{
    for (QAction *item : openInputs(window))
        if (item->text() == label)
            return item;
    return nullptr;
}

QString checkedLabel(const Sonoquill &window)
{
    for (const QAction *item : window.inputChoice->menu()->actions())
        if (item->isChecked())
            return item->text();
    return QString();
}

} // namespace

class TestRecordingInputs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsDefaultThenDevicesThenOutputs();
    void listFollowsTheServer();
    void recordsTheSoundPlayingOnAnOutput();
    void goneInputFallsBackToDefault_data();
    void goneInputFallsBackToDefault();

private:
    std::unique_ptr<Sonoquill> window;
};

void TestRecordingInputs::init()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("no PulseAudio daemon: run under tests/sound/with-sound.sh");
    window = std::make_unique<Sonoquill>();
    window->chunkSize->setCurrentIndex(0); // 1024
}

void TestRecordingInputs::cleanup()
{
    if (!window)
        return;
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
    window.reset();
}

void TestRecordingInputs::listsDefaultThenDevicesThenOutputs()
{
    // Before it first opens, the submenu holds the default alone, chosen.
    QCOMPARE(labels(window->inputChoice->menu()->actions()), QStringList{QStringLiteral("Default Input")});
    QCOMPARE(checkedLabel(*window), QStringLiteral("Default Input"));
    QVERIFY(window->inputChoice->chosenSource().isEmpty());

    const QList<QAction *> items = openInputs(*window);
    const QStringList texts = labels(items);
    QCOMPARE(texts.value(0), QStringLiteral("Default Input"));
    QCOMPARE(checkedLabel(*window), QStringLiteral("Default Input"));
    for (const QAction *item : items) {
        QVERIFY(item->isCheckable());
        QCOMPARE(item->actionGroup(), items.constFirst()->actionGroup());
    }
    QVERIFY(items.constFirst()->actionGroup()->isExclusive());
    // The harness's null output and its sine source: outputs after every capture device.
    const int output = texts.indexOf(QStringLiteral("Sound Playing on Sonoquill_Null_Sink"));
    QVERIFY2(output > 0, qPrintable(texts.join(QLatin1Char('|'))));
    const int device = texts.indexOf(QRegularExpression(QStringLiteral("^(?!Sound Playing on ).+")), 1);
    QVERIFY2(device > 0 && device < output, qPrintable(texts.join(QLatin1Char('|'))));
    for (int i = output; i < texts.size(); ++i)
        QVERIFY(texts[i].startsWith(QStringLiteral("Sound Playing on ")));
}

// Read when the submenu opens: an output added meanwhile shows up, one removed goes, and a name
// with '&' is shown as it is, not taken as a mnemonic.
void TestRecordingInputs::listFollowsTheServer()
{
    const QString shown = QStringLiteral("Sound Playing on Stage && Lights");
    QVERIFY(!labels(openInputs(*window)).contains(shown));
    auto stage = std::make_unique<StageOutput>();
    QVERIFY(stage->ok());
    QCOMPARE(labels(openInputs(*window)).count(shown), 1);
    QCOMPARE(labels(openInputs(*window)).count(shown), 1); // opened again: still listed once

    // A capture device plugged in later comes before the outputs.
    const QString micName = QStringLiteral("sonoquill_mic_%1").arg(QCoreApplication::applicationPid());
    LoadedModule microphone(QStringLiteral("module-null-source"),
                            {QStringLiteral("source_name=") + micName,
                             QStringLiteral("description=\"Stage Microphone\"")});
    QVERIFY(microphone.ok());
    const QStringList texts = labels(openInputs(*window));
    QVERIFY(texts.contains(QStringLiteral("Stage Microphone")));
    QVERIFY(texts.indexOf(QStringLiteral("Stage Microphone")) < texts.indexOf(shown));

    stage.reset();
    QVERIFY(!labels(openInputs(*window)).contains(shown));
}

// The harness's default input carries 440 Hz; the stage output plays 1000 Hz. Chosen, the stage's
// sound is what the recording holds.
void TestRecordingInputs::recordsTheSoundPlayingOnAnOutput()
{
    StageOutput stage(1000);
    QVERIFY(stage.ok());
    QAction *item = itemLabelled(*window, QStringLiteral("Sound Playing on Stage && Lights"));
    QVERIFY(item);
    item->trigger();
    QVERIFY(item->isChecked());
    QCOMPARE(window->inputChoice->chosenSource(), (stage.sink + QStringLiteral(".monitor")).toUtf8());

    window->RecordSoundData();
    QVERIFY(waitForRecords(*window, 40));
    window->StopRecordData();
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(window->session().recording());
    QVERIFY(window->session().recording()->size() >= 40 * 4 * 1024);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stage.wav"));
    {
        const DialogReplies answer(acceptFileDialogWith(path));
        window->SaveRecording();
        QCOMPARE(answer.answered(), 1);
    }
    FrequencyList entries;
    std::vector<double> levels;
    QCOMPARE(analyseFile(path, 1024, entries, levels), AnalysisOutcome::Done);
    QVERIFY(entries.size() >= 40);
    // The first blocks may predate the tone reaching the monitor; the bulk holds it.
    const double bin = 44100.0 / 1024;
    const auto atTone = std::count_if(entries.begin(), entries.end(), [bin](const FreqEntry &entry) {
        return entry.size() == 2 && std::abs(entry[0] - 1000) <= bin && std::abs(entry[1] - 1000) <= bin;
    });
    QVERIFY2(atTone >= static_cast<long>(entries.size()) * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2 blocks at 1000 Hz").arg(atTone).arg(entries.size())));
    // The choice lasts.
    QCOMPARE(checkedLabel(*window), QStringLiteral("Sound Playing on Stage && Lights"));
}

void TestRecordingInputs::goneInputFallsBackToDefault_data()
{
    QTest::addColumn<bool>("whileRecording");
    QTest::newRow("removed before Record") << false;
    QTest::newRow("removed while recording") << true;
}

// The box shown for any recording that cannot go on, the choice back on "Default Input", and the
// next Record taking the default input.
void TestRecordingInputs::goneInputFallsBackToDefault()
{
    QFETCH(bool, whileRecording);
    auto stage = std::make_unique<StageOutput>(1000);
    QVERIFY(stage->ok());
    QAction *item = itemLabelled(*window, QStringLiteral("Sound Playing on Stage && Lights"));
    QVERIFY(item);
    item->trigger();

    DialogReplies replies;
    if (whileRecording) {
        window->RecordSoundData();
        QVERIFY(waitForRecords(*window, 5));
        stage.reset();
    } else {
        stage.reset();
        window->RecordSoundData();
    }
    QVERIFY(waitUntilIdle(*window));
    QVERIFY(QTest::qWaitFor([&] { return replies.answered() == 1; }, 5000));
    QCOMPARE(replies.boxes.constFirst().title, QStringLiteral("Recording Stopped"));
    QTRY_VERIFY(window->inputChoice->chosenSource().isEmpty());
    QCOMPARE(checkedLabel(*window), QStringLiteral("Default Input"));
    // What was captured before the input went stays savable.
    QCOMPARE(bool(window->session().recording()), whileRecording);
    if (whileRecording)
        QVERIFY(window->session().recording()->size() >= 5 * 4 * 1024);

    window->StopRecordData();
    window->session().picture().clear();
    window->RecordSoundData();
    QVERIFY(waitForRecords(*window, 3));
    QCOMPARE(replies.answered(), 1);
}

QTEST_MAIN(TestRecordingInputs)
#include "test_recording_inputs.moc"
