/*
 * Builds the main window: a canvas viewer drawing the render list rl, a menu bar, a toolbar and a
 * top dock, all created in the constructor. Files arrive through openFile, openDirectory, the file
 * combo or a drop, each setting loadedFilename and the title. Render, play and record each start
 * one SoundWorker with a fresh stop flag, and the worker reports back through hooks queued to the
 * GUI thread. Stopping sets the flag and parks the worker in retiredWorkers until its end is
 * reported or the window is destroyed. Image output snapshots, re-renders or hands rl to the
 * exporters.
 */
#include "app/Sonoquill.h"

#include "app/FileInformation.h"
#include "app/FolderListing.h"
#include "app/ImageOutput.h"
#include "app/PictureExportCommand.h"
#include "app/VideoExport.h"
#include "brush/ChunkDrawing.h"
#include "brush/RandomSource.h"
#include "canvas/ObjectListViewer.h"
#include "canvas/SafeFile.h"
#include "sound/FileRun.h"
#include "sound/RecordingRun.h"
#include "sound/WavFrameReader.h"
#include "sound/WavReader.h"
#include "sound/WavWriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

Sonoquill::Sonoquill() : QMainWindow(nullptr)
{
    // Without this the drag and drop handlers below are never called.
    setAcceptDrops(true);
    version = QStringLiteral(SONOQUILL_VERSION);
    program_title = QStringLiteral("Sonoquill");
    // Fusion is used only where the style factory offers it; otherwise the platform default stays.
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    clipboard = QApplication::clipboard();
    initializeUI();
    // An initial flag exists before any run, so StopSoundData can always dereference
    // playsoundstop.
    playsoundstop = std::make_shared<std::atomic<bool>>(false);
    timer = new QTimer(this);
    // One tick a second; each tick swaps the record icon, giving a blink while recording.
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &Sonoquill::AnimateRecordButton);
}

QString Sonoquill::resource_path(const QString &relativePath) const
{
    // Installed: the data directory beside the program's bin directory. Build tree: the icons are
    // copied next to the programs. Otherwise the working directory, as when run from the sources.
    const QString appDir = QCoreApplication::applicationDirPath();
    // The installed data directory is tried first, then the program's own directory, and the first
    // root holding the path wins.
    const QStringList roots{QDir(appDir).filePath(QStringLiteral("../" SONOQUILL_DATA_SUBDIR)), appDir};
    for (const QString &root : roots) {
        const QString candidate = QDir(root).absoluteFilePath(relativePath);
        // Only existence is checked, so a directory of the same name also matches.
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    // This fallback is returned even when nothing exists there, so callers always get a path.
    return QDir::current().absoluteFilePath(relativePath);
}

void Sonoquill::updateProgramWindowTitle()
{
    QString title = program_title;
    // An override such as "Recording" takes precedence over the file name.
    if (!titleoverridetext.isEmpty())
        title += QStringLiteral(" - ") + titleoverridetext;
    else if (!loadedFilename.isEmpty())
        title += QStringLiteral(" - ") + loadedFilename;
    setWindowTitle(title);
}

void Sonoquill::initializeUI()
{
    // The viewer is given the render list, so anything the workers add to rl is what it paints.
    canvas = new ObjectListViewer(this, rl);
    setMinimumSize(950, 700);
    updateProgramWindowTitle();
    setWindowIcon(QIcon(resource_path(QStringLiteral("icons/Logo-Blackv2.png"))));

    const auto makeButton = [this](const QString &caption, const QString &style) {
        auto *button = new QPushButton(caption, this);
        button->setStyleSheet(style);
        return button;
    };
    clearButton = makeButton(QStringLiteral("Clear Image"), QStringLiteral("Background-color: #d1e7f0"));
    connect(clearButton, &QPushButton::clicked, this, &Sonoquill::clearImage);
    ColorButton = makeButton(QStringLiteral("Background Color"), QStringLiteral("Background-color: #fac8c9"));
    connect(ColorButton, &QPushButton::clicked, canvas, &ObjectListViewer::SetBackCol);
    DirectorySelect = makeButton(QStringLiteral("Open Directory"), QStringLiteral("Background-color: #f5f0d0"));
    connect(DirectorySelect, &QPushButton::clicked, this, &Sonoquill::openDirectory);

    algorithmNum = new QComboBox(this);
    ChosenFile = new QComboBox(this);
    // loadedFiles is normally empty at construction, leaving the file combo empty until a folder
    // or drop fills it.
    ChosenFile->addItems(loadedFiles);
    for (const AlgorithmInfo &info : algorithmCatalogue())
        algorithmNum->addItem(QString::fromLatin1(info.name));
    // Connected only now, so filling the combos at start-up runs no handler.
    connect(algorithmNum, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::resetRLData);
    // SetFile runs on every index change, including those caused by refillChosenFile.
    connect(ChosenFile, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::SetFile);

    chunkSize = new QComboBox(this);
    // Starts with the long list and its fifth entry selected; resetRLData swaps lists later.
    fillChunkSizes(ChunkSizeList::Long, 4);

    createMenu();
    createToolBar();
    createLeftToolBar();
    setCentralWidget(canvas);
    show();
}

void Sonoquill::fillChunkSizes(ChunkSizeList list, int selectIndex)
{
    // The list is kept so selectedChunkSize can map a combo index back to a number.
    ChunkSizesList = chunkSizes(list);
    // Nothing is connected to chunkSize's signals, so clearing and refilling triggers no handler.
    chunkSize->clear();
    for (int size : ChunkSizesList)
        chunkSize->addItem(QString::number(size));
    chunkSize->setCurrentIndex(selectIndex);
}

int Sonoquill::selectedChunkSize() const
{
    const int index = chunkSize->currentIndex();
    // No current entry (-1) or an index past the end falls back to the first size.
    if (index < 0 || index >= static_cast<int>(ChunkSizesList.size()))
        return ChunkSizesList.front();
    return ChunkSizesList[static_cast<size_t>(index)];
}

QAction *Sonoquill::makeAction(const QString &text, const QString &icon, const QString &statusTip)
{
    // Actions are parented to the window, which owns and deletes them.
    auto *action = new QAction(text, this);
    // An empty icon path gives no icon at all, as for Exit.
    if (!icon.isEmpty())
        action->setIcon(QIcon(resource_path(icon)));
    action->setStatusTip(statusTip);
    return action;
}

void Sonoquill::createMenu()
{
    file_open_act = makeAction(QStringLiteral("&Open Wav File..."), QStringLiteral("icons/48x48/OpenFile.png"),
                               QStringLiteral("Open a wav file for rendering."));
    file_open_act->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(file_open_act, &QAction::triggered, this, &Sonoquill::openFile);

    properties_act = makeAction(QStringLiteral("File &Information..."), QStringLiteral("icons/48x48/InfoCard.png"),
                                QStringLiteral("View the wav file information."));
    connect(properties_act, &QAction::triggered, this, &Sonoquill::SoundDataProperties);

    render_act = makeAction(QStringLiteral("&Render"), QStringLiteral("icons/48x48/Brush-Purple.png"),
                            QStringLiteral("Render the image."));
    connect(render_act, &QAction::triggered, this, &Sonoquill::renderImage);

    play_act = makeAction(QStringLiteral("Render and &Play"), QStringLiteral("icons/48x48/Play.png"),
                          QStringLiteral("Render the image while playing the wav file."));
    connect(play_act, &QAction::triggered, this, &Sonoquill::PlaySoundData);

    stop_act = makeAction(QStringLiteral("&Stop Render"), QStringLiteral("icons/48x48/Stop-Center.png"),
                          QStringLiteral("Stop the rendering of the image."));
    connect(stop_act, &QAction::triggered, this, &Sonoquill::StopSoundData);

    exit_act = makeAction(QStringLiteral("E&xit"), QString(), QStringLiteral("Shut down the application."));
    connect(exit_act, &QAction::triggered, this, &QWidget::close);

    record_act = makeAction(QStringLiteral("&Record"), QStringLiteral("icons/48x48/Record.png"),
                            QStringLiteral("Record sound and render image."));
    connect(record_act, &QAction::triggered, this, &Sonoquill::RecordSoundData);

    stoprecord_act = makeAction(QStringLiteral("&Stop Recording"), QStringLiteral("icons/48x48/Pause.png"),
                                QStringLiteral("Stop recording."));
    connect(stoprecord_act, &QAction::triggered, this, &Sonoquill::StopRecordData);

    saverecording_act = makeAction(QStringLiteral("&Save Recording"), QStringLiteral("icons/48x48/Download.png"),
                                   QStringLiteral("Save recorded sound to wav file."));
    connect(saverecording_act, &QAction::triggered, this, &Sonoquill::SaveRecording);

    copyImage_act = makeAction(QStringLiteral("Copy &Image"), QStringLiteral("icons/48x48/Copy.png"),
                               QStringLiteral("Copy the image to the clipboard."));
    copyImage_act->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(copyImage_act, &QAction::triggered, this, &Sonoquill::copyImageToClipboard);

    saveImage_act = makeAction(QStringLiteral("Save Image &As..."), QStringLiteral("icons/48x48/Download-Blue.png"),
                               QStringLiteral("Save the image."));
    connect(saveImage_act, &QAction::triggered, this, &Sonoquill::saveAsImage);

    printImage_act = makeAction(QStringLiteral("&Print..."), QStringLiteral("icons/48x48/Printer.png"),
                                QStringLiteral("Print the image."));
    printImage_act->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(printImage_act, &QAction::triggered, this, &Sonoquill::printImage);

    printPreviewImage_act = makeAction(QStringLiteral("Print Pre&view..."),
                                       QStringLiteral("icons/48x48/Printer-View.png"),
                                       QStringLiteral("Print preview the image."));
    connect(printPreviewImage_act, &QAction::triggered, this, &Sonoquill::printPreviewImage);

    // The two export actions carry no icon and appear only in the Image menu, so the toolbar's
    // icon report never lists them.
    exportPicture_act = new QAction(QStringLiteral("&Export Picture..."), this);
    exportPicture_act->setStatusTip(QStringLiteral("Export the picture at any size as PNG, JPEG, BMP, SVG or PDF."));
    connect(exportPicture_act, &QAction::triggered, this, &Sonoquill::exportPicture);

    exportVideo_act = new QAction(QStringLiteral("Export &Video..."), this);
    exportVideo_act->setStatusTip(QStringLiteral("Export a video of the picture growing with the sound."));
    connect(exportVideo_act, &QAction::triggered, this, &Sonoquill::exportVideo);

    resetCenter_act = makeAction(QStringLiteral("Reset Center"), QStringLiteral("icons/48x48/Center.png"),
                                 QStringLiteral("Reset the center to the origin."));
    connect(resetCenter_act, &QAction::triggered, canvas, &ObjectListViewer::resetCenter);

    resetZoom_act = makeAction(QStringLiteral("Reset Zoom"), QStringLiteral("icons/48x48/Zoom.png"),
                               QStringLiteral("Reset the zoom factor to 1."));
    connect(resetZoom_act, &QAction::triggered, canvas, &ObjectListViewer::resetZoom);

    resetCenterZoom_act = makeAction(QStringLiteral("Reset Center and Zoom"), QStringLiteral("icons/48x48/ZoomCenter.png"),
                                     QStringLiteral("Reset the center to the origin and zoom factor to 1."));
    connect(resetCenterZoom_act, &QAction::triggered, canvas, &ObjectListViewer::resetCenterAndZoom);

    help_about_act = makeAction(QStringLiteral("&About..."), QStringLiteral("icons/48x48/Information.png"),
                                QStringLiteral("Information about the program."));
    connect(help_about_act, &QAction::triggered, this, &Sonoquill::aboutDialog);

    website_link = makeAction(QStringLiteral("&Help Webpage"), QStringLiteral("icons/48x48/Help.png"),
                              QStringLiteral("Opens Help Page on Sonoquill Website"));
    connect(website_link, &QAction::triggered, this, &Sonoquill::openURL);

    QMenuBar *bar = menuBar();
    // The menu is drawn inside the window even on platforms with a global menu bar.
    bar->setNativeMenuBar(false);

    QMenu *fileMenu = bar->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({file_open_act, properties_act, render_act, play_act, stop_act});
    fileMenu->addSeparator();
    fileMenu->addAction(exit_act);

    QMenu *recordMenu = bar->addMenu(QStringLiteral("&Record"));
    recordMenu->addActions({record_act, stoprecord_act, saverecording_act});

    QMenu *imageMenu = bar->addMenu(QStringLiteral("&Image"));
    imageMenu->addActions({copyImage_act, saveImage_act});
    imageMenu->addSeparator();
    imageMenu->addActions({printImage_act, printPreviewImage_act});
    imageMenu->addSeparator();
    imageMenu->addActions({resetCenter_act, resetZoom_act, resetCenterZoom_act});
    imageMenu->addSeparator();
    imageMenu->addActions({exportPicture_act, exportVideo_act});

    QMenu *helpMenu = bar->addMenu(QStringLiteral("&Help"));
    helpMenu->addActions({help_about_act, website_link});
}

void Sonoquill::createToolBar()
{
    QToolBar *toolbar = new QToolBar(QStringLiteral("Main Toolbar"), this);
    toolbar->setStyleSheet(QStringLiteral("QToolBar{spacing:7px;}"));
    const QSize size = toolbar->iconSize();
    // 90% of the style's icon size, rounded: a 32-pixel default becomes 28.8, so 29.
    toolbar->setIconSize(QSize(static_cast<int>(std::lround(size.width() * 0.9)),
                               static_cast<int>(std::lround(size.height() * 0.9))));
    addToolBar(toolbar);
    // The toolbar reuses the menu's QAction objects, so an icon change, such as the record blink,
    // shows in both places.
    toolbar->addActions({file_open_act, render_act, play_act, stop_act});
    toolbar->addSeparator();
    toolbar->addActions({record_act, stoprecord_act, saverecording_act});
    toolbar->addSeparator();
    toolbar->addActions({copyImage_act, saveImage_act, printImage_act, printPreviewImage_act});
    toolbar->addSeparator();
    toolbar->addAction(help_about_act);
    toolbar->addSeparator();
}

void Sonoquill::createLeftToolBar()
{
    auto *dock = new QDockWidget(QString(), this);
    dock->setStyleSheet(QStringLiteral("QDockWidget::title{background : lightblue;}"));
    // No closable feature is given, so the dock can move and float but has no close button.
    dock->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto *content = new QWidget(dock);
    auto *layout = new QHBoxLayout(content);
    const auto label = [content](const QString &text) { return new QLabel(text, content); };
    // The stretches at both ends keep the row centred as the window widens.
    layout->addStretch(0);
    layout->addWidget(clearButton, 0, Qt::AlignRight);
    layout->addWidget(label(QStringLiteral("Algorithm:")), 0, Qt::AlignRight);
    layout->addWidget(algorithmNum, 0);
    layout->addWidget(label(QStringLiteral("Chunk Size:")), 0, Qt::AlignRight);
    layout->addWidget(chunkSize, 0, Qt::AlignLeft);
    layout->addWidget(DirectorySelect, 0, Qt::AlignRight);
    layout->addWidget(label(QStringLiteral("File Choice:")), 0, Qt::AlignRight);
    layout->addWidget(ChosenFile, 0, Qt::AlignLeft);
    layout->addWidget(ColorButton, 0, Qt::AlignLeft);
    layout->addStretch(0);
    dock->setWidget(content);
    addDockWidget(Qt::TopDockWidgetArea, dock);
}

void Sonoquill::clearImage()
{
    // Emptying the render list and repainting gives a blank canvas; a running worker may go on
    // adding to rl.
    rl.clear();
    canvas->update();
}

void Sonoquill::aboutDialog()
{
    QMessageBox::about(this, program_title + QStringLiteral("  Version ") + version,
                       program_title + QStringLiteral(": pictures painted from sound.\n") +
                           QStringLiteral("Version ") + version + QStringLiteral("\n") +
                           QStringLiteral("Free software under the GNU General Public License, version 3 or later.\n") +
                           QStringLiteral("Built with Qt, PortAudio and FFTW."));
}

void Sonoquill::openURL()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://" SONOQUILL_HELP_HOST "/sonoquill/Help.html")));
}

// Selecting an algorithm resets its state and offers the chunk sizes it works with, keeping the
// user's size where the new list has it.
void Sonoquill::resetRLData()
{
    // Combo index 0 is algorithm number 1; an unknown number leaves brush and chunk list
    // untouched.
    const int a = algorithmNum->currentIndex();
    const AlgorithmInfo *info = algorithmByNumber(a + 1);
    if (!info)
        return;
    // Algorithms with no reset member keep their brush state.
    if (info->reset)
        (paintbrush.*(info->reset))();

    const int c = chunkSize->currentIndex();
    // Which list is shown is told by comparing its first size with the long list's first.
    const bool showingLong = ChunkSizesList.front() == chunkSizes(ChunkSizeList::Long).front();
    if (info->chunkSizes == ChunkSizeList::Short) {
        // The long list's entries 5 to 7 correspond to the short list's 1 to 3: long index 6
        // becomes short 2, any other long index becomes 0.
        const int index = !showingLong ? c : (c >= 5 && c <= 7 ? c - 4 : 0);
        fillChunkSizes(ChunkSizeList::Short, index);
    } else {
        // Short 1 to 3 map to long 5 to 7, so short 2 becomes long 6; anything else becomes the
        // long list's default index 4.
        const int index = showingLong ? c : (c >= 1 && c <= 3 ? c + 4 : 4);
        fillChunkSizes(ChunkSizeList::Long, index);
    }
}

Sonoquill::~Sonoquill()
{
    // Workers still running must not outlive the brush and the render list they draw into.
    std::vector<std::shared_ptr<SoundWorker>> workers = std::move(retiredWorkers);
    // The current worker joins the retired ones, so all are stopped the same way.
    if (music_thread)
        workers.push_back(std::move(music_thread));
    // Every worker is asked to stop before any is joined, so they wind down together rather than
    // one after another.
    for (const auto &worker : workers)
        worker->shutdown();
    for (const auto &worker : workers)
        worker->join();
}

// ---- Loading and checking a sound file

// A file is readable when it can be read whole and opened for frames.
static bool readable(const QString &path)
{
    WavFrameReader reader;
    // Both the whole-file read and the frame reader must succeed, as a run uses the file both
    // ways.
    return readWavWhole(path).has_value() && reader.open(path);
}

void Sonoquill::openFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Wav File"), QString(),
                                                      QStringLiteral("Wav Files (*.wav);;All Files (*.*)"));
    // A cancelled dialog returns an empty path and changes nothing.
    if (path.isEmpty())
        return;
    // On failure the previously loaded file stays loaded.
    if (!readable(path)) {
        QMessageBox::warning(this, QStringLiteral("File Not Loaded"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
        return;
    }
    loadedFilename = path;
    updateProgramWindowTitle();
}

bool Sonoquill::checkFile()
{
    return checkSoundFile(loadedFilename);
}

bool Sonoquill::checkSoundFile(const QString &path)
{
    if (path.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("File Not Opened"),
                             QStringLiteral("A Wav file needs to opened before rendering."));
        return false;
    }
    if (!readable(path)) {
        QMessageBox::warning(this, QStringLiteral("File Could Not be Loaded"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
        return false;
    }
    return true;
}

// ---- Workers

bool Sonoquill::workerRunning() const
{
    // A worker can have ended without workerEnded having run yet, so the handle alone is not
    // enough.
    return music_thread && music_thread->isRunning();
}

SoundWorker::Hooks Sonoquill::workerHooks(const QString &failureTitle)
{
    // The flag is copied when the hooks are made, which ties them to this run; callers therefore
    // replace playsoundstop before calling this.
    const std::shared_ptr<std::atomic<bool>> stopFlag = playsoundstop;
    SoundWorker::Hooks hooks;
    // Called off the GUI thread; the atomic exchange lets only the first request of a burst queue
    // a repaint.
    hooks.requestRepaint = [this] {
        // Requests merge: at most one is on its way to the GUI thread at a time.
        if (!repaintPending.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                // Cleared before the update, so a request arriving while painting queues another
                // repaint instead of being lost.
                repaintPending = false;
                canvas->update();
            }, Qt::QueuedConnection);
    };
    hooks.failed = [this, failureTitle](const QString &message) {
        QMetaObject::invokeMethod(this, [this, failureTitle, message] {
            auto *box = new QMessageBox(QMessageBox::Warning, failureTitle, message, QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // open() shows the box and returns at once, so the queued call runs no nested event
            // loop as exec() would, and WA_DeleteOnClose frees it when dismissed.
            box->open();
        }, Qt::QueuedConnection);
    };
    // The end is forwarded to the GUI thread with the run's own flag, so workerEnded can tell
    // which worker ended.
    hooks.finished = [this, stopFlag] {
        QMetaObject::invokeMethod(this, [this, stopFlag] { workerEnded(stopFlag); }, Qt::QueuedConnection);
    };
    return hooks;
}

// On the GUI thread once a worker has ended; an old worker's end leaves a newer worker's handle alone.
void Sonoquill::workerEnded(const std::shared_ptr<std::atomic<bool>> &stopFlag)
{
    // Flags are compared by pointer, each run having its own, so an older worker ending late does
    // not clear a newer handle.
    if (music_thread && music_thread->stopFlag() == stopFlag)
        music_thread.reset();
    // The ended worker is also dropped from the retired list, releasing the last reference held
    // here.
    retiredWorkers.erase(std::remove_if(retiredWorkers.begin(), retiredWorkers.end(),
                                        [&](const auto &worker) { return worker->stopFlag() == stopFlag; }),
                         retiredWorkers.end());
    canvas->update();
    emit workerFinished();
}

void Sonoquill::startWorker(std::shared_ptr<SoundWorker> worker)
{
    // The most recently stopped worker, if any, is handed to the new worker's start.
    std::shared_ptr<SoundWorker> predecessor;
    if (!retiredWorkers.empty())
        predecessor = retiredWorkers.back();
    // Any handle still held, such as an ended worker not yet cleared, is replaced here.
    music_thread = std::move(worker);
    music_thread->start(std::move(predecessor));
}

void Sonoquill::startFileRun(bool playmusic)
{
    // checkFile shows its own warning; a second run is refused while one is going.
    if (!checkFile() || workerRunning())
        return;
    // A fresh flag per run, so stopping an earlier run cannot stop this one and the hooks below
    // carry this run's flag.
    playsoundstop = std::make_shared<std::atomic<bool>>(false);
    const int algorithm = algorithmNum->currentIndex() + 1;
    FileRun::Parameters parameters{loadedFilename, selectedChunkSize(), playmusic};
    // A seed drawn for the run and kept, so that an exported picture can be painted again.
    Recipe recipe;
    recipe.source = QFileInfo(loadedFilename).fileName();
    recipe.sha256 = fileSha256(loadedFilename).value_or(QByteArray());
    recipe.algorithm = algorithm;
    recipe.algorithmName = algorithmNum->currentText();
    recipe.chunkSize = parameters.chunkSize;
    // The seed goes into both the brush and the recipe before the worker starts, so the stored
    // recipe matches what is drawn.
    recipe.seed = RandomSource::drawSeed();
    paintbrush.seedRandom(recipe.seed);
    runRecipe = recipe;
    // Called from the worker; the results are posted to the GUI thread, so freqlist and SpectList
    // are written only there.
    auto analysed = [this](std::shared_ptr<const FrequencyList> entries,
                           std::shared_ptr<const std::vector<double>> levels) {
        QMetaObject::invokeMethod(this, [this, entries, levels] {
            freqlist = entries;
            SpectList = levels;
        }, Qt::QueuedConnection);
    };
    startWorker(std::make_shared<FileRun>(parameters, drawingWith(paintbrush, algorithm), playsoundstop,
                                          workerHooks(QStringLiteral("Render Stopped")), analysed));
}

void Sonoquill::renderImage()
{
    startFileRun(false);
}

void Sonoquill::PlaySoundData()
{
    startFileRun(true);
}

void Sonoquill::StopSoundData()
{
    *playsoundstop = true;
    // The flag stops the current run; its handle moves to retiredWorkers and stays alive until
    // workerEnded removes it or the destructor joins it. The title and record icon are reset for
    // file runs too.
    if (music_thread)
        retiredWorkers.push_back(std::move(music_thread));
    titleoverridetext.clear();
    updateProgramWindowTitle();
    StopAnimateRecordButton();
}

// ---- Recording

void Sonoquill::RecordSoundData()
{
    if (workerRunning())
        return;
    // Blinking starts only once a recording is actually started.
    timer->start();
    // As with file runs, the new flag must exist before workerHooks copies it below.
    playsoundstop = std::make_shared<std::atomic<bool>>(false);
    titleoverridetext = QStringLiteral("Recording");
    updateProgramWindowTitle();
    RecordingRun::Parameters parameters{selectedChunkSize()};
    paintbrush.seedRandom(RandomSource::drawSeed());
    // A recording has no recipe, so pictures exported from it carry none.
    runRecipe.reset();
    // The recording and its analysis are handed over on the GUI thread, where SaveRecording reads
    // them.
    auto recorded = [this](const QByteArray &recording, std::shared_ptr<const FrequencyList> entries) {
        QMetaObject::invokeMethod(this, [this, recording, entries] {
            fullrecording = recording;
            freqlist = entries;
        }, Qt::QueuedConnection);
    };
    startWorker(std::make_shared<RecordingRun>(parameters, drawingWith(paintbrush, algorithmNum->currentIndex() + 1),
                                               playsoundstop,
                                               workerHooks(QStringLiteral("Recording Stopped")), recorded));
}

void Sonoquill::StopRecordData()
{
    StopSoundData();
}

void Sonoquill::AnimateRecordButton()
{
    // flag alternates on each tick, so the two icons take turns.
    record_act->setIcon(QIcon(resource_path(flag ? QStringLiteral("icons/48x48/Record-Stop.png")
                                                 : QStringLiteral("icons/48x48/Record.png"))));
    flag = !flag;
}

void Sonoquill::StopAnimateRecordButton()
{
    timer->stop();
    record_act->setIcon(QIcon(resource_path(QStringLiteral("icons/48x48/Record.png"))));
}

void Sonoquill::SaveRecording()
{
    // Nothing recorded yet: the action does nothing.
    if (!fullrecording)
        return;
    QFileDialog dialog;
    // Hidden files are listed too.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    // A bare name such as "take1" is saved as "take1.wav".
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Wav Files (*.wav)"));
    dialog.setWindowTitle(QStringLiteral("Save As"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // On success the path is kept so exportVideo can use the recording when no file is loaded.
    if (!writeWav16(path, RECORDCHANNELS, RECORDRATE, *fullrecording))
        QMessageBox::warning(this, QStringLiteral("File Not Saved"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."));
    else
        savedRecording = path;
}

// ---- Folders, files and image output

void Sonoquill::refillChosenFile()
{
    // Clearing leaves no current entry and adding the first path makes it current; both signal,
    // so SetFile ends on the first path whatever entry was current before.
    ChosenFile->clear();
    for (const QString &path : loadedFiles)
        ChosenFile->addItem(path);
}

void Sonoquill::reportFilesLoaded(bool mp3Seen, bool loaded, const QString &noFilesText)
{
    // The .mp3 notice takes precedence over the no-files warning.
    if (mp3Seen)
        QMessageBox::information(this, QStringLiteral(".mp3 Files not Compatible"),
                                 QStringLiteral("Convert your file to a .wav for use with this program."));
    else if (!loaded)
        QMessageBox::warning(this, QStringLiteral("No Files Loaded"), noFilesText);
}

void Sonoquill::openDirectory()
{
    // The list is emptied before the dialog, so cancelling still ends in the no-files warning.
    loadedFiles.clear();
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"), QDir::currentPath());
    bool mp3Seen = false;
    if (!folder.isEmpty()) {
        const FolderListing::Listing listing = FolderListing::listFolder(folder);
        // An unreadable folder returns with no message and an empty list.
        if (!listing.readable)
            return;
        loadedFiles = listing.wavFiles;
        mp3Seen = listing.mp3Seen;
        // Refilling selects the first file through SetFile.
        refillChosenFile();
    }
    reportFilesLoaded(mp3Seen, !loadedFiles.isEmpty(),
                      QStringLiteral("Open a Directory that contains .wav files to load them in the program."));
}

void Sonoquill::SetFile()
{
    // An empty list also unloads the current file.
    if (loadedFiles.isEmpty()) {
        loadedFilename.clear();
        updateProgramWindowTitle();
        return;
    }
    // No current entry while the combo is being cleared: the refill's first path follows.
    const int index = ChosenFile->currentIndex();
    if (index < 0 || index >= loadedFiles.size())
        return;
    // The combo holds the same paths in the same order as loadedFiles, so the index maps across.
    loadedFilename = loadedFiles.at(index);
    updateProgramWindowTitle();
}

void Sonoquill::SoundDataProperties()
{
    // No report (for example no file loaded) shows nothing.
    const std::optional<QString> report = fileInformationReport(loadedFilename);
    if (report)
        QMessageBox::information(this, QStringLiteral("File Information"), *report);
}

QPixmap Sonoquill::canvasSnapshot() const
{
    // The snapshot has the canvas's current on-screen size.
    QPixmap pixmap(canvas->size());
    canvas->render(&pixmap);
    return pixmap;
}

void Sonoquill::copyImageToClipboard()
{
    clipboard->setImage(canvasSnapshot().toImage());
}

void Sonoquill::saveAsImage()
{
    QFileDialog dialog;
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG Files (*.png)"), QStringLiteral("JPEG Files (*.jpg)"),
                           QStringLiteral("Bitmap Files (*.bmp)")});
    dialog.setWindowTitle(QStringLiteral("Save Image As"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The suffix must be in place before the names are read, so that a bare name gets it.
    dialog.setDefaultSuffix(ImageOutput::suffixFromNameFilter(dialog.selectedNameFilter()));
    // Read only after the default suffix is set, for the reason given above.
    const QStringList names = dialog.selectedFiles();
    if (names.isEmpty())
        return;
    const QString path = names.constFirst();
    // Failure to write leaves no file and shows a warning.
    if (!writeImage(canvasSnapshot().toImage(), path))
        QMessageBox::warning(this, QStringLiteral("File Not Saved"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."));
}

void Sonoquill::exportPicture()
{
    // runRecipe is empty after a recording, so the export gets a recipe only for file runs.
    PictureExportCommand::run(this, rl, *canvas, runRecipe);
}

void Sonoquill::exportVideo()
{
    // With no file loaded, a recording saved in this session takes its place.
    const QString source = loadedFilename.isEmpty() ? savedRecording : loadedFilename;
    if (!checkSoundFile(source))
        return;
    // The export uses the current algorithm, chunk size, zoom, centre and background, not those of
    // any earlier run.
    VideoExport::start(this, {source, algorithmNum->currentIndex() + 1, selectedChunkSize(), canvas->zoomfactor,
                              canvas->center, canvas->backgroundcolor});
}

void Sonoquill::printImage()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Set after the dialog is made and before it runs; printing uses landscape, preview portrait.
    ImageOutput::setUpPrinter(printer, QPageLayout::Landscape);
    if (dialog.exec() == QDialog::Accepted)
        printPreview(&printer);
}

void Sonoquill::printPreviewImage()
{
    QPrinter printer;
    // The preview dialog asks for pages through paintRequested, which printPreview answers.
    QPrintPreviewDialog dialog(&printer);
    ImageOutput::setUpPrinter(printer, QPageLayout::Portrait);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &Sonoquill::printPreview);
    dialog.exec();
}

void Sonoquill::printPreview(QPrinter *printer)
{
    // A canvas of its own, never shown: 7 inches of printer dots wide, the screen's view on white.
    ObjectListViewer sheet(this, rl);
    // The print canvas keeps the screen canvas's aspect ratio at the printer's resolution, 2100
    // dots wide at 300 dpi.
    const QSize size = ImageOutput::printCanvasSize(printer->resolution(), canvas->size());
    sheet.setFixedSize(size);
    sheet.zoomfactor = canvas->zoomfactor;
    sheet.center = canvas->center;
    // With a zero-width screen canvas the size has height 0, the pixmap is null and the page is
    // left blank.
    QPixmap pixmap(size);
    sheet.render(&pixmap);

    QPainter painter(printer);
    if (!pixmap.isNull())
        painter.drawPixmap(0, 0, pixmap);
    // sheet is a local object and is destroyed on return, after the painting is done.
    painter.end();
}

void Sonoquill::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; what they point to is sorted out in dropEvent.
    if (!event->mimeData()->urls().isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Sonoquill::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile()); // empty for anything but a local file
    const FolderListing::DropPlan plan = FolderListing::planDrop(paths);
    // The drop is accepted even when the plan is aborted.
    event->acceptProposedAction();
    if (plan.aborted)
        return;
    // One file replaces the loaded file directly; several refill the combo, which loads the first
    // of them.
    if (!plan.singleFile.isEmpty()) {
        loadedFilename = plan.singleFile;
        updateProgramWindowTitle();
    } else if (!plan.files.isEmpty()) {
        loadedFiles = plan.files;
        refillChosenFile();
    }
    // The box comes once the drop has returned, so the application we were dragged from is not
    // kept waiting while it is open.
    QMetaObject::invokeMethod(this, [this, mp3Seen = plan.mp3Seen, loaded = plan.loadsSomething()] {
        reportFilesLoaded(mp3Seen, loaded,
                          QStringLiteral("Open a Directory that contains .wav files or a Wav File to load into the "
                                         "program."));
    }, Qt::QueuedConnection);
}
