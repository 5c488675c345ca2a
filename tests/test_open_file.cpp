// Open Wav File and the file check that Render and Render and Play run first.

#include "window/Sonoquill.h"
#include "support/DialogReplies.h"
#include "support/FileFaults.h"
#include "support/WavFixtures.h"
#include "support/WindowRuns.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace WavFixtures;

namespace {
// Answers the open-file dialog with `path`, or cancels it when `path` is empty.
std::function<void(QWidget *)> choose(const QString &path)
{
    // Captures the path by value, since the handler runs only later, when the window puts up its
    // dialog, after choose has returned.
    return [path](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        // qobject_cast gives null for any widget that is not a QFileDialog; QVERIFY then records
        // the failure and returns from this handler, not from the test function.
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Wav File"));
        // The filters must match in this order, so reordering the dialog's filter list fails the
        // test.
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("Wav Files (*.wav)"), QStringLiteral("All Files (*.*)")}));
        // An empty path stands for pressing Cancel: reject closes the dialog with no file chosen.
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The file is selected before accepting, so the accepted dialog reports this path as its
        // choice.
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
    };
}

// Writes into the test's temporary folder; an empty string tells the caller the write failed, and
// callers check for it before using the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(name);
    return WavFixtures::writeFile(path, contents) ? path : QString();
}
} // namespace

class OpenFileTest : public QObject {
    Q_OBJECT
private slots:
    void opensByContentNotName_data();
    void opensByContentNotName();
    void cancelChangesNothing();
    void checkWithoutFile();
    void checkOfUnloadableFile_data();
    void checkOfUnloadableFile();
    void renderWithoutFileDoesNothingElse();

private:
    // One temporary folder serves every test function and row of this object and is removed with
    // it; the rows of opensByContentNotName write under distinct names, so none overwrites
    // another's file.
    QTemporaryDir dir;
};

// In some rows the name and the contents disagree, so the window has to judge by contents:
// take.snd holds a valid WAV and loads, while fake.wav holds text and does not.
void OpenFileTest::opensByContentNotName_data()
{
    WavFixture good;
    good.frames = generateFrames(100, 1, [](qint64 frame, int) { return frame; });
    WavFixture floatingPoint = good;
    // Format tag 3 marks IEEE floating-point samples in a WAV header; the copy is otherwise
    // identical to good, so its refusal comes from the sample format alone.
    floatingPoint.formatTag = 3;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("loads");
    QTest::newRow("a WAV file") << "a.wav" << buildWav(good) << true;
    QTest::newRow("a WAV file with another name") << "take.snd" << buildWav(good) << true;
    QTest::newRow("a text file") << "notes.txt" << QByteArray("just some words\n") << false;
    QTest::newRow("a text file named .wav") << "fake.wav" << QByteArray("RIFF but not really") << false;
    QTest::newRow("floating-point samples") << "float.wav" << buildWav(floatingPoint) << false;
    QTest::newRow("an empty file") << "empty.wav" << QByteArray() << false;
}

// A readable file becomes the loaded file and shows in the title; an unreadable one gets the
// warning and leaves the loaded file and the title as they were.
void OpenFileTest::opensByContentNotName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, loads);
    const QString path = writeFile(dir, name, contents);
    // Stops the row before the window runs if the fixture could not be written.
    QVERIFY(!path.isEmpty());

    Sonoquill window;
    // A file is already loaded and the title shows it, so the failing rows can check that neither
    // changes.
    window.loadedFilename = QStringLiteral("/music/before.wav");
    window.updateProgramWindowTitle();
    // Constructed before openFile so it is in place to answer the dialog and to record each
    // message box the call shows.
    DialogReplies replies(choose(path));
    window.openFile();
    QCOMPARE(replies.dialogs, 1);
    if (loads) {
        QCOMPARE(replies.boxes.size(), 0);
        QCOMPARE(window.loadedFilename, path);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonoquill - ") + path);
    } else {
        QCOMPARE(replies.boxes.size(), 1);
        QCOMPARE(replies.boxes[0].title, QStringLiteral("File Not Loaded"));
        QCOMPARE(replies.boxes[0].text, QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
        QCOMPARE(replies.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(replies.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(window.loadedFilename, QStringLiteral("/music/before.wav"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonoquill - /music/before.wav"));
    }
}

// With no file loaded, a cancelled dialog leaves the bare title and shows no message box.
void OpenFileTest::cancelChangesNothing()
{
    Sonoquill window;
    DialogReplies replies(choose(QString()));
    window.openFile();
    QCOMPARE(replies.dialogs, 1);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(window.loadedFilename, QString());
    QCOMPARE(window.windowTitle(), QStringLiteral("Sonoquill"));
}

// DialogReplies with no handler still records the message box that checkFile shows.
void OpenFileTest::checkWithoutFile()
{
    Sonoquill window;
    DialogReplies replies;
    QVERIFY(!window.checkFile());
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes[0].title, QStringLiteral("File Not Opened"));
    QCOMPARE(replies.boxes[0].text, QStringLiteral("A Wav file needs to opened before rendering."));
}

void OpenFileTest::checkOfUnloadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no longer a WAV file") << QStringLiteral("spoilt");
    for (const QString &kind : specialFileKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// The loaded name has become unreadable, or a FIFO, a socket, a device or a folder, since it was
// opened: the check says so at once on the GUI thread (a FIFO's open would block it for ever) and
// keeps the name.
void OpenFileTest::checkOfUnloadableFile()
{
    QFETCH(QString, kind);
    // The length 12 is given because the literal holds NUL bytes, which would end a plain C string
    // early; the RIFF size of 4 covers only the WAVE tag, so no format or data chunk follows.
    const QString path = kind == QLatin1String("spoilt")
                             ? writeFile(dir, QStringLiteral("spoilt.wav"), QByteArray("RIFF\x04\0\0\0WAVE", 12))
                             : makeSpecialFile(dir.path(), kind);
    QVERIFY(!path.isEmpty());
    Sonoquill window;
    // Set directly rather than through openFile, as if the file had changed after it was loaded.
    window.loadedFilename = path;
    DialogReplies replies;
    QVERIFY(!window.checkFile());
    QCOMPARE(replies.boxes.size(), 1);
    // This title differs from the one openFile shows for a file it cannot load.
    QCOMPARE(replies.boxes[0].title, QStringLiteral("File Could Not be Loaded"));
    QCOMPARE(replies.boxes[0].text, QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
    QCOMPARE(window.loadedFilename, path);
}

// With no file loaded, each action shows one box, two in all, and neither starts a run nor records
// anything.
void OpenFileTest::renderWithoutFileDoesNothingElse()
{
    Sonoquill window;
    DialogReplies replies;
    window.renderImage();
    window.PlaySoundData();
    QCOMPARE(replies.boxes.size(), 2);
    QVERIFY(!window.session().runs().current());
    QCOMPARE(WindowRuns::recordCount(window), 0);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OpenFileTest)
#include "test_open_file.moc"
