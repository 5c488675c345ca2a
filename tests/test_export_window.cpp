// Image > Export Picture in the real window: the dialog's defaults and scales, the recipe of a
// window run repainting the same picture in sonoquill-render, an export that waits for the run's
// input hash, and failures that keep the old file.
#include "window/ExportPictureDialog.h"
#include "brush/PaintBrush.h"
#include "brush/ShapeFactories.h"
#include "support/DialogReplies.h"
#include "support/FailureText.h"
#include "support/ProgramRun.h"
#include "support/WavFixtures.h"
#include "support/WindowParts.h"
#include "support/WindowRuns.h"
#include "window/PictureCanvas.h"
#include "window/PictureExportCommand.h"
#include "window/SaveDialogs.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>

using namespace WindowParts;

using namespace WavFixtures;

Q_DECLARE_METATYPE(PictureFormat)

namespace {

const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);

// Stereo tones that rise chunk by chunk, `chunks` chunks of n frames.
WavFixture risingTones(int n, int chunks)
{
    WavFixture fixture;
    fixture.channels = 2;
    fixture.frames = generateFrames(static_cast<qint64>(n) * chunks, 2, [=](qint64 i, int c) {
        const int j = static_cast<int>(i / n);
        return toneOnBin(i, n, c == 0 ? 6 + 4 * j : 15 + 3 * j, 5000 + 700 * j);
    });
    return fixture;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What Export Picture's dialogs showed: the settings dialog's choices, the file dialog's folder
// and the path its suggested name stands for.
struct ExportSeen {
    ExportPictureChoices choices;
    QSize size;
    QString folder;
    QString suggested;
};

// Answers Export Picture's settings dialog with `choose` and its file dialog with `name` in
// `folder` (cancelling it when name is empty), recording what they showed.
std::function<void(QWidget *)> pictureAnswers(ExportSeen &seen, std::function<void(ExportPictureDialog &)> choose,
                                              const QString &folder, const QString &name)
{
    return [&seen, choose, folder, name](QWidget *modal) {
        if (auto *settings = qobject_cast<ExportPictureDialog *>(modal)) {
            seen.choices = settings->choices();
            seen.size = settings->view().size;
            if (choose)
                choose(*settings);
            settings->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            seen.folder = files->directory().absolutePath();
            seen.suggested = files->selectedFiles().value(0);
            if (name.isEmpty()) {
                files->reject();
                return;
            }
            files->setDirectory(folder);
            files->selectFile(name);
            static_cast<QDialog *>(files)->accept();
        }
    };
}

} // namespace

class TestExportWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_short; // chunks of 1024 frames
    QString m_long;  // chunks of 16384 frames, for Colorful Void and Triangle Stacker

private slots:
    void initTestCase();
    void menuPlacement();
    void dialogDefaultsAndScales();
    void typedSides_data();
    void typedSides();
    void dialogTabOrder();
    void choicesKeptWithinRun();
    void saveDialogStarts_data();
    void saveDialogStarts();
    void fileDialogFollowsLoadedFileAndLastFolder();
    void commandWritesChosenFile();
    void windowRecipeRepaints_data();
    void windowRecipeRepaints();
    void exportWaitsForTheHash_data();
    void exportWaitsForTheHash();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
};

void TestExportWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_short = m_dir.filePath(QStringLiteral("short.wav"));
    m_long = m_dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeWav(m_short, risingTones(1024, 12)));
    QVERIFY(writeWav(m_long, risingTones(16384, 8)));
}

// The command comes after everything the Image menu held before.
void TestExportWindow::menuPlacement()
{
    Sonoquill window;
    QMenu *image = nullptr;
    for (QAction *menu : window.menuBar()->actions())
        if (menu->text() == QLatin1String("&Image"))
            image = menu->menu();
    QVERIFY(image);
    // Only the new commands follow it: Export Picture, then Export Video, then Full Screen.
    const QList<QAction *> items = image->actions();
    const int exportAt = items.indexOf(action(window, "&Export Picture..."));
    QVERIFY(items.indexOf(action(window, "Reset Center and Zoom")) < exportAt);
    QCOMPARE(items.mid(exportAt),
             (QList<QAction *>{action(window, "&Export Picture..."), action(window, "Export Vi&deo..."), action(window, "&Full Screen")}));
    QCOMPARE(action(window, "&Export Picture...")->text(), QStringLiteral("&Export Picture..."));
}

void TestExportWindow::dialogDefaultsAndScales()
{
    ExportPictureDialog dialog(nullptr, PictureView{QSize(640, 360), 2.5, QPointF(0.25, -0.5), QColor(Qt::black), false});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Picture"));
    QCOMPARE(dialog.format(), PictureFormat::Png);
    PictureView view = dialog.view();
    QCOMPARE(view.size, QSize(640, 360));
    QCOMPARE(view.zoom, 2.5);
    QCOMPARE(view.center, QPointF(0.25, -0.5));
    QCOMPARE(view.background, QColor(Qt::black));
    QVERIFY(!view.transparent);

    const struct {
        int index;
        QSize size;
    } scales[] = {{1, QSize(1280, 720)}, {3, QSize(5120, 2880)}, {2, QSize(2560, 1440)}, {0, QSize(640, 360)}};
    for (const auto &scale : scales) {
        dialog.scaleBox->setCurrentIndex(scale.index);
        QCOMPARE(dialog.view().size, scale.size);
    }

    // Transparency is offered where the format has it.
    dialog.transparentBox->setChecked(true);
    for (const PictureFormatInfo &info : pictureFormats()) {
        dialog.formatBox->setCurrentIndex(dialog.formatBox->findText(QLatin1String(info.name)));
        QCOMPARE(dialog.format(), info.format);
        QCOMPARE(dialog.transparentBox->isEnabled(), info.transparency);
        QCOMPARE(dialog.view().transparent, info.transparency);
    }
}

// A side typed in makes the size "custom" and, unless unlinked, sets the other side in the
// canvas's proportion (640x360), within the picture's limits.
void TestExportWindow::typedSides_data()
{
    QTest::addColumn<bool>("typeWidth");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keepProportion");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("width, linked") << true << "1000" << true << QSize(1000, 563);
    QTest::newRow("height, linked") << false << "720" << true << QSize(1280, 720);
    QTest::newRow("width, unlinked") << true << "1000" << false << QSize(1000, 360);
    QTest::newRow("height, unlinked") << false << "99" << false << QSize(640, 99);
    QTest::newRow("height past the limit for the width") << false << "40000" << true << QSize(65535, 40000);
    QTest::newRow("a single pixel") << true << "1" << true << QSize(1, 1);
}

void TestExportWindow::typedSides()
{
    QFETCH(bool, typeWidth);
    QFETCH(QString, typed);
    QFETCH(bool, keepProportion);
    QFETCH(QSize, expected);

    ExportPictureDialog dialog(nullptr, PictureView{QSize(640, 360), 1.0, QPointF(), QColor(Qt::white), false});
    QCOMPARE(dialog.keepProportionBox->isChecked(), true);
    dialog.keepProportionBox->setChecked(keepProportion);
    QSpinBox *side = typeWidth ? dialog.widthBox : dialog.heightBox;
    side->selectAll();
    QTest::keyClicks(side, typed);
    QCOMPARE(dialog.view().size, expected);
    QCOMPARE(dialog.scaleBox->currentText(), QStringLiteral("custom"));
    QCOMPARE(dialog.choices().scale, 0);
    QCOMPARE(dialog.choices().typedSize, expected);

    // Linked again, the height follows the width in the canvas's proportion; a scale chosen again
    // is exact.
    if (!keepProportion) {
        dialog.keepProportionBox->setChecked(true);
        QCOMPARE(dialog.view().size, QSize(expected.width(), qRound(expected.width() * 360 / 640.0)));
    }
    dialog.scaleBox->setCurrentIndex(dialog.scaleBox->findText(QStringLiteral("x2")));
    QCOMPARE(dialog.view().size, QSize(1280, 720));
    QCOMPARE(dialog.choices().scale, 2);
}

// Tab visits the fields as they read: format, size, its links, background, zoom, centre.
void TestExportWindow::dialogTabOrder()
{
    ExportPictureDialog dialog(nullptr, PictureView{QSize(640, 360), 1.0, QPointF(), QColor(Qt::white), false});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.formatBox->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> expected{dialog.widthBox,      dialog.heightBox,      dialog.scaleBox,
                                    dialog.keepProportionBox, dialog.transparentBox, dialog.zoomBox,
                                    dialog.centerXBox,    dialog.centerYBox};
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The dialog opens with the choices accepted last in the window (scales against the canvas's
// size at the time), zoom and centre from the canvas; a new window starts afresh.
void TestExportWindow::choicesKeptWithinRun()
{
    Sonoquill window;
    window.canvas()->setFixedSize(300, 200);
    ExportSeen seen;
    DialogReplies replies(pictureAnswers(seen, [](ExportPictureDialog &dialog) {
        dialog.formatBox->setCurrentIndex(dialog.formatBox->findText(QStringLiteral("SVG")));
        dialog.scaleBox->setCurrentIndex(dialog.scaleBox->findText(QStringLiteral("x4")));
        dialog.transparentBox->setChecked(true);
        dialog.zoomBox->setValue(3);
    }, QString(), QString()));
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.choices.format, PictureFormat::Png);
    QCOMPARE(seen.choices.scale, 1);

    window.canvas()->setFixedSize(320, 200);
    replies.answerWith(pictureAnswers(seen, [](ExportPictureDialog &dialog) {
        QCOMPARE(dialog.zoomBox->value(), 1.0);
        dialog.keepProportionBox->setChecked(false);
        dialog.widthBox->setValue(777);
    }, QString(), QString()));
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.choices.format, PictureFormat::Svg);
    QCOMPARE(seen.choices.scale, 4);
    QCOMPARE(seen.size, QSize(1280, 800));
    QVERIFY(seen.choices.transparent);
    QVERIFY(seen.choices.keepProportion);

    replies.answerWith(pictureAnswers(seen, {}, QString(), QString()));
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.choices.scale, 0);
    QCOMPARE(seen.size, QSize(777, 800));
    QVERIFY(!seen.choices.keepProportion);
    QCOMPARE(replies.leftOpen, 0);

    Sonoquill fresh;
    fresh.canvas()->setFixedSize(300, 200);
    action(fresh, "&Export Picture...")->trigger();
    QCOMPARE(seen.choices.format, PictureFormat::Png);
    QCOMPARE(seen.size, QSize(300, 200));
}

void TestExportWindow::saveDialogStarts_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("lastFolder");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<QString>("expectedName");

    const QString folder = m_dir.path();
    const QString loaded = folder + QStringLiteral("/music/song.wav");
    QTest::newRow("nothing loaded or saved") << "" << "" << "png" << "" << "";
    QTest::newRow("the loaded file's folder and name") << loaded << "" << "png" << folder + "/music" << "song.png";
    QTest::newRow("the folder saved into wins") << loaded << folder << "mp4" << folder << "song.mp4";
    QTest::newRow("a folder saved into that has gone") << loaded << folder + "/gone" << "jpg" << folder + "/music"
                                                       << "song.jpg";
    QTest::newRow("only the last suffix goes") << folder + "/live.take.WAV" << "" << "svg" << folder
                                               << "live.take.svg";
    QTest::newRow("nothing loaded, a folder saved into") << "" << folder << "pdf" << folder << "";
    QTest::newRow("a relative path") << "song.wav" << "" << "png" << QDir::currentPath() << "song.png";
}

void TestExportWindow::saveDialogStarts()
{
    QFETCH(QString, loaded);
    QFETCH(QString, lastFolder);
    QFETCH(QString, suffix);
    QFETCH(QString, expectedFolder);
    QFETCH(QString, expectedName);
    const SaveDialogStart start = saveDialogStart(loaded, lastFolder, suffix);
    QCOMPARE(start.folder, expectedFolder);
    QCOMPARE(start.name, expectedName);
}

// The file dialog opens in the loaded file's folder with its name and the format's suffix, then
// in the folder exported to last; each export says where the picture went.
void TestExportWindow::fileDialogFollowsLoadedFileAndLastFolder()
{
    Sonoquill window;
    window.canvas()->setFixedSize(200, 100);
    window.session().picture().add(makeCircle(0, 0, 0.5, true, QColor(0, 0, 200)));
    window.loadFile(m_short);
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));

    ExportSeen seen;
    DialogReplies replies(pictureAnswers(seen, {}, elsewhere, QStringLiteral("first")));
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.folder, m_dir.path());
    QCOMPARE(seen.suggested, m_dir.filePath(QStringLiteral("short.png")));
    const QString first = QDir(elsewhere).filePath(QStringLiteral("first.png"));
    QVERIFY(QFileInfo::exists(first));
    QCOMPARE(openNotices(window), QStringList{QStringLiteral("Export Picture|Saved as ") + first});
    closeNotices(window);

    replies.answerWith(pictureAnswers(seen, [](ExportPictureDialog &dialog) {
        dialog.formatBox->setCurrentIndex(dialog.formatBox->findText(QStringLiteral("JPEG")));
    }, QString(), QString()));
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.folder, elsewhere);
    QCOMPARE(seen.suggested, QDir(elsewhere).filePath(QStringLiteral("short.jpg")));
    // A cancelled file dialog says nothing and leaves the folder the next dialog opens in.
    QCOMPARE(openNotices(window), QStringList());
    QCOMPARE(replies.boxes.size(), 0);
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(seen.folder, elsewhere);
}

// Through the menu: the settings dialog, then a file dialog for the chosen format.
void TestExportWindow::commandWritesChosenFile()
{
    Sonoquill window;
    window.canvas()->setFixedSize(300, 200);
    window.session().picture().add(makeCircle(0, 0, 0.5, true, QColor(0, 0, 200)));
    const QString folder = m_dir.filePath(QStringLiteral("command"));
    QVERIFY(QDir().mkpath(folder));

    QStringList seenFilters;
    DialogReplies replies([&](QWidget *modal) {
        if (auto *settings = qobject_cast<ExportPictureDialog *>(modal)) {
            settings->formatBox->setCurrentIndex(settings->formatBox->findText(QStringLiteral("SVG")));
            settings->scaleBox->setCurrentIndex(1);
            settings->transparentBox->setChecked(true);
            settings->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            seenFilters = files->nameFilters();
            files->setDirectory(folder);
            files->selectFile(QStringLiteral("picture")); // the suffix comes from the format
            static_cast<QDialog *>(files)->accept();
        }
    });
    action(window, "&Export Picture...")->trigger();
    QCOMPARE(replies.dialogs, 2);
    QCOMPARE(replies.leftOpen, 0);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(seenFilters, QStringList{QStringLiteral("SVG Files (*.svg)")});
    const QByteArray svg = contentsOf(QDir(folder).filePath(QStringLiteral("picture.svg")));
    QVERIFY(svg.contains("viewBox=\"0 0 600 400\""));
    // No file run painted this picture: it carries no recipe.
    QVERIFY(!svg.contains("sonoquill-recipe"));
}

// A picture rendered in the window and exported is painted again, pixel for pixel, by the renderer
// from the recipe the export wrote into it; the random algorithms too, since the window keeps the
// seed it drew for the run.
void TestExportWindow::windowRecipeRepaints_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<PictureFormat>("format");
    QTest::addColumn<bool>("transparent");
    const char *names[] = {"Frequency Dots",    "Dynamite",          "Ball of Yarn",       "3-D Symmetry",
                           "Spirograph",        "Colorful Void",     "Vortex",             "Illuminate Snake",
                           "Triangle Stacker",  "Spiraling Circles", "Circulating Squares", "Sporadic Squares"};
    for (int a = 1; a <= 12; ++a)
        QTest::newRow(names[a - 1]) << a << PictureFormat::Png << false;
    QTest::newRow("Sporadic Squares, SVG, transparent") << 12 << PictureFormat::Svg << true;
    QTest::newRow("Triangle Stacker, SVG") << 9 << PictureFormat::Svg << false;
}

void TestExportWindow::windowRecipeRepaints()
{
    QFETCH(int, algorithm);
    QFETCH(PictureFormat, format);
    QFETCH(bool, transparent);

    Sonoquill window;
    window.canvas()->setFixedSize(360, 240);
    window.canvas()->zoomFactor = 1.25;
    window.canvas()->center = QPointF(0.1, 0.2);
    algorithmCombo(window)->setCurrentIndex(algorithm - 1);
    const bool longChunks = algorithm == 6 || algorithm == 9;
    if (!longChunks)
        chunkSizeCombo(window)->setCurrentIndex(0); // 1024 frames
    window.loadFile(longChunks ? m_long : m_short);
    window.renderImage();
    // The GUI thread does not hash the file: the hash comes from the worker's read of it.
    QVERIFY(window.session().paintedBy());
    QVERIFY(window.session().inputHash().valid());
    QVERIFY(WindowRuns::waitUntilIdle(window));
    QVERIFY(WindowRuns::recordCount(window) > 0);
    QCOMPARE(window.session().inputHash().get(), sha256sumOf(window.loadedFile()));

    const QDir folder(m_dir.filePath(QStringLiteral("recipe-%1-%2").arg(algorithm).arg(int(format))));
    QVERIFY(QDir().mkpath(folder.path()));
    const QString exported = folder.filePath(format == PictureFormat::Png ? "window.png" : "window.svg");
    PictureView view = window.canvas()->currentView();
    view.size = QSize(360, 240);
    view.transparent = transparent;
    const std::optional<Recipe> runRecipe = Recipe::ofRun(*window.session().paintedBy(), view);
    DialogReplies replies;
    QVERIFY(PictureExportCommand::exportTo(&window, window.session().picture(), view, format, exported, runRecipe,
                                           window.session().inputHash()));
    QCOMPARE(replies.answered(), 0);

    // The same picture as PNG from the window, to compare with.
    const QString windowPng = folder.filePath(QStringLiteral("window-reference.png"));
    QVERIFY(PictureExportCommand::exportTo(&window, window.session().picture(), view, PictureFormat::Png, windowPng, runRecipe,
                                           window.session().inputHash()));

    const QString repainted = folder.filePath(QStringLiteral("repainted.png"));
    const ProgramRun render = runProgram(renderBinary, {"--from-recipe", exported, "-o", repainted, window.loadedFile()});
    QVERIFY2(render.exitCode == 0, qPrintable(render.err));
    QCOMPARE(QImage(repainted), QImage(windowPng));
    QCOMPARE(QImageReader(repainted).text(QStringLiteral("Description")),
             QImageReader(windowPng).text(QStringLiteral("Description")));
}

// An export started before the run's hash is known waits for it and writes the recipe with it; a
// run that ended without one (stopped before it read its file) painted nothing, so no recipe.
void TestExportWindow::exportWaitsForTheHash_data()
{
    QTest::addColumn<QByteArray>("hash");
    QTest::newRow("hash known later") << QByteArray(64, 'c');
    QTest::newRow("run ended without one") << QByteArray();
}

void TestExportWindow::exportWaitsForTheHash()
{
    QFETCH(QByteArray, hash);
    Sonoquill window;
    window.session().picture().add(makeLine(-1, 0, 1, 0, QColor(Qt::red)));
    Recipe recipe;
    recipe.run = RunSettings{QStringLiteral("tune.wav"), 1, 1024, std::uint64_t(7)};
    recipe.algorithmName = QStringLiteral("Frequency Dots");
    std::promise<QByteArray> promise;
    const std::shared_future<QByteArray> pending = promise.get_future().share();
    QTimer::singleShot(300, [&] { promise.set_value(hash); });

    const QString path = m_dir.filePath(QStringLiteral("waited-%1.png").arg(hash.isEmpty()));
    const PictureView view{QSize(120, 80), 1.0, QPointF(0, 0), Qt::white, false};
    QVERIFY(PictureExportCommand::exportTo(&window, window.session().picture(), view, PictureFormat::Png, path, recipe, pending));
    const QString description = QImageReader(path).text(QStringLiteral("Description"));
    if (hash.isEmpty()) {
        QVERIFY(description.isEmpty());
    } else {
        const Result<Recipe> written = Recipe::fromJson(description.toUtf8());
        QVERIFY2(written, qPrintable(failureText(written)));
        QCOMPARE(written->sha256, hash);
        QCOMPARE(written->run.seed, recipe.run.seed);
    }
}

// A failed export shows "File Not Saved", with the export's reason under it when it has one, and
// leaves the file that was there.
void TestExportWindow::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PictureFormat>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("reason"); // under the box's text; empty when the file was just not writable

    QTest::newRow("PNG over the pixel limit")
        << "big.png" << PictureFormat::Png << QSize(20000, 20000)
        << QStringLiteral("A PNG picture of 20000x20000 pixels is larger than the 100 megapixels a raster picture "
                          "may have; SVG and PDF have no such limit.");
    QTest::newRow("PDF over a folder") << "folder.pdf" << PictureFormat::Pdf << QSize(300, 200) << QString();
    QTest::newRow("SVG in a missing folder") << "missing/picture.svg" << PictureFormat::Svg << QSize(300, 200)
                                             << QString();
}

void TestExportWindow::failureKeepsOldFile()
{
    QFETCH(QString, name);
    QFETCH(PictureFormat, format);
    QFETCH(QSize, size);
    QFETCH(QString, reason);

    const QDir folder(m_dir.filePath(QStringLiteral("fail-") + QString::number(int(format))));
    QVERIFY(QDir().mkpath(folder.path()));
    const QString path = folder.filePath(name);
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("folder.pdf"))));
    const QByteArray old("what was there");
    if (!name.contains(QLatin1Char('/')) && name != QLatin1String("folder.pdf"))
        QVERIFY(writeFile(path, old));

    Sonoquill window;
    window.session().picture().add(makeLine(-1, 0, 1, 0, QColor(Qt::red)));
    DialogReplies replies;
    QVERIFY(!PictureExportCommand::exportTo(&window, window.session().picture(), PictureView{size, 1.0, QPointF(0, 0), Qt::white, false},
                                            format, path, std::nullopt));
    QCOMPARE(replies.boxes.size(), 1);
    QCOMPARE(replies.boxes[0].title, QStringLiteral("File Not Saved"));
    QCOMPARE(replies.boxes[0].text, QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."));
    QCOMPARE(replies.boxes[0].detail, reason);
    QCOMPARE(replies.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(replies.boxes[0].parent.data(), static_cast<QWidget *>(&window));
    if (name == QLatin1String("big.png"))
        QCOMPARE(contentsOf(path), old);
    else if (name == QLatin1String("folder.pdf"))
        QVERIFY(QFileInfo(path).isDir());
    else
        QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestExportWindow)
#include "test_export_window.moc"
