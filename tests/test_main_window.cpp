// The main window: title, start-up state, toolbar, menus, actions and what they do, controls bar, Clear Image, About,
// Help Webpage and the resource paths of the icons.

#include "window/RunTimeDisplay.h"
#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "support/DialogReplies.h"
#include "support/PictureProbe.h"
#include "support/WindowParts.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"
#include "window/StyleSheet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <map>
#include <optional>
#include <variant>

using namespace WindowParts;

namespace {

// A menu's or toolbar's items as the user sees them: each action's text, "-" for a separator.
QStringList itemTexts(const QList<QAction *> &items)
{
    QStringList texts;
    // The dash lets the expected lists in toolbar() and menus() show where one group of items ends
    // and the next begins.
    for (QAction *item : items)
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return texts;
}

// The letter after "&" in a menu text, lowercase; none when the text has no mnemonic ("&&" is a
// plain ampersand).
std::optional<QChar> mnemonicOf(const QString &text)
{
    // The loop stops one short of the end, so a lone '&' at the very end yields no letter. For
    // example, "File &Information..." has '&' at index 5 and returns 'i'; "A&&B" skips both
    // ampersands and returns nothing.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        // For a doubled ampersand this step and the loop's own step together skip the second '&',
        // so it is never taken as the start of a mnemonic.
        ++i;
    }
    return std::nullopt;
}

// Checks one menu (or the menu bar) and its submenus: every item that is not one of `original`
// has a letter no other item of the menu uses; the original items keep theirs, shared or not.
// Every added command of a menu has a letter of its own there. The items of an added submenu
// (names read from the system, such as the sound server's inputs) need no letter, but one they
// have is still unique in that submenu.
void checkAddedLetters(const QString &where, const QList<QAction *> &items, const QStringList &original,
                       bool lettersRequired = true)
{
    // Only items that are not original need checking, but every non-separator item, original or
    // not, is a rival in the inner loop below.
    for (QAction *item : items) {
        if (item->isSeparator())
            continue;
        // An original item is exempt both from needing a letter and from the uniqueness check.
        // Added items still must not reuse an original item's letter.
        if (original.contains(item->text()))
            continue;
        // An added submenu is checked with no original items and with letters not required. Any
        // letter its items do have must still be unique within that submenu. The submenu's own
        // title is then checked below like any other item of this menu.
        if (item->menu())
            checkAddedLetters(where + QStringLiteral(" > ") + item->text(), item->menu()->actions(), {}, false);
        const std::optional<QChar> letter = mnemonicOf(item->text());
        const QString name = where + QStringLiteral(" > ") + item->text();
        // When letters are not required, a missing letter passes here, and the continue below
        // skips the uniqueness loop.
        QVERIFY2(letter || !lettersRequired, qPrintable(name + QStringLiteral(" has no mnemonic letter")));
        if (!letter)
            continue;
        // An item without a letter gives nullopt, which never equals an engaged letter, so only
        // items that really share a letter fail.
        for (QAction *other : items)
            QVERIFY2(other == item || other->isSeparator() || mnemonicOf(other->text()) != letter,
                     qPrintable(name + QStringLiteral(" shares its letter with ") + other->text()));
    }
}

// This returns null unless the window has exactly one toolbar among its descendants, so the
// callers' QVERIFY fails instead of quietly picking one of several.
QToolBar *theToolBar(Sonoquill &w)
{
    const auto bars = w.findChildren<QToolBar *>();
    return bars.size() == 1 ? bars.front() : nullptr;
}

// As with the toolbar, anything but exactly one dock widget gives null and fails the callers'
// checks.
QDockWidget *theControlsBar(Sonoquill &w)
{
    const auto docks = w.findChildren<QDockWidget *>();
    return docks.size() == 1 ? docks.front() : nullptr;
}

// This is the parent of the directory that holds the test executable. initTestCase makes it the
// working directory, and actionTable and resourcePath look for icon files under it.
QString buildRoot()
{
    // The test programs lie in the tests folder of the build tree.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// Rendering both icons at 48x48 in one pixel format lets two icons be compared by QImage equality,
// whatever form each pixmap was stored in.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
}

// This gives the item texts in index order, so a combo's whole list can be compared at once.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Restores the working directory when a test has changed it.
class WorkingDirectory {
public:
    // The directory is captured at construction and restored in the destructor, so it is put back
    // even when a failing QVERIFY returns early from the test.
    WorkingDirectory() : saved(QDir::currentPath()) {}
    ~WorkingDirectory() { QDir::setCurrent(saved); }

private:
    QString saved;
};

} // namespace

// Qt Test runs the private slots in declaration order after initTestCase. Each test builds its own
// Sonoquill on the stack, so no window state carries from one test to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

public slots:
    // As a slot, this can be named in QDesktopServices::setUrlHandler. It records each URL it is
    // asked to open instead of launching a browser.
    void openedUrl(const QUrl &url) { urls << url; }

private slots:
    void initTestCase();

    void titleRule_data();
    void titleRule();
    void titleShowsThePathAgainWhenTheOverrideIsCleared();
    void startUpState();
    void toolbar();
    void menus_data();
    void menus();
    void addedItemsHaveTheirOwnLetters();
    void actionTable_data();
    void actionTable();
    void shortcutsRunTheirCommands_data();
    void shortcutsRunTheirCommands();
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void viewResets_data();
    void viewResets();
    void stopCommandsEndTheRecordingTitle_data();
    void stopCommandsEndTheRecordingTitle();
    void exitClosesTheWindow();
    void menuAndToolbarShareOneAction();
    void controlsBar();
    void controlsBarLayout();
    void controlsBarTabOrder();
    void clockTexts_data();
    void clockTexts();
    void minimumSize();
    void styleSheetRule();
    void clearImage();
    void aboutBox();
    void helpWebpage();
    void resourcePath();

private:
    // openedUrl fills this list. The member outlives a single test, so helpWebpage clears it
    // before use.
    QList<QUrl> urls;
};

// This runs once before every test. The working directory set here stays in force for the later
// tests; resourcePath changes it and puts it back through WorkingDirectory.
void TestMainWindow::initTestCase()
{
    // Closing a test window must not end the test program's event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    // The icons lie in the build tree's root, where the program runs from.
    QVERIFY(QDir::setCurrent(buildRoot()));
}

void TestMainWindow::titleRule_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("title");

    // The title is "Sonoquill" alone, or " - " followed by the override when one is set, otherwise
    // the loaded path exactly as passed. The relative row shows the path is not normalised: its
    // ".." stays.
    QTest::newRow("nothing") << "" << "" << "Sonoquill";
    QTest::newRow("file") << "/music/a.wav" << "" << "Sonoquill - /music/a.wav";
    QTest::newRow("full path as stored") << "/home/user/My Music/live set/track 01.wav" << ""
                                         << "Sonoquill - /home/user/My Music/live set/track 01.wav";
    QTest::newRow("relative path as stored") << "sub/../b.wav" << "" << "Sonoquill - sub/../b.wav";
    QTest::newRow("override wins over the file") << "/music/a.wav" << "Recording" << "Sonoquill - Recording";
    QTest::newRow("override alone") << "" << "Recording" << "Sonoquill - Recording";
}

void TestMainWindow::titleRule()
{
    QFETCH(QString, loaded);
    QFETCH(QString, override);
    QFETCH(QString, title);

    Sonoquill w;
    // loadFile is called even with an empty path, so the "nothing" and "override alone" rows also
    // check that an empty load leaves no path in the title.
    w.loadFile(loaded);
    w.setTitleNote(override);
    QCOMPARE(w.windowTitle(), title);
}

void TestMainWindow::titleShowsThePathAgainWhenTheOverrideIsCleared()
{
    Sonoquill w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Sonoquill"));
    w.loadFile(QStringLiteral("/music/a.wav"));
    w.setTitleNote(QStringLiteral("Recording"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Sonoquill - Recording"));
    // An empty note counts as no override, so the title falls back to the path given to loadFile
    // earlier.
    w.setTitleNote(QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("Sonoquill - /music/a.wav"));
}

void TestMainWindow::startUpState()
{
    Sonoquill w;
    QVERIFY(w.isVisible()); // the window shows itself
    QCOMPARE(w.windowTitle(), QStringLiteral("Sonoquill"));
    QVERIFY(!w.windowIcon().isNull());

    QCOMPARE(comboTexts(algorithmCombo(w)),
             QStringList({"Frequency Dots", "Dynamite", "Ball of Yarn", "3-D Symmetry", "Spirograph", "Colorful Void",
                          "Vortex", "Illuminate Snake", "Triangle Stacker", "Spiraling Circles",
                          "Circulating Squares", "Sporadic Squares"}));
    QCOMPARE(algorithmCombo(w)->currentIndex(), 0);
    QCOMPARE(algorithmCombo(w)->currentText(), QStringLiteral("Frequency Dots"));

    QCOMPARE(comboTexts(chunkSizeCombo(w)),
             QStringList({"1024", "2048", "4096", "8192", "16384", "32768", "65536", "131072"}));
    // Index 4 of the list is "16384", and selectedChunkSize reports the same number as an int.
    QCOMPARE(chunkSizeCombo(w)->currentIndex(), 4);
    QCOMPARE(chunkSizeCombo(w)->currentText(), QStringLiteral("16384"));
    QCOMPARE(w.selectedChunkSize(), 16384);

    QCOMPARE(fileChoiceCombo(w)->count(), 0);
    QVERIFY(w.fileChoices().isEmpty());
    QVERIFY(w.loadedFile().isEmpty());

    // No selection handler ran: the brush state is as the brush was made.
    const BrushState state = w.session().brush().stateSnapshot();
    QVERIFY(std::holds_alternative<std::monostate>(state.algorithmState));
    QVERIFY(state.triangles.empty());
    QVERIFY(state.edges.empty());
    // currentAlgorithm is read through load(). It holds 1 while the combo shows index 0, which
    // fits the comment above: no selection handler has copied the combo's choice into the brush.
    QCOMPARE(w.session().brush().currentAlgorithm.load(), 1);
    QCOMPARE(w.session().picture().view().length(), 0);
    QVERIFY(!w.session().frequencies());
    QVERIFY(!w.session().recording());
    QVERIFY(!w.session().runs().current());

    // The blink timer exists from the start, owned by the window, set to repeat every 1000 ms, and
    // not yet started.
    QVERIFY(recordBlinkTimer(w));
    QCOMPARE(recordBlinkTimer(w)->parent(), &w);
    QCOMPARE(recordBlinkTimer(w)->interval(), 1000);
    QVERIFY(!recordBlinkTimer(w)->isActive());
    QVERIFY(!recordBlinkTimer(w)->isSingleShot());

    // The canvas is the central widget and starts at zoom 1, centred on the origin, on white.
    QCOMPARE(w.centralWidget(), static_cast<QWidget *>(w.canvas()));
    QCOMPARE(w.canvas()->zoomFactor, 1.0);
    QCOMPARE(w.canvas()->center, QPointF(0, 0));
    QCOMPARE(w.canvas()->backgroundColor, QColor(Qt::white));
    // With a non-native menu bar the menus are part of the window, so the geometry comparison in
    // controlsBar() can place the menu bar above the toolbar.
    QVERIFY(!w.menuBar()->isNativeMenuBar());
    QVERIFY(w.acceptDrops());
}

void TestMainWindow::toolbar()
{
    Sonoquill w;
    QToolBar *bar = theToolBar(w);
    QVERIFY(bar);
    QCOMPARE(bar->windowTitle(), QStringLiteral("Main Toolbar"));
    QCOMPARE(bar->styleSheet(), QStringLiteral("QToolBar{spacing:7px;}"));
    QCOMPARE(w.toolBarArea(bar), Qt::TopToolBarArea);

    const QList<QAction *> items = bar->actions();
    // There are 17 items: 16 actions and separators, then one widget action that holds the time
    // display.
    QCOMPARE(items.size(), 17);
    QCOMPARE(itemTexts(items.mid(0, 16)),
             QStringList({"&Open Wav File...", "&Render", "Render and &Play", "&Stop Render", "-", "&Record",
                          "&Stop Recording", "&Save Recording", "-", "Copy &Image", "Save Image &As...",
                          "&Print...", "Print Pre&view...", "-", "&About...", "-"}));
    // Then the time display, empty while nothing runs.
    QCOMPARE(bar->widgetForAction(items.last()), static_cast<QWidget *>(timeDisplayOf(w)));
    QCOMPARE(timeDisplayOf(w)->text(), QString());

    // The icon size is 90% of the style's standard toolbar icon size, rounded. For example, a
    // standard 24 gives qRound(21.6) = 22 in each direction.
    const int standard = bar->style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, bar);
    QCOMPARE(bar->iconSize(), QSize(qRound(standard * 0.9), qRound(standard * 0.9)));
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    // "-" marks separators, as itemTexts writes them. In File, Convert to WAV sits after a second
    // separator that follows Exit.
    QTest::newRow("File") << 0 << "&File"
                          << QStringList{"&Open Wav File...", "File &Information...", "&Render", "Render and &Play", "&Stop Render", "-",
                                         "E&xit", "-", "&Convert to WAV..."};
    // Input is the last item of the Record menu. addedItemsHaveTheirOwnLetters looks into its
    // submenu.
    QTest::newRow("Record") << 1 << "&Record" << QStringList{"&Record", "&Stop Recording", "&Save Recording", "&Input"};
    QTest::newRow("Image") << 2 << "&Image"
                           << QStringList{"Copy &Image", "Save Image &As...", "-", "&Print...",
                                          "Print Pre&view...", "-", "Reset Center", "Reset Zoom",
                                          "Reset Center and Zoom", "-", "&Export Picture...", "Export Vi&deo...",
                                          "&Full Screen"};
    QTest::newRow("Help") << 3 << "&Help" << QStringList{"&About...", "&Help Webpage"};
}

void TestMainWindow::menus()
{
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    Sonoquill w;
    const QList<QAction *> menus = w.menuBar()->actions();
    // Exactly four menus must be on the bar; each data row picks one by its position.
    QCOMPARE(menus.size(), 4);
    QMenu *menu = menus[position]->menu();
    QVERIFY(menu);
    QCOMPARE(menu->title(), title);
    QCOMPARE(itemTexts(menu->actions()), items);
}

// Commands added to the window after its first menus each take a letter of their own in their
// menu, so Alt and a letter still reaches what it reached before. The first menus' own items
// keep their letters even where they share one (the Record menu's three S's and R's).
void TestMainWindow::addedItemsHaveTheirOwnLetters()
{
    // These are the menus' first items, keyed by menu title. Items listed here may share letters;
    // anything else in a menu is an addition and is held to the stricter rule.
    const std::map<QString, QStringList> original{
        {QStringLiteral("&File"),
         {"&Open Wav File...", "File &Information...", "&Render", "Render and &Play", "&Stop Render", "E&xit"}},
        {QStringLiteral("&Record"), {"&Record", "&Stop Recording", "&Save Recording"}},
        {QStringLiteral("&Image"),
         {"Copy &Image", "Save Image &As...", "&Print...", "Print Pre&view...", "Reset Center", "Reset Zoom",
          "Reset Center and Zoom"}},
        {QStringLiteral("&Help"), {"&About...", "&Help Webpage"}},
    };
    Sonoquill w;
    QStringList titles;
    for (const auto &menu : original)
        titles << menu.first;
    // The menu titles are checked first: a title that is not among the originals needs a letter of
    // its own on the bar.
    checkAddedLetters(QStringLiteral("menu bar"), w.menuBar()->actions(), titles);
    for (QAction *menu : w.menuBar()->actions()) {
        QVERIFY(menu->menu());
        // A menu whose title is not in the map counts as wholly added, so each of its items needs
        // its own letter.
        const auto known = original.find(menu->text());
        checkAddedLetters(menu->text(), menu->menu()->actions(),
                          known == original.end() ? QStringList() : known->second);
    }
}

void TestMainWindow::actionTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("statusTip");

    // The action text also serves as the row name, so failures are reported by the menu text.
    const auto row = [](const char *text, const char *icon, const char *shortcut, const char *tip) {
        QTest::newRow(text) << text << icon << shortcut << tip;
    };
    row("&Open Wav File...", "icons/48x48/OpenFile.png", "Ctrl+O", "Open a wav file for rendering.");
    row("File &Information...", "icons/48x48/InfoCard.png", "", "View the wav file information.");
    row("&Render", "icons/48x48/Brush-Purple.png", "", "Render the image.");
    row("Render and &Play", "icons/48x48/Play.png", "", "Render the image while playing the wav file.");
    row("&Stop Render", "icons/48x48/Stop-Center.png", "", "Stop the rendering of the image.");
    // Exit and Full Screen have no icon; for them actionTable expects a null icon.
    row("E&xit", "", "", "Shut down the application.");
    row("&Record", "icons/48x48/Record.png", "", "Record sound and render image.");
    row("&Stop Recording", "icons/48x48/Pause.png", "", "Stop recording.");
    row("&Save Recording", "icons/48x48/Download.png", "", "Save recorded sound to wav file.");
    row("Copy &Image", "icons/48x48/Copy.png", "Ctrl+C", "Copy the image to the clipboard.");
    row("Save Image &As...", "icons/48x48/Download-Blue.png", "", "Save the image.");
    row("&Print...", "icons/48x48/Printer.png", "Ctrl+P", "Print the image.");
    row("Print Pre&view...", "icons/48x48/Printer-View.png", "", "Print preview the image.");
    row("Reset Center", "icons/48x48/Center.png", "", "Reset the center to the origin.");
    row("Reset Zoom", "icons/48x48/Zoom.png", "", "Reset the zoom factor to 1.");
    row("Reset Center and Zoom", "icons/48x48/ZoomCenter.png", "",
        "Reset the center to the origin and zoom factor to 1.");
    row("&About...", "icons/48x48/Information.png", "", "Information about the program.");
    row("&Help Webpage", "icons/48x48/Help.png", "", "Opens Help Page on Sonoquill Website");
    row("&Full Screen", "", "F11", "Show the picture alone on the whole screen.");
}

void TestMainWindow::actionTable()
{
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);
    QFETCH(QString, statusTip);

    Sonoquill w;
    QAction *action = WindowParts::action(w, text);
    QVERIFY(action);
    // Each action's parent is the window itself.
    QCOMPARE(action->parent(), &w);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    // Both the key sequence and its portable text must match, so an empty shortcut string in a row
    // means no shortcut at all.
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
    QCOMPARE(action->statusTip(), statusTip);

    if (icon.isEmpty()) {
        QVERIFY(action->icon().isNull());
        return;
    }
    const QString file = buildRoot() + QLatin1Char('/') + icon;
    // The expected picture is read from a file under the build root. A build that lacks the file
    // skips the row instead of failing it.
    if (!QFile::exists(file))
        QSKIP("the icon file is not in the build tree");
    QVERIFY(!action->icon().isNull());
    // The icon is the picture of that file.
    QCOMPARE(iconImage(action->icon()), iconImage(QIcon(file)));
}

void TestMainWindow::shortcutsRunTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opens"); // the title of the modal window; "" for the clipboard copy

    QTest::newRow("Ctrl+O asks for a file") << int(Qt::Key_O) << "Open Wav File";
    QTest::newRow("Ctrl+P asks for a printer") << int(Qt::Key_P) << "Print";
    QTest::newRow("Ctrl+C copies the picture") << int(Qt::Key_C) << "";
}

// The keys the menus show run their commands in the window.
void TestMainWindow::shortcutsRunTheirCommands()
{
    QFETCH(int, key);
    QFETCH(QString, opens);

    Sonoquill w;
    // The test waits until the window is active so the Ctrl key click reaches the window's
    // shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QClipboard *clipboard = QApplication::clipboard();
    // Known text goes on the clipboard first, so an image there afterwards can only come from the
    // Ctrl+C command.
    clipboard->setText(QStringLiteral("what was there before"));
    QStringList titles;
    // The handler records each modal window's title and rejects the window if it is a dialog, so
    // its modal loop ends and keyClick returns.
    DialogReplies replies([&titles](QWidget *modal) {
        titles << modal->windowTitle();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    QTest::keyClick(&w, static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(titles, opens.isEmpty() ? QStringList() : QStringList{opens});
    // Only the Ctrl+C row expects an image on the clipboard. Ctrl+O and Ctrl+P must leave the
    // earlier text there.
    QCOMPARE(clipboard->mimeData()->hasImage(), opens.isEmpty());
}

void TestMainWindow::commandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("opens"); // the title of the modal window the command opens; "" for none

    // With no file loaded and nothing recorded.
    QTest::newRow("Open Wav File asks for a file") << "&Open Wav File..." << "Open Wav File";
    QTest::newRow("File Information says nothing without a file") << "File &Information..." << "";
    QTest::newRow("Render needs a file") << "&Render" << "File Not Opened";
    QTest::newRow("Render and Play needs a file") << "Render and &Play" << "File Not Opened";
    QTest::newRow("Save Recording does nothing without a recording") << "&Save Recording" << "";
    QTest::newRow("Save Image As asks for a name") << "Save Image &As..." << "Save Image As";
    QTest::newRow("Print asks for a printer") << "&Print..." << "Print";
    QTest::newRow("Export Picture asks how") << "&Export Picture..." << "Export Picture";
    QTest::newRow("Export Video needs a file") << "Export Vi&deo..." << "File Not Opened";
    // The About title has two spaces before "Version". SONOQUILL_VERSION is joined to the literal
    // at compile time, so it must expand to a string literal.
    QTest::newRow("About shows the version") << "&About..." << "Sonoquill  Version " SONOQUILL_VERSION;
}

// What a command does, seen from the window it opens (answered at once, or cancelled).
void TestMainWindow::commandsOpenTheirWindows()
{
    QFETCH(QString, command);
    QFETCH(QString, opens);

    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList titles;
    DialogReplies replies([&titles](QWidget *modal) {
        titles << modal->windowTitle();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    QAction *action = WindowParts::action(w, command);
    QVERIFY(action);
    // The command runs inside trigger(), so any modal window it opens is seen and answered before
    // the next line.
    action->trigger();
    // Message boxes are kept separately in replies.boxes, and their titles are appended after
    // those the handler saw. The expected list therefore holds at most one title, from either
    // source.
    for (const SeenBox &box : replies.boxes)
        titles << box.title;
    QCOMPARE(titles, opens.isEmpty() ? QStringList() : QStringList{opens});
    // No modal window may still be open once the command has returned.
    QCOMPARE(replies.leftOpen, 0);
}

void TestMainWindow::viewResets_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<double>("zoom");
    const QPointF panned(0.25, -0.5);
    // Each row keeps the part it does not reset. Reset Center leaves zoom at 3, and Reset Zoom
    // leaves the panned centre (0.25, -0.5) that viewResets sets up.
    QTest::newRow("Reset Center") << "Reset Center" << QPointF(0, 0) << 3.0;
    QTest::newRow("Reset Zoom") << "Reset Zoom" << panned << 1.0;
    QTest::newRow("Reset Center and Zoom") << "Reset Center and Zoom" << QPointF(0, 0) << 1.0;
}

// From a zoomed and panned view, each reset puts back its part only.
void TestMainWindow::viewResets()
{
    QFETCH(QString, command);
    QFETCH(QPointF, center);
    QFETCH(double, zoom);

    Sonoquill w;
    // The start state is panned and zoomed, so each reset has something to undo.
    w.canvas()->center = QPointF(0.25, -0.5);
    w.canvas()->zoomFactor = 3.0;
    QAction *action = WindowParts::action(w, command);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(w.canvas()->center, center);
    QCOMPARE(w.canvas()->zoomFactor, zoom);
}

void TestMainWindow::stopCommandsEndTheRecordingTitle_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Stop Render") << "&Stop Render";
    QTest::newRow("Stop Recording") << "&Stop Recording";
}

// Either stop command takes the override off the title, which shows the loaded file again.
void TestMainWindow::stopCommandsEndTheRecordingTitle()
{
    QFETCH(QString, command);

    Sonoquill w;
    w.loadFile(QStringLiteral("/music/song.wav"));
    w.setTitleNote(QStringLiteral("Recording"));
    QAction *action = WindowParts::action(w, command);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("Sonoquill - /music/song.wav"));
    // With nothing started, this also checks that a stop leaves no run going.
    QVERIFY(!w.session().runs().running());
}

void TestMainWindow::exitClosesTheWindow()
{
    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    action(w, "E&xit")->trigger();
    // Exit hides the window. The window object still exists because it lives on the stack, and
    // initTestCase turned off quitting on the last window closed.
    QVERIFY(!w.isVisible());
}

// The record action is one action in the Record menu and on the toolbar: a new icon shows in both.
void TestMainWindow::menuAndToolbarShareOneAction()
{
    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Position 1 is the Record menu, as in menus_data.
    QMenu *recordMenu = w.menuBar()->actions().value(1)->menu();
    QVERIFY(recordMenu);
    QVERIFY(recordMenu->actions().contains(action(w, "&Record")));
    QToolBar *bar = theToolBar(w);
    QVERIFY(bar);
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action(w, "&Record")));
    QVERIFY(button);
    // The button shows the very action the menu holds, not a copy of it.
    QCOMPARE(button->defaultAction(), action(w, "&Record"));

    // A flat colour fill gives an icon unlike any icon file, so matching images prove the new icon
    // reached both the menu and the toolbar.
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(QColor(12, 34, 56));
    const QIcon newIcon(QPixmap::fromImage(picture));
    action(w, "&Record")->setIcon(newIcon);

    const QAction *inMenu = recordMenu->actions().at(recordMenu->actions().indexOf(action(w, "&Record")));
    QCOMPARE(iconImage(inMenu->icon()), iconImage(newIcon));
    QCOMPARE(iconImage(button->icon()), iconImage(newIcon));
}

void TestMainWindow::controlsBar()
{
    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QDockWidget *dock = theControlsBar(w);
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QString());
    QCOMPARE(dock->styleSheet(), QStringLiteral("QDockWidget::title{background : lightblue;}"));
    // The bar is floatable and movable but not closable. Together with the close-button check
    // below, this means its title bar gives no way to hide it.
    QCOMPARE(dock->features(), QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    QCOMPARE(dock->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    QVERIFY(!dock->isAreaAllowed(Qt::LeftDockWidgetArea));
    QVERIFY(!dock->isAreaAllowed(Qt::RightDockWidgetArea));
    QCOMPARE(w.dockWidgetArea(dock), Qt::TopDockWidgetArea);
    // No close button on its title bar.
    auto *close = dock->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    QVERIFY(!close || !close->isVisible());

    // It can move to the bottom and float.
    w.addDockWidget(Qt::BottomDockWidgetArea, dock);
    QCOMPARE(w.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    dock->setFloating(true);
    QVERIFY(dock->isFloating());

    // From top to bottom: menu bar, toolbar, controls bar, canvas.
    Sonoquill fresh;
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QDockWidget *freshDock = theControlsBar(fresh);
    QToolBar *bar = theToolBar(fresh);
    QVERIFY(freshDock && bar);
    QVERIFY(fresh.menuBar()->geometry().bottom() <= bar->geometry().top());
    QVERIFY(bar->geometry().bottom() <= freshDock->geometry().top());
    QVERIFY(freshDock->geometry().bottom() <= fresh.canvas()->geometry().top());
}

// The controls bar's content, left to right, and what its buttons say.
void TestMainWindow::controlsBarLayout()
{
    Sonoquill w;
    QDockWidget *dock = theControlsBar(w);
    QVERIFY(dock && dock->widget());
    auto *layout = qobject_cast<QHBoxLayout *>(dock->widget()->layout());
    QVERIFY(layout);
    // There are 11 items: a spacer at each end around nine widgets.
    QCOMPARE(layout->count(), 11);

    // A non-label item gives empty text here, so a misplaced widget fails the text comparison.
    const auto labelText = [&](int i) {
        auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget());
        return label ? label->text() : QString();
    };
    QVERIFY(layout->itemAt(0)->spacerItem());
    QCOMPARE(layout->itemAt(1)->widget(), button(w, "Clear Image"));
    QCOMPARE(labelText(2), QStringLiteral("Algorithm:"));
    QCOMPARE(layout->itemAt(3)->widget(), algorithmCombo(w));
    QCOMPARE(labelText(4), QStringLiteral("Chunk Size:"));
    QCOMPARE(layout->itemAt(5)->widget(), chunkSizeCombo(w));
    QCOMPARE(layout->itemAt(6)->widget(), button(w, "Open Directory"));
    QCOMPARE(labelText(7), QStringLiteral("File Choice:"));
    QCOMPARE(layout->itemAt(8)->widget(), fileChoiceCombo(w));
    QCOMPARE(layout->itemAt(9)->widget(), button(w, "Background Color"));
    QVERIFY(layout->itemAt(10)->spacerItem());

    // There is one alignment per layout item. The spacer entries are unused, since only widget
    // items are checked.
    const QVector<Qt::Alignment> alignments{Qt::Alignment(), Qt::AlignRight, Qt::AlignRight, Qt::Alignment(),
                                            Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                            Qt::AlignLeft, Qt::AlignLeft, Qt::Alignment()};
    for (int i = 0; i < layout->count(); ++i) {
        // No item has a stretch factor, so any extra room goes only to the spacers at the ends.
        QCOMPARE(layout->stretch(i), 0);
        if (layout->itemAt(i)->widget())
            QCOMPARE(layout->itemAt(i)->alignment(), alignments[i]);
    }

    QCOMPARE(button(w, "Clear Image")->text(), QStringLiteral("Clear Image"));
    QCOMPARE(button(w, "Clear Image")->styleSheet(), QStringLiteral("Background-color: #d1e7f0"));
    QCOMPARE(button(w, "Background Color")->text(), QStringLiteral("Background Color"));
    QCOMPARE(button(w, "Background Color")->styleSheet(), QStringLiteral("Background-color: #fac8c9"));
    QCOMPARE(button(w, "Open Directory")->text(), QStringLiteral("Open Directory"));
    QCOMPARE(button(w, "Open Directory")->styleSheet(), QStringLiteral("Background-color: #f5f0d0"));
}

// Tab walks the controls bar left to right, as it reads.
void TestMainWindow::controlsBarTabOrder()
{
    Sonoquill w;
    // The window is made active so focus changes and Tab presses are handled. Focus starts on
    // Clear Image, the first control.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    button(w, "Clear Image")->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button(w, "Clear Image")));
    const QList<QWidget *> expected{algorithmCombo(w), chunkSizeCombo(w), button(w, "Open Directory"), fileChoiceCombo(w), button(w, "Background Color")};
    for (QWidget *next : expected) {
        // Each Tab goes to whichever widget has focus now, so the order must lead from each
        // control to the next.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestMainWindow::clockTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // The text is minutes, a colon, then seconds padded to two digits. Minutes are not folded into
    // hours: 605 s is 10 min 5 s, giving "10:05", and 3725 s is 62 min 5 s, giving "62:05".
    QTest::newRow("start") << qint64(0) << "0:00";
    QTest::newRow("seconds padded") << qint64(7) << "0:07";
    QTest::newRow("last second of a minute") << qint64(59) << "0:59";
    QTest::newRow("a minute") << qint64(60) << "1:00";
    QTest::newRow("ten minutes") << qint64(605) << "10:05";
    QTest::newRow("past an hour, minutes go on") << qint64(3725) << "62:05";
}

void TestMainWindow::clockTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(clockText(seconds), text);
}

void TestMainWindow::minimumSize()
{
    Sonoquill w;
    QCOMPARE(w.minimumSize(), QSize(950, 700));
    // A resize below the minimum is clamped to 950x700, while a larger size is kept as asked.
    w.resize(400, 300);
    QCOMPARE(w.size(), QSize(950, 700));
    w.resize(1200, 800);
    QCOMPARE(w.size(), QSize(1200, 800));
}

// One rule for the separators of every menu: #BBBBBB, 1 pixel high, margins 3 5 3 5.
void TestMainWindow::styleSheetRule()
{
    // simplified() collapses whitespace and line breaks, so the anchored pattern below can match
    // the whole sheet as one line.
    const QString css = applicationStyleSheet().simplified();
    // Because the pattern is anchored at both ends, the sheet must consist of this one rule and
    // nothing else.
    const QRegularExpression rule(
        QStringLiteral("^QMenu::separator\\s*\\{([^{}]*)\\}$"));
    const QRegularExpressionMatch match = rule.match(css);
    QVERIFY2(match.hasMatch(), qPrintable(css));
    QMap<QString, QString> properties;
    for (const QString &declaration : match.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A declaration that does not split into exactly one name and one value is not stored, so
        // it cannot satisfy the checks below.
        const QStringList parts = declaration.split(QLatin1Char(':'));
        if (parts.size() == 2)
            properties[parts[0].trimmed().toLower()] = parts[1].simplified().toLower();
    }
    QCOMPARE(properties.value("background-color"), QStringLiteral("#bbbbbb"));
    QCOMPARE(properties.value("height"), QStringLiteral("1px"));
    QCOMPARE(properties.value("margin"), QStringLiteral("3px 5px 3px 5px"));
    // Exactly these three properties must be present, with nothing else in the rule.
    QCOMPARE(properties.size(), 3);

    // Applied to the application, a menu's separator is a grey line one pixel high.
    const QString saved = qApp->styleSheet();
    qApp->setStyleSheet(applicationStyleSheet());
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Two"));
    menu.ensurePolished();
    // The menu is sized to its hint so the rendered picture shows its real layout, separator
    // included.
    menu.resize(menu.sizeHint());
    const QImage image = PictureProbe::renderWidget(menu);
    qApp->setStyleSheet(saved);
    // The area in exactly that grey must be one pixel high and wider than 10 pixels, which is a
    // horizontal line.
    const QRect grey = PictureProbe::colourBounds(image, QColor(0xBB, 0xBB, 0xBB));
    QVERIFY(!grey.isNull());
    QCOMPARE(grey.height(), 1);
    QVERIFY(grey.width() > 10);
}

// Clear Image empties the picture only: zoom, centre, background and brush state stay.
void TestMainWindow::clearImage()
{
    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    algorithmCombo(w)->setCurrentIndex(6); // Vortex, which keeps state
    w.session().picture().add(makeRectangle(-3, 3, 3, -3, true, Qt::red));
    w.session().picture().add(makePoint(0, 0, Qt::blue));
    w.canvas()->zoomFactor = 3;
    w.canvas()->center = QPointF(0.2, 0.1);
    const QColor background(30, 160, 90);
    w.canvas()->backgroundColor = background;

    QTest::mouseClick(button(w, "Clear Image"), Qt::LeftButton);

    QCOMPARE(w.session().picture().view().length(), 0);
    QCOMPARE(w.canvas()->zoomFactor, 3.0);
    QCOMPARE(w.canvas()->center, QPointF(0.2, 0.1));
    QCOMPARE(w.canvas()->backgroundColor, background);
    // The brush still holds Vortex's state after the clear, so clearing does not reset the
    // algorithm.
    QVERIFY(std::holds_alternative<VortexState>(w.session().brush().stateSnapshot().algorithmState));

    const QImage image = PictureProbe::renderWidget(*w.canvas());
    const int w_ = image.width(), h = image.height();
    // Every pixel inside a one-pixel border shows the background; the border itself is left out.
    // For example, a 100x80 render must have 98*78 = 7644 background pixels.
    QCOMPARE(PictureProbe::countColour(image, background, QRect(1, 1, w_ - 2, h - 2)), (w_ - 2) * (h - 2));

    // Clearing an empty picture is harmless, and new records start at position 0.
    w.clearImage();
    w.session().picture().add(makePoint(0, 0, Qt::blue));
    const RenderList::View records = w.session().picture().view();
    QCOMPARE(records.length(), 1);
}

void TestMainWindow::aboutBox()
{
    Sonoquill w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No handler is passed; the checks below rely on replies counting the one box it answered and
    // recording its title, text, button count and parent.
    DialogReplies replies;
    action(w, "&About...")->trigger();

    QCOMPARE(replies.answered(), 1);
    QCOMPARE(replies.boxes.size(), 1);
    const SeenBox &box = replies.boxes.constFirst();
    // The project's one version, set in CMakeLists.txt.
    QCOMPARE(box.title, QStringLiteral("Sonoquill  Version " SONOQUILL_VERSION));
    // The version must be on the second line of the text; the first line is not checked.
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, qPrintable(box.text));
    QCOMPARE(lines[1], QStringLiteral("Version " SONOQUILL_VERSION));
    QCOMPARE(box.buttonCount, 1);
    QCOMPARE(box.parent.data(), &w);
}

void TestMainWindow::helpWebpage()
{
    Sonoquill w;
    // The list is a member that outlives single tests, so it is emptied before this command runs.
    urls.clear();
    // Both web schemes are routed to openedUrl, so the command's URL is captured instead of
    // opening a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openedUrl");
    action(w, "&Help Webpage")->trigger();
    // The handlers are removed before any check can return early, so they never stay registered
    // after this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls[0].scheme(), QStringLiteral("https"));
    // Only the scheme and path are pinned down; the host just has to be present.
    QVERIFY(!urls[0].host().isEmpty());
    QCOMPARE(urls[0].path(), QStringLiteral("/sonoquill/Help.html"));
}

// Outside an installation the relative path is joined to the working directory of the moment.
void TestMainWindow::resourcePath()
{
    const QString icon = QStringLiteral("icons/48x48/Record.png");
    // This is declared before anything changes the working directory, so its destructor puts the
    // directory back on every exit path, failures included.
    WorkingDirectory restore;
    Sonoquill w;

    // The directory is set here again because the result depends on the working directory at the
    // moment of the call, not on what initTestCase left.
    QVERIFY(QDir::setCurrent(buildRoot()));
    const QString fromBuildRoot = w.resourcePath(icon);
    QVERIFY2(QDir::isAbsolutePath(fromBuildRoot), qPrintable(fromBuildRoot));
    QVERIFY2(QFileInfo::exists(fromBuildRoot), qPrintable(fromBuildRoot));
    QVERIFY(fromBuildRoot.endsWith(icon));
    QVERIFY(!QIcon(fromBuildRoot).isNull());

    // Another working directory, holding its own copy of the icon.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // canonicalPath resolves links in the temporary path, so it compares equal to the
    // canonicalFilePath check below.
    const QString root = QDir(elsewhere.path()).canonicalPath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("icons/48x48")));
    QVERIFY(QFile::copy(fromBuildRoot, root + QLatin1Char('/') + icon));
    QVERIFY(QDir::setCurrent(root));
    // The same window and the same relative name, under a new working directory, give a path in
    // the new directory. The lookup happens at call time, not when the window is built.
    const QString fromElsewhere = w.resourcePath(icon);
    QVERIFY2(QDir::isAbsolutePath(fromElsewhere), qPrintable(fromElsewhere));
    QVERIFY2(QFileInfo::exists(fromElsewhere), qPrintable(fromElsewhere));
    QCOMPARE(QFileInfo(fromElsewhere).canonicalFilePath(), root + QLatin1Char('/') + icon);

    // A file that is nowhere still gets an absolute path in the working directory.
    const QString missing = w.resourcePath(QStringLiteral("icons/48x48/NoSuchIcon.png"));
    QVERIFY(QDir::isAbsolutePath(missing));
    // cleanPath removes any "." or doubled separators before the path is compared with the
    // expected one under the new working directory.
    QCOMPARE(QDir::cleanPath(missing), root + QStringLiteral("/icons/48x48/NoSuchIcon.png"));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
