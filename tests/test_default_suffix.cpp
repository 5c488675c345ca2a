// Save Image As and Save Recording through the real window: a file name typed without a suffix gets
// the default one, whether the folder it goes into has a dot in its name or not.

#include "window/Sonoquill.h"
#include "support/DialogReplies.h"
#include "support/SpoolBytes.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class DefaultSuffixTest : public QObject {
    Q_OBJECT
private slots:
    void bareNamesGetTheDefaultSuffix_data();
    void bareNamesGetTheDefaultSuffix();
};

void DefaultSuffixTest::bareNamesGetTheDefaultSuffix_data()
{
    QTest::addColumn<bool>("recording"); // Save Recording, else Save Image As
    QTest::addColumn<QString>("folder"); // made inside a temporary folder
    QTest::addColumn<QString>("filter"); // the name filter selected, for images
    QTest::addColumn<bool>("fullPath");  // the whole path typed, else the name in the folder shown
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    const QString png = QStringLiteral("PNG Files (*.png)");
    const QString jpeg = QStringLiteral("JPEG Files (*.jpg)");
    QTest::newRow("image, plain folder, bare name") << false << "plain" << png << false << "picture" << "picture.png";
    QTest::newRow("image, dotted folder, bare name")
        << false << "my.pictures" << png << false << "picture" << "picture.png";
    QTest::newRow("image, dotted folder, full path")
        << false << "my.pictures" << png << true << "picture" << "picture.png";
    QTest::newRow("image, plain folder, full path") << false << "plain" << png << true << "picture" << "picture.png";
    QTest::newRow("image, dotted folder, JPEG filter")
        << false << "my.pictures" << jpeg << false << "picture" << "picture.jpg";
    QTest::newRow("image, dotted folder, own suffix kept")
        << false << "my.pictures" << png << true << "picture.bmp" << "picture.bmp";
    QTest::newRow("recording, plain folder, bare name")
        << true << "plain" << QString() << false << "take" << "take.wav";
    QTest::newRow("recording, dotted folder, bare name")
        << true << "my.recordings" << QString() << false << "take" << "take.wav";
    QTest::newRow("recording, dotted folder, full path")
        << true << "my.recordings" << QString() << true << "take" << "take.wav";
    QTest::newRow("recording, dotted folder, own suffix kept")
        << true << "my.recordings" << QString() << true << "take.WAV" << "take.WAV";
}

void DefaultSuffixTest::bareNamesGetTheDefaultSuffix()
{
    QFETCH(bool, recording);
    QFETCH(QString, folder);
    QFETCH(QString, filter);
    QFETCH(bool, fullPath);
    QFETCH(QString, typed);
    QFETCH(QString, written);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(folder));
    const QDir target(root.filePath(folder));

    Sonoquill window;
    window.resize(320, 240);
    const QByteArray frames(4 * 1000, '\x11');
    window.session().recordingEnded(spoolOf(frames), std::make_shared<FrequencyList>());
    QVERIFY(window.session().recording());

    DialogReplies replies([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        // Typed into the name box as a user types it (selectFile would split a path into folder and name).
        auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox);
        dialog->setDirectory(fullPath ? root.path() : target.path());
        nameBox->setText(fullPath ? target.filePath(typed) : typed);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
    });
    if (recording)
        window.SaveRecording();
    else
        window.saveAsImage();

    QCOMPARE(replies.dialogs, 1);
    QCOMPARE(replies.leftOpen, 0);
    QCOMPARE(replies.boxes.size(), 0); // no "File Not Saved"
    QCOMPARE(target.entryList(QDir::Files | QDir::Hidden), QStringList{written});
    const QString path = target.filePath(written);
    if (recording) {
        QCOMPARE(QFileInfo(path).size(), 44 + frames.size());
        QCOMPARE(window.savedRecording, path);
    } else {
        QVERIFY(!QImageReader::imageFormat(path).isEmpty());
    }
}

QTEST_MAIN(DefaultSuffixTest)
#include "test_default_suffix.moc"
