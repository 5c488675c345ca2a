// The sound file lists: the folder listing, drag and drop, Open Directory, the file-choice combo and
// File Information, on real folders (hidden files, links, unreadable folders) and real WAV files.

#include "window/FolderListing.h"
#include "support/DialogReplies.h"
#include "support/Unprivileged.h"
#include "support/WavFixtures.h"
#include "support/WindowParts.h"
#include "window/PathComboBox.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>

#include <memory>
#include <optional>

using namespace WindowParts;

namespace {

// The titles and texts of the message boxes the drop and Open Directory commands are expected to
// show; the two commands each have their own warning text for finding nothing to load, while the
// MP3 box is shared.
const QString mp3Title = QStringLiteral(".mp3 Files not Compatible");
const QString mp3Text = QStringLiteral("Convert your file to a .wav for use with this program.");
const QString noFilesTitle = QStringLiteral("No Files Loaded");
const QString dropWarning =
    QStringLiteral("Open a Directory that contains .wav files or a Wav File to load into the program.");
const QString directoryWarning =
    QStringLiteral("Open a Directory that contains .wav files to load them in the program.");

// What a command is expected to do to the file list and the loaded file.
enum Outcome {
    Unchanged,    // list, combo and loaded file as before
    SingleFile,   // `expected` holds the one path that becomes the loaded file; list and combo stay
    NewList,      // `expected` is the new list; the combo shows it and its first path is loaded
    ListEmptied,  // list and combo emptied; the combo had entries, so no file is loaded
    ListForgotten // the list is empty while the combo keeps its entries and the file stays loaded
};

// Everything a command may change that these tests look at: the window's file list, the combo's
// entries and current index, the loaded file and the window title. A comboIndex of -1 is what an
// empty combo reports.
struct FileState {
    QStringList files;
    QStringList comboItems;
    int comboIndex = -1;
    QString loaded;
    QString title;
};

// Copies each combo entry's text rather than trusting the file list, because the two can part:
// after a cancelled Open Directory the list is empty while the combo still holds its entries.
FileState stateOf(const Sonoquill &window)
{
    FileState state{window.fileChoices(), {}, fileChoiceCombo(window)->currentIndex(), window.loadedFile(),
                    window.windowTitle()};
    for (int i = 0; i < fileChoiceCombo(window)->count(); ++i)
        state.comboItems.append(fileChoiceCombo(window)->itemText(i));
    return state;
}

// A QCOMPARE that fails returns only from this helper, so the first differing field is the one
// reported and the fields after it go unchecked.
void compareState(const FileState &actual, const FileState &expected)
{
    QCOMPARE(actual.files, expected.files);
    QCOMPARE(actual.comboItems, expected.comboItems);
    QCOMPARE(actual.comboIndex, expected.comboIndex);
    QCOMPARE(actual.loaded, expected.loaded);
    QCOMPARE(actual.title, expected.title);
}

// The state a command leaves, given the state before it.
FileState expectedState(const FileState &before, Outcome outcome, const QStringList &expected)
{
    // Starts from the state before and changes only what the outcome names; for example
    // SingleFile, from a list of three with index 1, keeps files, combo and index, and moves only
    // the loaded file and the title to the dropped path.
    FileState state = before;
    switch (outcome) {
    case Unchanged:
        break;
    case SingleFile:
        // SingleFile and NewList rows must give a non-empty expected list, since its first path
        // becomes the loaded file.
        state.loaded = expected.constFirst();
        state.title = QStringLiteral("Sonoquill - ") + state.loaded;
        break;
    case NewList:
        state.files = expected;
        state.comboItems = expected;
        state.comboIndex = 0;
        state.loaded = expected.constFirst();
        state.title = QStringLiteral("Sonoquill - ") + state.loaded;
        break;
    case ListEmptied:
        // Emptying the combo leaves no current entry, so nothing stays loaded and the title falls
        // back to the bare program name.
        state = FileState{{}, {}, -1, QString(), QStringLiteral("Sonoquill")};
        break;
    case ListForgotten:
        // Only the list behind the combo goes; the combo's entries, its index, the loaded file and
        // the title all stay as they were.
        state.files.clear();
        break;
    }
    return state;
}

// The names of a folder's entries in the order the file system gives them, "." and ".." left out.
QStringList directoryOrder(const QString &folder)
{
    // Reads with opendir and readdir so the names come unsorted, in the file system's own order;
    // the folder listing under test is expected to keep that order too.
    QStringList names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list rather than a failure.
    if (!dir)
        return names;
    // readdir returns null once every entry has been read, which ends the loop.
    while (const dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    closedir(dir);
    return names;
}

// The full paths of those of `wanted` that lie in `folder`, in the file system's order.
QStringList inFolderOrder(const QString &folder, const QStringList &wanted)
{
    // Keeps the file system's order and filters by name; names in `wanted` that the folder lacks
    // are dropped, and entries not in `wanted` never appear. Example: with `many` read as k,
    // x.wav, b and so on, x.wav is skipped and the result starts folder/k.wav, folder/b.wav.
    QStringList paths;
    for (const QString &name : directoryOrder(folder))
        if (wanted.contains(name))
            paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

// Eight-bit WAV samples are unsigned with 128 as the midpoint, so every sample written is silence;
// the data takes frames × channels bytes, eight bytes for the usual 8 frames of one channel.
bool writeSilence(const QString &path, int rate, int channels, qint64 frames)
{
    WavFixtures::WavFixture fixture;
    fixture.sampleRate = static_cast<quint32>(rate);
    fixture.channels = channels;
    fixture.bitsPerSample = 8;
    fixture.frames = WavFixtures::generateFrames(frames, channels, [](qint64, int) { return 128; });
    return WavFixtures::writeWav(path, fixture);
}

// mkpath also creates missing parent folders and succeeds when the folder already exists.
bool makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

// The default contents make a file that is not a WAV by content, whatever its name ends with.
bool touch(const QString &path, const QByteArray &contents = "not a sound file")
{
    return WavFixtures::writeFile(path, contents);
}

// Drags the URLs over the canvas and drops them there, as a file manager would; the canvas takes no
// drops itself, so both reach the window. Then lets the window's report come. False when the drag
// was refused, and nothing is dropped then.
bool dropOnCanvas(Sonoquill &window, const QList<QUrl> &urls)
{
    // The MIME data lives on the stack for the whole drag, since both events only point at it.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = window.canvas()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.canvas(), &enter);
    // The drop is sent only when the enter was accepted, as a real drag delivers no drop after a
    // refused enter.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.canvas(), &drop);
    // Delivers the queued calls already posted to the window, so any message box the drop leads to
    // is raised and answered before this returns.
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
    return true;
}

QList<QUrl> localUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// How Open Directory's folder dialog looked when it opened.
struct FolderDialogSeen {
    int shown = 0;
    QString title;
    QString startDirectory;
    // Kept only to be compared with the window, never dereferenced.
    QWidget *parent = nullptr;
    // Read while the dialog is open, to tell whether the command cleared the list before asking
    // for a folder.
    bool listEmptiedFirst = false;
};

// Runs Open Directory, choosing `folder` in its dialog, or cancelling it when `folder` is empty.
FolderDialogSeen runOpenDirectory(Sonoquill &window, const QString &folder, DialogReplies &replies)
{
    // The answer below captures `seen` and `folder` by reference, so it must not outlive this
    // call.
    FolderDialogSeen seen;
    replies.answerWith([&](QWidget *modal) {
        // This answer handles only the folder dialog and returns at once for any other modal.
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        ++seen.shown;
        seen.title = dialog->windowTitle();
        seen.startDirectory = dialog->directory().absolutePath();
        seen.parent = dialog->parentWidget();
        // The window's list is read at the moment the dialog is up, before any folder is chosen.
        seen.listEmptiedFirst = window.fileChoices().isEmpty();
        if (folder.isEmpty()) {
            // An empty `folder` cancels the dialog, the "cancelled" case of the tests.
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own accept, which checks the choice
    });
    window.openDirectory();
    // Clears the answer before `seen` goes out of scope, since the lambda holds it by reference;
    // later dialogs in the same test are then not answered by it.
    replies.answerWith({});
    return seen;
}

// No box may be left open in any case; an empty title means no box was expected at all, otherwise
// exactly one, with the window as parent and Ok as its only button.
void compareBoxes(const DialogReplies &replies, QWidget *window, const QString &title, const QString &text,
                  QMessageBox::Icon icon)
{
    QCOMPARE(replies.leftOpen, 0);
    if (title.isEmpty()) {
        QCOMPARE(replies.boxes.size(), 0);
        return;
    }
    QCOMPARE(replies.boxes.size(), 1);
    const SeenBox &box = replies.boxes.constFirst();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.parent.data(), window);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// What a command must leave: what becomes of the list and the loaded file, and the one message box
// it shows (none when the title is empty).
struct End {
    // The defaults stand for a command that changes nothing and shows no box.
    Outcome outcome = Unchanged;
    QStringList expected;
    QString boxTitle;
    QString boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
};

// The boxes the command showed, then the state it left, given the state before it.
void compareEnd(const DialogReplies &replies, Sonoquill &window, const FileState &before, const End &end)
{
    // The state is compared only when the boxes matched, because a failed QCOMPARE inside
    // compareBoxes returns from that helper alone and would otherwise be followed by a second,
    // misleading failure.
    compareBoxes(replies, &window, end.boxTitle, end.boxText, end.boxIcon);
    if (QTest::currentTestFailed())
        return;
    compareState(stateOf(window), expectedState(before, end.outcome, end.expected));
}

} // namespace

// Registers Outcome for QTest columns and QFETCH; the macro specializes a template at global
// scope, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Outcome)

namespace {

// The columns of End, and a row's End.
void addEndColumns()
{
    // The names must match the QFETCH names in fetchEnd. Rows stream their values in column order,
    // so a _data function adds its own columns first and these five after.
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QMessageBox::Icon>("boxIcon");
}

// QFETCH reads the current row, so this may be called only from a test function whose _data
// function called addEndColumns.
End fetchEnd()
{
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, expected);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(QMessageBox::Icon, boxIcon);
    return {outcome, expected, boxTitle, boxText, boxIcon};
}

} // namespace

// Each test gets a fresh window from init and loses it in cleanup, while the folders built once in
// initTestCase under `root` are shared by all tests and must not be changed by them.
class FileListsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pathTests_data();
    void pathTests();
    void folderListing_data();
    void folderListing();
    void mp3SeenOnlyForFiles();

    void dragEnter_data();
    void dragEnter();
    void drop_data();
    void drop();
    void unreadableFolder_data();
    void unreadableFolder();

    void openDirectory_data();
    void openDirectory();
    void openDirectoryOnEmptyComboKeepsLoadedFile();
    void choosingAnEntry_data();
    void choosingAnEntry();
    void choosingAfterCancel_data();
    void choosingAfterCancel();
    void fileChoiceShowsTheNames();

    void fileInformation_data();
    void fileInformation();
    void fileInformationSilent_data();
    void fileInformationSilent();

private:
    // A relative path with a trailing separator, such as "many/", yields a folder path ending in a
    // slash, which the listing test relies on.
    QString at(const QString &relative) const { return root.path() + QLatin1Char('/') + relative; }
    // Loads the folder "prior" by a drop and chooses its second entry, so that every command starts
    // from a list, a combo whose current entry is not the first, and a loaded file.
    void loadPriorList();
    QStringList manyWavs() const;

    // The temporary folder is removed when the test object goes, after cleanupTestCase has made
    // the locked folder removable again.
    QTemporaryDir root;
    // Held by pointer so that init can build a new window for every test function.
    std::unique_ptr<Sonoquill> window;
};

void FileListsTest::initTestCase()
{
    QVERIFY(root.isValid());
    // Readable by the ordinary user that the permission cases run as.
    QVERIFY(QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFileDevice::ExeOther));

    QVERIFY(makeFolder(at("prior")));
    // Created out of name order, so the list loaded from this folder follows the file system's
    // order; loadPriorList expects its three entries.
    for (const char *name : {"p3.wav", "p1.wav", "p2.wav"})
        QVERIFY(writeSilence(at("prior/") + QLatin1String(name), 8000, 1, 8));

    // The upper-case song.WAV is not a WAV file to the case-sensitive suffix test; one.mp3 and
    // notes.txt hold only text.
    QVERIFY(makeFolder(at("items")));
    QVERIFY(writeSilence(at("items/single.wav"), 8000, 1, 8));
    QVERIFY(writeSilence(at("items/second.wav"), 8000, 1, 8));
    QVERIFY(writeSilence(at("items/song.WAV"), 8000, 1, 8));
    QVERIFY(touch(at("items/one.mp3")));
    QVERIFY(touch(at("items/notes.txt")));

    // One WAV file and one MP3 file, so the MP3 box comes with a new list.
    QVERIFY(makeFolder(at("mixed")));
    QVERIFY(writeSilence(at("mixed/a.wav"), 8000, 1, 8));
    QVERIFY(touch(at("mixed/b.mp3")));

    // LOUD.WAV is neither WAV nor MP3 by its suffix, so nothing here can be loaded.
    QVERIFY(makeFolder(at("neither")));
    QVERIFY(touch(at("neither/notes.txt")));
    QVERIFY(touch(at("neither/cover.jpg")));
    QVERIFY(touch(at("neither/LOUD.WAV")));

    // The only WAV file lies in a subfolder, which the listing does not enter.
    QVERIFY(makeFolder(at("nested/sub")));
    QVERIFY(writeSilence(at("nested/sub/deep.wav"), 8000, 1, 8));
    QVERIFY(touch(at("nested/readme.txt")));

    // A folder named like a WAV file with a WAV file inside, and a folder named like an MP3 file.
    QVERIFY(makeFolder(at("album.wav")));
    QVERIFY(writeSilence(at("album.wav/inside.wav"), 8000, 1, 8));
    QVERIFY(makeFolder(at("tracks.mp3")));

    // Created out of name order, so a listing that sorts shows.
    QVERIFY(makeFolder(at("many/x.wav")));
    // A WAV file inside the folder named x.wav, which the listing of `many` must not reach.
    QVERIFY(writeSilence(at("many/x.wav/y.wav"), 8000, 1, 8));
    // .take1.wav is a hidden file that the listing is expected to include.
    for (const char *name : {"k.wav", "b.wav", ".take1.wav", "q.wav", "a.wav", "m.wav"})
        QVERIFY(writeSilence(at("many/") + QLatin1String(name), 8000, 1, 8));
    // c.WAV and readme.txt are present but must not be listed.
    QVERIFY(touch(at("many/c.WAV")));
    QVERIFY(touch(at("many/readme.txt")));
    // QFile::link makes its second argument a link to its first: link.wav reaches a real WAV file
    // and is listed, while broken.wav, dirlink.wav (a folder) and broken.mp3 lead to no usable
    // file.
    QVERIFY(QFile::link(at("items/single.wav"), at("many/link.wav")));
    QVERIFY(QFile::link(at("many/missing.wav"), at("many/broken.wav")));
    QVERIFY(QFile::link(at("many/x.wav"), at("many/dirlink.wav")));
    QVERIFY(QFile::link(at("many/missing.mp3"), at("many/broken.mp3")));

    QVERIFY(makeFolder(at("locked")));
    QVERIFY(writeSilence(at("locked/a.wav"), 8000, 1, 8));
    // Mode 000 leaves the folder's entries unreadable to any user whom permissions bind.
    QVERIFY(QFile::setPermissions(at("locked"), QFileDevice::Permissions()));

    // An empty folder where the File Information tests write their own files.
    QVERIFY(makeFolder(at("info")));
}

void FileListsTest::cleanupTestCase()
{
    // Lets the temporary folder be removed also by a user whom permissions bind.
    QFile::setPermissions(at("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A fresh window per test, so no list, combo entry or loaded file carries over from one test to
// the next.
void FileListsTest::init()
{
    window = std::make_unique<Sonoquill>();
}

void FileListsTest::cleanup()
{
    // The window is destroyed before the next test and before the temporary folder goes.
    window.reset();
}

// Failed checks return only from this helper, so each caller checks QTest::currentTestFailed
// before going on.
void FileListsTest::loadPriorList()
{
    DialogReplies replies;
    QVERIFY(dropOnCanvas(*window, {QUrl::fromLocalFile(at("prior"))}));
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(window->fileChoices().size(), 3);
    // Index 1 is not the current index 0, so the change goes through and loads the second entry.
    fileChoiceCombo(*window)->setCurrentIndex(1);
    QCOMPARE(window->loadedFile(), window->fileChoices().at(1));
}

// Seven names: the five plain WAV files, the hidden .take1.wav and link.wav, returned in the
// folder's order. The folder x.wav, dirlink.wav, the broken links, c.WAV and readme.txt are left
// out.
QStringList FileListsTest::manyWavs() const
{
    return inFolderOrder(at("many"), {"k.wav", "b.wav", ".take1.wav", "q.wav", "a.wav", "m.wav", "link.wav"});
}

void FileListsTest::pathTests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("wav");
    QTest::addColumn<bool>("mp3");

    // The rows show that the suffix test is case-sensitive, looks only at the last suffix, takes
    // ".wav" alone as a WAV path but not "wav" without a dot, and ignores a suffix in the folder
    // part.
    QTest::newRow("wav") << "/music/song.wav" << true << false;
    QTest::newRow("upper-case wav") << "/music/song.WAV" << false << false;
    QTest::newRow("mixed-case wav") << "song.Wav" << false << false;
    QTest::newRow("mp3") << "/music/song.mp3" << false << true;
    QTest::newRow("upper-case mp3") << "song.MP3" << false << false;
    QTest::newRow("suffix alone") << ".wav" << true << false;
    QTest::newRow("three characters") << "wav" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("wave") << "song.wave" << false << false;
    QTest::newRow("last suffix counts") << "song.wav.mp3" << false << true;
    QTest::newRow("folder part ignored") << "/music.wav/song" << false << false;
    QTest::newRow("no dot") << "songwav" << false << false;
}

void FileListsTest::pathTests()
{
    QFETCH(QString, path);
    QFETCH(bool, wav);
    QFETCH(bool, mp3);
    // Both tests work on the path alone; none of these paths needs to exist.
    QCOMPARE(FolderListing::isWavPath(path), wav);
    QCOMPARE(FolderListing::isMp3Path(path), mp3);
}

void FileListsTest::folderListing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("wavFiles");
    QTest::addColumn<bool>("mp3Seen");

    QTest::newRow("hidden files and links in, folders and broken links out")
        << at("many") << manyWavs() << false;
    // The expected paths join folder and name with one slash, so a folder given with a trailing
    // slash must not produce "many//k.wav".
    QTest::newRow("separator not doubled") << at("many/") << manyWavs() << false;
    QTest::newRow("wav and mp3") << at("mixed") << QStringList{at("mixed/a.wav")} << true;
    QTest::newRow("no descent into subfolders") << at("nested") << QStringList() << false;
    QTest::newRow("neither") << at("neither") << QStringList() << false;
}

void FileListsTest::folderListing()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, wavFiles);
    QFETCH(bool, mp3Seen);

    // Every row uses a readable folder, so `readable` must hold in each.
    const FolderListing::Listing listing = FolderListing::listFolder(folder);
    QVERIFY(listing.readable);
    QCOMPARE(listing.wavFiles, wavFiles);
    QCOMPARE(listing.mp3Seen, mp3Seen);
}

// A folder named like an MP3 file, or a broken link, is no MP3 file.
void FileListsTest::mp3SeenOnlyForFiles()
{
    // A folder of its own, so the shared folders stay untouched; a folder named .mp3 and a link to
    // a missing file must not count as MP3 files.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(makeFolder(folder.filePath("tracks.mp3")));
    QVERIFY(QFile::link(folder.filePath("gone.mp3"), folder.filePath("broken.mp3")));
    QVERIFY(!FolderListing::listFolder(folder.path()).mp3Seen);

    // A link that reaches a real MP3 file does count.
    QVERIFY(QFile::link(at("items/one.mp3"), folder.filePath("link.mp3")));
    QVERIFY(FolderListing::listFolder(folder.path()).mp3Seen);
}

void FileListsTest::dragEnter_data()
{
    QTest::addColumn<bool>("withUrls");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");

    // The rows show that acceptance depends only on a non-empty URL list, whatever the URLs point
    // at or use as scheme.
    QTest::newRow("text only") << false << QList<QUrl>() << false;
    QTest::newRow("empty URL list") << true << QList<QUrl>() << false;
    QTest::newRow("local file") << true << QList<QUrl>{QUrl::fromLocalFile(at("items/single.wav"))} << true;
    QTest::newRow("any kind of URL") << true << QList<QUrl>{QUrl("https://example.org/notes.txt")} << true;
    QTest::newRow("several") << true << localUrls({at("items/one.mp3"), at("mixed")}) << true;
}

void FileListsTest::dragEnter()
{
    QFETCH(bool, withUrls);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);

    QMimeData mime;
    // Text is set in every row, so the "text only" row carries MIME data without URLs rather than
    // none.
    mime.setText(QStringLiteral("some text"));
    if (withUrls)
        mime.setUrls(urls);
    // Both the window and its canvas must answer the same way.
    for (QWidget *target : {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(window->canvas())}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDragLeaveEvent leave; // ends the drag, as a pointer leaving the window would
        QApplication::sendEvent(target, &leave);
    }
}

void FileListsTest::drop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    addEndColumns();

    // Short names for the icons, to keep the rows readable.
    const auto none = QMessageBox::NoIcon;
    const auto info = QMessageBox::Information;
    const auto warn = QMessageBox::Warning;

    // One item.
    QTest::newRow("upper-case suffix") << localUrls({at("items/song.WAV")}) << Unchanged << QStringList()
                                       << noFilesTitle << dropWarning << warn;
    // A single MP3 file shows the information box and changes nothing.
    QTest::newRow("one mp3") << localUrls({at("items/one.mp3")}) << Unchanged << QStringList() << mp3Title
                             << mp3Text << info;
    // A folder holding both kinds gives a new list and the MP3 box together.
    QTest::newRow("folder with wav and mp3") << localUrls({at("mixed")}) << NewList << QStringList{at("mixed/a.wav")}
                                             << mp3Title << mp3Text << info;
    QTest::newRow("folder with neither") << localUrls({at("neither")}) << Unchanged << QStringList() << noFilesTitle
                                         << dropWarning << warn;
    QTest::newRow("wavs only in a subfolder") << localUrls({at("nested")}) << Unchanged << QStringList()
                                              << noFilesTitle << dropWarning << warn;
    QTest::newRow("web link") << QList<QUrl>{QUrl("https://example.org/music/song.wav")} << Unchanged
                              << QStringList() << noFilesTitle << dropWarning << warn;
    QTest::newRow("other file") << localUrls({at("items/notes.txt")}) << Unchanged << QStringList() << noFilesTitle
                                << dropWarning << warn;
    QTest::newRow("single wav") << localUrls({at("items/single.wav")}) << SingleFile
                                << QStringList{at("items/single.wav")} << QString() << QString() << none;
    // A dropped path ending in .wav is loaded by its name, without checking that the file exists.
    QTest::newRow("wav that does not exist") << localUrls({at("items/gone.wav")}) << SingleFile
                                             << QStringList{at("items/gone.wav")} << QString() << QString() << none;
    // A folder named like a WAV file is taken as one file by its name, not listed.
    QTest::newRow("folder named .wav") << localUrls({at("album.wav")}) << SingleFile << QStringList{at("album.wav")}
                                       << QString() << QString() << none;
    // A folder named like an MP3 file draws the MP3 box on a drop, unlike in a folder listing,
    // where such a folder does not count.
    QTest::newRow("folder named .mp3") << localUrls({at("tracks.mp3")}) << Unchanged << QStringList() << mp3Title
                                       << mp3Text << info;
    QTest::newRow("folder in listing order") << localUrls({at("many")}) << NewList << manyWavs() << QString()
                                             << QString() << none;

    // Several items: each in turn, every WAV file found makes the new list in drop order.
    QTest::newRow("two wavs") << localUrls({at("items/second.wav"), at("items/single.wav")}) << NewList
                              << QStringList{at("items/second.wav"), at("items/single.wav")} << QString()
                              << QString() << none;
    // The list is the dropped WAV file followed by the folder's listing, in the order of the drop.
    QTest::newRow("wav and folder") << localUrls({at("items/single.wav"), at("many")}) << NewList
                                    << QStringList(QStringList{at("items/single.wav")} + manyWavs()) << QString()
                                    << QString() << none;
    // The text file is passed over without a word when some WAV file is found.
    QTest::newRow("one wav among others") << localUrls({at("items/notes.txt"), at("items/single.wav")}) << NewList
                                          << QStringList{at("items/single.wav")} << QString() << QString() << none;
    // WAV files found and an MP3 file dropped give both a new list and the MP3 box.
    QTest::newRow("folder and mp3") << localUrls({at("many"), at("items/one.mp3")}) << NewList << manyWavs()
                                    << mp3Title << mp3Text << info;
    // Only the MP3 box shows, not the warning as well, though nothing is loaded.
    QTest::newRow("mp3 and web link") << QList<QUrl>{QUrl::fromLocalFile(at("items/one.mp3")),
                                                     QUrl("https://example.org/a.wav")}
                                      << Unchanged << QStringList() << mp3Title << mp3Text << info;
    QTest::newRow("nothing loadable") << localUrls({at("neither"), at("items/song.WAV")}) << Unchanged
                                      << QStringList() << noFilesTitle << dropWarning << warn;
}

void FileListsTest::drop()
{
    QFETCH(QList<QUrl>, urls);
    const End end = fetchEnd();

    loadPriorList();
    if (QTest::currentTestFailed())
        return;
    const FileState before = stateOf(*window);

    // Made after loadPriorList, so the boxes of that setup are not counted.
    DialogReplies replies;
    QVERIFY(dropOnCanvas(*window, urls));
    compareEnd(replies, *window, before, end);
}

void FileListsTest::unreadableFolder_data()
{
    QTest::addColumn<bool>("byDrop");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("dropped alone") << true << QStringList{at("locked")};
    // Even with a WAV file and an MP3 file beside it, the unreadable folder leaves everything
    // unchanged and shows no box.
    QTest::newRow("dropped with a wav and an mp3")
        << true << QStringList{at("items/single.wav"), at("locked"), at("items/one.mp3")};
    QTest::newRow("opened") << false << QStringList{at("locked")};
}

// A folder whose entries cannot be read ends the command without a box; the combo and the loaded
// file stay (Open Directory has emptied the list already).
void FileListsTest::unreadableFolder()
{
    QFETCH(bool, byDrop);
    QFETCH(QStringList, items);

    loadPriorList();
    if (QTest::currentTestFailed())
        return;
    const FileState before = stateOf(*window);

    DialogReplies replies;
    {
        // The block limits running as the ordinary user to the command itself.
        Unprivileged user;
        if (!user.permissionsBind())
            QSKIP("Running as root and unable to drop to an ordinary user: root reads any folder.");
        // Confirms the lock has effect before the case relies on it.
        QVERIFY2(!QDir(at("locked")).isReadable(), "the folder should not be readable now");
        if (byDrop)
            QVERIFY(dropOnCanvas(*window, localUrls(items)));
        else
            QCOMPARE(runOpenDirectory(*window, items.constFirst(), replies).shown, 1);
    }
    // A drop changes nothing, while Open Directory ends with the list forgotten, since it empties
    // the list before asking for a folder.
    compareEnd(replies, *window, before, {byDrop ? Unchanged : ListForgotten, {}, QString(), QString(), QMessageBox::NoIcon});
}

void FileListsTest::openDirectory_data()
{
    QTest::addColumn<QString>("folder"); // empty: the dialog is cancelled
    addEndColumns();

    QTest::newRow("wav and mp3") << at("mixed") << NewList << QStringList{at("mixed/a.wav")} << mp3Title << mp3Text
                                 << QMessageBox::Information;
    QTest::newRow("listing order, first file loaded") << at("many") << NewList << manyWavs() << QString()
                                                      << QString() << QMessageBox::NoIcon;
    // Unlike a drop, Open Directory on a folder with nothing to load empties both list and combo.
    QTest::newRow("wavs only in a subfolder") << at("nested") << ListEmptied << QStringList() << noFilesTitle
                                              << directoryWarning << QMessageBox::Warning;
    QTest::newRow("neither") << at("neither") << ListEmptied << QStringList() << noFilesTitle << directoryWarning
                             << QMessageBox::Warning;
    // A cancelled dialog still warns, and leaves the combo and the loaded file as they were.
    QTest::newRow("cancelled") << QString() << ListForgotten << QStringList() << noFilesTitle << directoryWarning
                               << QMessageBox::Warning;
}

void FileListsTest::openDirectory()
{
    QFETCH(QString, folder);
    const End end = fetchEnd();

    loadPriorList();
    if (QTest::currentTestFailed())
        return;
    const FileState before = stateOf(*window);

    DialogReplies replies;
    const FolderDialogSeen seen = runOpenDirectory(*window, folder, replies);
    QCOMPARE(seen.shown, 1);
    QCOMPARE(seen.title, QStringLiteral("Select Output Folder"));
    // The folder dialog starts in the process's current folder, not in the folder of the loaded
    // file.
    QCOMPARE(seen.startDirectory, QDir::currentPath());
    QCOMPARE(seen.parent, static_cast<QWidget *>(window.get()));
    QVERIFY2(seen.listEmptiedFirst, "the file list should be empty before the folder is asked for");

    compareEnd(replies, *window, before, end);
}

// With an empty combo no signal comes, so a file loaded by a drop stays loaded.
void FileListsTest::openDirectoryOnEmptyComboKeepsLoadedFile()
{
    {
        // Scoped so that the replies of the drop are not counted with those of the command.
        DialogReplies replies;
        QVERIFY(dropOnCanvas(*window, localUrls({at("items/single.wav")})));
    }
    const FileState before = stateOf(*window);
    QCOMPARE(before.loaded, at("items/single.wav"));

    DialogReplies replies;
    QCOMPARE(runOpenDirectory(*window, at("neither"), replies).shown, 1);
    // Unchanged, because a single dropped file makes no list: the combo was already empty, and
    // emptying it again changes no index and loads nothing.
    compareEnd(replies, *window, before, {Unchanged, {}, noFilesTitle, directoryWarning, QMessageBox::Warning});
}

void FileListsTest::choosingAnEntry_data()
{
    QTest::addColumn<int>("index");
    // Both indexes differ from the current index 1 that loadPriorList leaves, so the change always
    // goes through.
    QTest::newRow("last") << 2;
    QTest::newRow("first") << 0;
}

// Choosing an entry loads its path, even after a single dropped file took the loaded file's place.
void FileListsTest::choosingAnEntry()
{
    QFETCH(int, index);
    loadPriorList();
    if (QTest::currentTestFailed())
        return;
    {
        DialogReplies replies;
        // The dropped file becomes the loaded one while the combo stays at index 1.
        QVERIFY(dropOnCanvas(*window, localUrls({at("items/single.wav")})));
    }
    QCOMPARE(window->loadedFile(), at("items/single.wav"));

    fileChoiceCombo(*window)->setCurrentIndex(index);
    QCOMPARE(window->loadedFile(), window->fileChoices().at(index));
    QCOMPARE(window->windowTitle(), QStringLiteral("Sonoquill - ") + window->fileChoices().at(index));
}

void FileListsTest::choosingAfterCancel_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("title");
    QTest::newRow("no override") << QString() << QStringLiteral("Sonoquill");
    // With a title note set and no file loaded, the title shows the note after the program name.
    QTest::newRow("while recording") << QStringLiteral("Recording") << QStringLiteral("Sonoquill - Recording");
}

// After a cancelled Open Directory the combo still shows entries, but the list behind it is empty:
// choosing any of them unloads the file.
void FileListsTest::choosingAfterCancel()
{
    QFETCH(QString, override);
    QFETCH(QString, title);

    loadPriorList();
    if (QTest::currentTestFailed())
        return;
    DialogReplies replies;
    QCOMPARE(runOpenDirectory(*window, QString(), replies).shown, 1);
    // The file chosen before the cancelled dialog stays loaded.
    QVERIFY(!window->loadedFile().isEmpty());
    window->setTitleNote(override);

    // Index 0 differs from the current 1, so the change goes through; the list behind the combo is
    // empty, so no path is found, the file is unloaded and the title falls back to the note.
    fileChoiceCombo(*window)->setCurrentIndex(0);
    QCOMPARE(window->loadedFile(), QString());
    QCOMPARE(window->windowTitle(), title);
}

void FileListsTest::fileInformation_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<QString>("report");

    // 492000 frames at 8000 Hz are 61.5 s, that is 1 min and 1.5 s.
    QTest::newRow("61.5 seconds") << 8000 << 1 << qint64(492000)
                                  << "Sampling Frequency: 8000\nNumber of Samples: 492000\n"
                                     "Length: 61.500 sec. = 1 min. 1.500 sec.\nNumber of Channels: 1\n";
    // 25000 frames at 200 Hz are 125 s; "Number of Samples" counts frames, not frames times
    // channels.
    QTest::newRow("125 seconds, two channels") << 200 << 2 << qint64(25000)
                                               << "Sampling Frequency: 200\nNumber of Samples: 25000\n"
                                                  "Length: 125.000 sec. = 2 min. 5.000 sec.\nNumber of Channels: 2\n";
    // 44100 × 7 + 441 = 309141 frames, which at 44100 Hz make 7.01 s.
    QTest::newRow("under a minute") << 44100 << 3 << qint64(44100 * 7 + 441)
                                    << "Sampling Frequency: 44100\nNumber of Samples: 309141\n"
                                       "Length: 7.010 sec. = 0 min. 7.010 sec.\nNumber of Channels: 3\n";
    // 6000 frames at 100 Hz are exactly 60 s, hence 1 min and 0.000 sec; the next row's 599996
    // frames at 10000 Hz make 59.9996 s, printed as 60.000 yet 0 whole minutes.
    QTest::newRow("exactly a minute") << 100 << 1 << qint64(6000)
                                      << "Sampling Frequency: 100\nNumber of Samples: 6000\n"
                                         "Length: 60.000 sec. = 1 min. 0.000 sec.\nNumber of Channels: 1\n";
    // Whole minutes come from the unrounded length.
    QTest::newRow("just under a minute") << 10000 << 1 << qint64(599996)
                                         << "Sampling Frequency: 10000\nNumber of Samples: 599996\n"
                                            "Length: 60.000 sec. = 0 min. 60.000 sec.\nNumber of Channels: 1\n";
    // No frames give a length of zero throughout, with no division by the frame count.
    QTest::newRow("no frames") << 22050 << 2 << qint64(0)
                               << "Sampling Frequency: 22050\nNumber of Samples: 0\n"
                                  "Length: 0.000 sec. = 0 min. 0.000 sec.\nNumber of Channels: 2\n";
}

void FileListsTest::fileInformation()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(qint64, frames);
    QFETCH(QString, report);

    // The data tag names the file, so each row writes its own file in the info folder.
    const QString path = at("info/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".wav");
    QVERIFY(writeSilence(path, rate, channels, frames));
    window->loadFile(path);

    DialogReplies replies;
    window->showFileInformation();
    compareBoxes(replies, window.get(), QStringLiteral("File Information"), report, QMessageBox::Information);

    // The file is closed again: it can be removed and replaced at once.
    QVERIFY(QFile::remove(path));
}

// The cases where File Information shows neither a box nor a dialog and leaves the loaded path as
// it was.
void FileListsTest::fileInformationSilent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contents"); // written to path first, unless empty
    QTest::addColumn<bool>("unreadable");

    WavFixtures::WavFixture noRate;
    // A header that claims a sample rate of zero.
    noRate.sampleRate = 0;
    noRate.frames = WavFixtures::generateFrames(4, 1, [](qint64, int) { return 0; });
    WavFixtures::WavFixture whole;
    whole.frames = WavFixtures::generateFrames(4, 1, [](qint64, int) { return 0; });
    WavFixtures::WavFixture cut = whole;
    // The built bytes are cut to their first 30, so the header ends early.
    cut.truncateTo = 30;

    // An empty path stands for no file loaded.
    QTest::newRow("no file loaded") << QString() << QByteArray() << false;
    QTest::newRow("missing file") << at("info/missing.wav") << QByteArray() << false;
    QTest::newRow("a folder") << at("album.wav") << QByteArray() << false;
    QTest::newRow("not a wav file") << at("info/text.wav") << QByteArray("just some text, no RIFF here") << false;
    QTest::newRow("header cut short") << at("info/cut.wav") << WavFixtures::buildWav(cut) << false;
    QTest::newRow("sample rate 0") << at("info/norate.wav") << WavFixtures::buildWav(noRate) << false;
    QTest::newRow("no permission") << at("info/private.wav") << WavFixtures::buildWav(whole)
                                   << true;
}

void FileListsTest::fileInformationSilent()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, contents);
    QFETCH(bool, unreadable);

    // An empty contents column writes nothing, so the missing path stays missing and the folder
    // stays a folder.
    if (!contents.isEmpty())
        QVERIFY(touch(path, contents));
    // Mode 000 makes the file unreadable to a user whom permissions bind, as with the locked
    // folder.
    if (unreadable)
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    window->loadFile(path);

    DialogReplies replies;
    {
        // Only the unreadable row runs as the ordinary user; the other rows keep the current user.
        std::optional<Unprivileged> user;
        if (unreadable) {
            user.emplace();
            if (!user->permissionsBind())
                QSKIP("Running as root and unable to drop to an ordinary user: root reads any file.");
        }
        window->showFileInformation();
    }
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(replies.dialogs, 0);
    QCOMPARE(window->loadedFile(), path);
}

// File Choice keeps whole paths as its entries but shows their ends, where the names are, with the
// whole path as the tooltip of the box and of each entry; it is wide enough for a typical name.
void FileListsTest::fileChoiceShowsTheNames()
{
    // The path is long enough that the combo cannot show it whole.
    const QString deep = at("a folder with a long name/and another one below it/recordings of the spring");
    QVERIFY(makeFolder(deep));
    const QStringList names{"Spring rehearsal.wav", "b.wav"};
    for (const QString &name : names)
        QVERIFY(writeSilence(deep + '/' + name, 8000, 1, 8));
    // The window is shown and exposed so the combo has its real width when its text is elided.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    DialogReplies replies;
    QVERIFY(dropOnCanvas(*window, {QUrl::fromLocalFile(deep)}));

    auto *choice = qobject_cast<PathComboBox *>(fileChoiceCombo(*window));
    QVERIFY(choice);
    QCOMPARE(choice->count(), 2);
    // The popup list also elides from the left, keeping the file names in sight.
    QCOMPARE(choice->view()->textElideMode(), Qt::ElideLeft);
    for (int i = 0; i < choice->count(); ++i) {
        QVERIFY(choice->itemText(i).startsWith(deep + '/'));
        QCOMPARE(choice->itemData(i, Qt::ToolTipRole).toString(), choice->itemText(i));
    }
    // After the drop index 0 is current, so choosing 1 and then 0 changes the index both times and
    // each choice loads its path.
    for (int i : {1, 0}) {
        choice->setCurrentIndex(i);
        const QString path = choice->itemText(i);
        QCOMPARE(window->loadedFile(), path);
        QCOMPARE(choice->toolTip(), path);
        // With ElideLeft the shown text starts with an ellipsis; ending in "g/" plus the name
        // proves the whole name is seen together with the last letter of its folder, "spring".
        const QString shown = choice->displayedText();
        // A name of twenty characters is seen whole, with a little of its folder.
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith("g/" + QFileInfo(path).fileName()),
                 qPrintable(shown));
    }
}

// QTEST_MAIN builds the application object and runs the private slots in their declared order,
// each with its _data rows.
QTEST_MAIN(FileListsTest)
#include "test_file_lists.moc"
