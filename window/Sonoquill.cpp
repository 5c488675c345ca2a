/*
 * The main window builds the menus, the toolbars, a top dock of choices and the picture canvas,
 * and hands each action to the core object that runs file renders, playback and recordings. The
 * file to render lives in loadedPath. It is set by the open dialog, by the folder's file combo or
 * by a drop, and each run reads it along with the algorithm and chunk-size combos. Signals from
 * core.runs() repaint the canvas, show failures, and blank the time display once no run is left.
 * The exports are passed lastSaveFolder, which convertToWav updates from the WAV it wrote.
 */
#include "window/Sonoquill.h"

#include "base/SafeFile.h"
#include "devices/DevicePlayback.h"
#include "devices/PlaybackRun.h"
#include "devices/RecordingRun.h"
#include "sound/RecordingSpool.h"
#include "sound/SoundFileCheck.h"
#include "sound/WavWriter.h"
#include "window/DefaultSuffix.h"
#include "window/FileInformation.h"
#include "window/FolderListing.h"
#include "window/FullScreenCanvas.h"
#include "window/ImageOutput.h"
#include "window/InputChoice.h"
#include "window/PathComboBox.h"
#include "window/PictureCanvas.h"
#include "window/PictureExportCommand.h"
#include "window/RunTimeDisplay.h"
#include "window/SaveDialogs.h"
#include "window/TabChain.h"
#include "window/VideoExport.h"
#include "window/WavConversionCommand.h"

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
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

Sonoquill::Sonoquill() : QMainWindow(nullptr)
{
    setAcceptDrops(true);
    // Fusion is applied only when the style factory offers it; otherwise the platform's default
    // style stays.
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Kept for copyImageToClipboard.
    clipboard = QApplication::clipboard();
    // Must come before the connects below, because it creates pictureCanvas and, through
    // createToolBar, timeDisplay.
    initializeUI();
    RunControl &runs = core.runs();
    connect(&runs, &RunControl::repaintRequested, pictureCanvas, QOverload<>::of(&QWidget::update));
    connect(&runs, &RunControl::workerFinished, pictureCanvas, QOverload<>::of(&QWidget::update));
    connect(&runs, &RunControl::failed, this, &Sonoquill::showRunFailure);
    connect(&runs, &RunControl::workerFinished, timeDisplay, [this] {
        if (!core.running()) // not when a stopped worker ends after the next one started
            timeDisplay->showNothing();
    });
    connect(pictureCanvas, &PictureCanvas::shapeMenuRequested, this, &Sonoquill::showShapeMenu);
    // Started by record(). Each one-second tick swaps the record icon between its lit and plain
    // images.
    recordBlink = new QTimer(this);
    recordBlink->setObjectName(QStringLiteral("recordBlink"));
    recordBlink->setInterval(1000);
    connect(recordBlink, &QTimer::timeout, this, &Sonoquill::blinkRecordIcon);
}

QString Sonoquill::resourcePath(const QString &relativePath) const
{
    // Installed: the data directory beside the program's bin directory. Build tree: the icons are
    // copied next to the programs. Otherwise the working directory, as when run from the sources.
    const QString appDir = QCoreApplication::applicationDirPath();
    // Candidates are tried in order, and the first that exists wins. cleanPath removes the "../"
    // from the returned path.
    const QStringList roots{QDir(appDir).filePath(QStringLiteral("../" SONOQUILL_DATA_SUBDIR)), appDir};
    for (const QString &root : roots) {
        const QString candidate = QDir(root).absoluteFilePath(relativePath);
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    // This fallback is not checked for existence.
    return QDir::current().absoluteFilePath(relativePath);
}

void Sonoquill::updateTitle()
{
    // A note replaces the loaded path: while recording, the title shows "Recording" and not the
    // file.
    QString title = programTitle;
    if (!titleNote.isEmpty())
        title += QStringLiteral(" - ") + titleNote;
    else if (!loadedPath.isEmpty())
        title += QStringLiteral(" - ") + loadedPath;
    setWindowTitle(title);
}

void Sonoquill::setTitleNote(const QString &note)
{
    titleNote = note;
    updateTitle();
}

void Sonoquill::loadFile(const QString &path)
{
    // No check is made here. Rendering checks loadedPath again through checkFile.
    loadedPath = path;
    updateTitle();
}

void Sonoquill::loadFiles(const QStringList &paths)
{
    // Replaces the list outright. The refill makes its first path the loaded file through
    // chooseFile.
    choicePaths = paths;
    refillFileChoice();
}

void Sonoquill::initializeUI()
{
    // Created first, because the buttons and actions below connect to it.
    pictureCanvas = new PictureCanvas(this, core.picture());
    setMinimumSize(950, 700);
    updateTitle();
    setWindowIcon(QIcon(resourcePath(QStringLiteral("icons/Logo-Blackv2.png"))));

    const auto makeButton = [this](const QString &caption, const QString &style) {
        auto *button = new QPushButton(caption, this);
        button->setStyleSheet(style);
        return button;
    };
    clearButton = makeButton(QStringLiteral("Clear Image"), QStringLiteral("Background-color: #d1e7f0"));
    connect(clearButton, &QPushButton::clicked, this, &Sonoquill::clearImage);
    backgroundButton = makeButton(QStringLiteral("Background Color"), QStringLiteral("Background-color: #fac8c9"));
    connect(backgroundButton, &QPushButton::clicked, pictureCanvas, &PictureCanvas::chooseBackgroundColor);
    openDirectoryButton = makeButton(QStringLiteral("Open Directory"), QStringLiteral("Background-color: #f5f0d0"));
    connect(openDirectoryButton, &QPushButton::clicked, this, &Sonoquill::openDirectory);

    // Named, so that tests find them as a user does, by what they are.
    algorithmChoice = new QComboBox(this);
    algorithmChoice->setObjectName(QStringLiteral("algorithm"));
    fileChoice = new PathComboBox(this);
    fileChoice->setObjectName(QStringLiteral("fileChoice"));
    // Combo index i stands for algorithm number i + 1 everywhere the algorithm is read.
    for (const AlgorithmInfo &info : algorithmCatalogue())
        algorithmChoice->addItem(QString::fromLatin1(info.name));
    // Connected only now, so filling the combos at start-up runs no handler.
    connect(algorithmChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::algorithmSelected);
    connect(fileChoice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::chooseFile);

    chunkSizeChoice = new QComboBox(this);
    chunkSizeChoice->setObjectName(QStringLiteral("chunkSize"));
    // Starts with the Long list at 16384. No handler watches this combo; its value is read only
    // when a run starts.
    fillChunkSizes(ChunkSizeList::Long, 16384);

    createActions();
    createMenu();
    createToolBar();
    createLeftToolBar();
    setCentralWidget(pictureCanvas);
    // Needs fullScreenAction, so it must follow createActions.
    fullScreen = std::make_unique<FullScreenCanvas>(*this, *pictureCanvas, *fullScreenAction);
    show();
}

// Fills the chunk-size combo with the list, selecting keptSize where the list has it, else 16384,
// which every list has.
void Sonoquill::fillChunkSizes(ChunkSizeList list, int keptSize)
{
    // Kept in parallel with the combo's entries, so a combo index is also an index into this list.
    chunkSizeList = chunkSizes(list);
    chunkSizeChoice->clear();
    for (int size : chunkSizeList)
        chunkSizeChoice->addItem(QString::number(size));
    const int kept = chunkSizeChoice->findText(QString::number(keptSize));
    // Example: a kept size of 65536 that the new list lacks selects the 16384 entry.
    chunkSizeChoice->setCurrentIndex(kept >= 0 ? kept : chunkSizeChoice->findText(QStringLiteral("16384")));
}

int Sonoquill::selectedChunkSize() const
{
    const int index = chunkSizeChoice->currentIndex();
    // With no current entry (index -1), the first size of the list is used.
    if (index < 0 || index >= static_cast<int>(chunkSizeList.size()))
        return chunkSizeList.front();
    return chunkSizeList[static_cast<size_t>(index)];
}

void Sonoquill::createActions()
{
    // One row of the action table: the window's field, the text, the icon (none when empty), the status
    // tip, the shortcut (none when empty) and the command it triggers.
    struct ActionRow {
        // A pointer to member, so the loop can store each new action into the field its row names.
        QAction *Sonoquill::*field;
        const char *text;
        const char *icon;
        const char *tip;
        const char *shortcut;
        // A plain function pointer, which each captureless lambda in the table converts to.
        void (*command)(Sonoquill &window);
    };

    // Every menu and toolbar action, in the order they are made.
    static const ActionRow actionRows[] = {
        {&Sonoquill::openFileAction, "&Open Wav File...", "icons/48x48/OpenFile.png", "Open a wav file for rendering.",
         "Ctrl+O", [](Sonoquill &w) { w.openFile(); }},
        {&Sonoquill::fileInformationAction, "File &Information...", "icons/48x48/InfoCard.png",
         "View the wav file information.", "", [](Sonoquill &w) { w.showFileInformation(); }},
        {&Sonoquill::renderAction, "&Render", "icons/48x48/Brush-Purple.png", "Render the image.", "",
         [](Sonoquill &w) { w.renderImage(); }},
        {&Sonoquill::playAction, "Render and &Play", "icons/48x48/Play.png", "Render the image while playing the wav file.",
         "", [](Sonoquill &w) { w.renderAndPlay(); }},
        {&Sonoquill::stopAction, "&Stop Render", "icons/48x48/Stop-Center.png", "Stop the rendering of the image.", "",
         [](Sonoquill &w) { w.stopRun(); }},
        {&Sonoquill::exitAction, "E&xit", "", "Shut down the application.", "", [](Sonoquill &w) { w.close(); }},
        {&Sonoquill::recordAction, "&Record", "icons/48x48/Record.png", "Record sound and render image.", "",
         [](Sonoquill &w) { w.record(); }},
        {&Sonoquill::stopRecordingAction, "&Stop Recording", "icons/48x48/Pause.png", "Stop recording.", "",
         [](Sonoquill &w) { w.stopRecording(); }},
        {&Sonoquill::saveRecordingAction, "&Save Recording", "icons/48x48/Download.png",
         "Save recorded sound to wav file.", "", [](Sonoquill &w) { w.saveRecording(); }},
        {&Sonoquill::copyImageAction, "Copy &Image", "icons/48x48/Copy.png", "Copy the image to the clipboard.", "Ctrl+C",
         [](Sonoquill &w) { w.copyImageToClipboard(); }},
        {&Sonoquill::saveImageAction, "Save Image &As...", "icons/48x48/Download-Blue.png", "Save the image.", "",
         [](Sonoquill &w) { w.saveAsImage(); }},
        {&Sonoquill::printAction, "&Print...", "icons/48x48/Printer.png", "Print the image.", "Ctrl+P",
         [](Sonoquill &w) { w.printImage(); }},
        {&Sonoquill::printPreviewAction, "Print Pre&view...", "icons/48x48/Printer-View.png",
         "Print preview the image.", "", [](Sonoquill &w) { w.printPreviewImage(); }},
        {&Sonoquill::exportPictureAction, "&Export Picture...", "",
         "Export the picture at any size as PNG, JPEG, BMP, SVG or PDF.", "", [](Sonoquill &w) { w.exportPicture(); }},
        {&Sonoquill::exportVideoAction, "Export Vi&deo...", "", "Export a video of the picture growing with the sound.",
         "", [](Sonoquill &w) { w.exportVideo(); }},
        {&Sonoquill::convertToWavAction, "&Convert to WAV...", "",
         "Convert a sound file of any format (MP3, AAC, FLAC, Ogg, Opus, ...) to a wav file and load it.", "",
         [](Sonoquill &w) { w.convertToWav(); }},
        {&Sonoquill::fullScreenAction, "&Full Screen", "", "Show the picture alone on the whole screen.", "F11",
         [](Sonoquill &w) { w.fullScreen->toggle(); }},
        {&Sonoquill::resetCenterAction, "Reset Center", "icons/48x48/Center.png", "Reset the center to the origin.", "",
         [](Sonoquill &w) { w.pictureCanvas->resetCenter(); }},
        {&Sonoquill::resetZoomAction, "Reset Zoom", "icons/48x48/Zoom.png", "Reset the zoom factor to 1.", "",
         [](Sonoquill &w) { w.pictureCanvas->resetZoom(); }},
        {&Sonoquill::resetCenterZoomAction, "Reset Center and Zoom", "icons/48x48/ZoomCenter.png",
         "Reset the center to the origin and zoom factor to 1.", "", [](Sonoquill &w) { w.pictureCanvas->resetCenterAndZoom(); }},
        {&Sonoquill::aboutAction, "&About...", "icons/48x48/Information.png", "Information about the program.", "",
         [](Sonoquill &w) { w.showAbout(); }},
        {&Sonoquill::helpPageAction, "&Help Webpage", "icons/48x48/Help.png", "Opens Help Page on Sonoquill Website", "",
         [](Sonoquill &w) { w.openHelpPage(); }},
    };

    for (const ActionRow &row : actionRows) {
        auto *action = new QAction(QString::fromUtf8(row.text), this);
        if (*row.icon)
            action->setIcon(QIcon(resourcePath(QString::fromUtf8(row.icon))));
        action->setStatusTip(QString::fromUtf8(row.tip));
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
        // The row's command is copied into the slot, which runs it on this window whenever the
        // action triggers.
        connect(action, &QAction::triggered, this, [this, command = row.command] { command(*this); });
        this->*row.field = action;
    }
}

void Sonoquill::createMenu()
{
    QMenuBar *bar = menuBar();
    // Keeps the menu bar inside the window, even on platforms with a global menu bar.
    bar->setNativeMenuBar(false);

    QMenu *fileMenu = bar->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({openFileAction, fileInformationAction, renderAction, playAction, stopAction});
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);
    fileMenu->addSeparator();
    fileMenu->addAction(convertToWavAction);

    QMenu *recordMenu = bar->addMenu(QStringLiteral("&Record"));
    recordMenu->addActions({recordAction, stopRecordingAction, saveRecordingAction});
    inputChoice = new InputChoice(*recordMenu);

    QMenu *imageMenu = bar->addMenu(QStringLiteral("&Image"));
    imageMenu->addActions({copyImageAction, saveImageAction});
    imageMenu->addSeparator();
    imageMenu->addActions({printAction, printPreviewAction});
    imageMenu->addSeparator();
    imageMenu->addActions({resetCenterAction, resetZoomAction, resetCenterZoomAction});
    imageMenu->addSeparator();
    imageMenu->addActions({exportPictureAction, exportVideoAction});
    imageMenu->addAction(fullScreenAction);

    QMenu *helpMenu = bar->addMenu(QStringLiteral("&Help"));
    helpMenu->addActions({aboutAction, helpPageAction});
}

void Sonoquill::createToolBar()
{
    QToolBar *toolbar = new QToolBar(QStringLiteral("Main Toolbar"), this);
    toolbar->setStyleSheet(QStringLiteral("QToolBar{spacing:7px;}"));
    const QSize size = toolbar->iconSize();
    // Icons are shrunk to 90%: a 24-pixel default becomes lround(21.6) = 22.
    toolbar->setIconSize(QSize(static_cast<int>(std::lround(size.width() * 0.9)),
                               static_cast<int>(std::lround(size.height() * 0.9))));
    addToolBar(toolbar);
    toolbar->addActions({openFileAction, renderAction, playAction, stopAction});
    toolbar->addSeparator();
    toolbar->addActions({recordAction, stopRecordingAction, saveRecordingAction});
    toolbar->addSeparator();
    toolbar->addActions({copyImageAction, saveImageAction, printAction, printPreviewAction});
    toolbar->addSeparator();
    toolbar->addAction(aboutAction);
    toolbar->addSeparator();
    // Created here, so it must exist before the constructor connects workerFinished to it.
    timeDisplay = new RunTimeDisplay(toolbar);
    toolbar->addWidget(timeDisplay);
}

void Sonoquill::createLeftToolBar()
{
    auto *dock = new QDockWidget(QString(), this);
    dock->setStyleSheet(QStringLiteral("QDockWidget::title{background : lightblue;}"));
    // Without the closable flag, the dock can be moved or floated but never closed. It docks only
    // at the top or bottom.
    dock->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto *content = new QWidget(dock);
    auto *layout = new QHBoxLayout(content);
    const auto label = [content](const QString &text) { return new QLabel(text, content); };
    layout->addStretch(0);
    layout->addWidget(clearButton, 0, Qt::AlignRight);
    layout->addWidget(label(QStringLiteral("Algorithm:")), 0, Qt::AlignRight);
    layout->addWidget(algorithmChoice, 0);
    layout->addWidget(label(QStringLiteral("Chunk Size:")), 0, Qt::AlignRight);
    layout->addWidget(chunkSizeChoice, 0, Qt::AlignLeft);
    layout->addWidget(openDirectoryButton, 0, Qt::AlignRight);
    layout->addWidget(label(QStringLiteral("File Choice:")), 0, Qt::AlignRight);
    layout->addWidget(fileChoice, 0, Qt::AlignLeft);
    layout->addWidget(backgroundButton, 0, Qt::AlignLeft);
    layout->addStretch(0);
    dock->setWidget(content);
    addDockWidget(Qt::TopDockWidgetArea, dock);
    // The order matches the left-to-right order of the layout above.
    setTabChain({clearButton, algorithmChoice, chunkSizeChoice, openDirectoryButton, fileChoice, backgroundButton});
}

void Sonoquill::clearImage()
{
    // The canvas is repainted explicitly after the picture is cleared.
    core.clearPicture();
    pictureCanvas->update();
}

void Sonoquill::showAbout()
{
    const QString version = QStringLiteral(SONOQUILL_VERSION);
    QMessageBox::about(this, programTitle + QStringLiteral("  Version ") + version,
                       programTitle + QStringLiteral(": pictures painted from sound.\n") +
                           QStringLiteral("Version ") + version + QStringLiteral("\n") +
                           QStringLiteral("Free software under the GNU General Public License, version 3 or later.\n") +
                           QStringLiteral("Built with Qt, PortAudio and FFTW."));
}

void Sonoquill::openHelpPage()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://" SONOQUILL_HELP_HOST "/sonoquill/Help.html")));
}

// Selecting an algorithm resets its state and offers the chunk sizes it works with.
void Sonoquill::algorithmSelected()
{
    // Combo index 0 is algorithm 1.
    const int algorithm = algorithmChoice->currentIndex() + 1;
    // When the core refuses the algorithm, the chunk-size list is left as it was.
    if (!core.selectAlgorithm(algorithm))
        return;
    // The size chosen so far is passed as keptSize, so it survives whenever the new list also
    // offers it.
    fillChunkSizes(algorithmByNumber(algorithm)->chunkSizes, selectedChunkSize());
}

Sonoquill::~Sonoquill() = default;

// ---- Loading and checking a sound file

void Sonoquill::openFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Wav File"), QString(),
                                                      QStringLiteral("Wav Files (*.wav);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    // Checked before loading, so an unreadable choice leaves the file loaded before in place.
    if (!isReadableSoundFile(path)) {
        QMessageBox::warning(this, QStringLiteral("File Not Loaded"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
        return;
    }
    loadFile(path);
}

bool Sonoquill::checkFile()
{
    // Rechecked at run time because the file may have gone or changed since it was loaded.
    return checkSoundFile(loadedPath);
}

bool Sonoquill::checkSoundFile(const QString &path)
{
    if (path.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("File Not Opened"),
                             QStringLiteral("A Wav file needs to opened before rendering."));
        return false;
    }
    if (!isReadableSoundFile(path)) {
        QMessageBox::warning(this, QStringLiteral("File Could Not be Loaded"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be loaded."));
        return false;
    }
    return true;
}

// ---- Workers

void Sonoquill::showRunFailure(const QString &title, const QString &message)
{
    // Not modal: the window stays usable while the box is open.
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    // The box frees itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Sonoquill::startFileRun(bool playmusic)
{
    // checkFile shows its own box. An already-running core makes the request return silently.
    if (!checkFile() || core.running())
        return;
    const RunSettings settings{loadedPath, algorithmChoice->currentIndex() + 1, selectedChunkSize(), std::nullopt};
    // DevicePlayback is made only for Render and Play. The callback lets the time display wrap the
    // run's sink, so its worker reports the chunks it has reached.
    core.startFileRun(settings, playmusic ? std::make_unique<DevicePlayback>() : nullptr, [&](ChunkSink sink) {
        return timeDisplay->showFileRun(std::move(sink), settings.input, settings.chunkSize);
    });
}

void Sonoquill::showShapeMenu(QPoint pos)
{
    auto *menu = new QMenu(pictureCanvas);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Always offered. It looks up the shape under pos again when chosen.
    menu->addAction(QStringLiteral("What Drew This?"), this, [this, pos] { showShapeOrigin(pos); });
    const std::optional<ShapeRecord> shape = pictureCanvas->shapeAt(pos);
    const std::optional<ShapeOrigin> origin = shape ? core.picture().origin(*shape) : std::nullopt;
    // Offered only when the shape's run came from a file that still exists and no run is going.
    if (origin && !origin->run.path.isEmpty() && QFileInfo(origin->run.path).isFile() && !core.running())
        menu->addAction(QStringLiteral("Play From Here"), this, [this, origin] { playFrom(*origin); });
    // popup does not block. The menu deletes itself once closed.
    menu->popup(pictureCanvas->mapToGlobal(pos));
}

void Sonoquill::showShapeOrigin(QPoint pos)
{
    const std::optional<ShapeRecord> shape = pictureCanvas->shapeAt(pos);
    const std::optional<ShapeOrigin> origin = shape ? core.picture().origin(*shape) : std::nullopt;
    QString text = QStringLiteral("There is no shape under the pointer.");
    if (shape)
        text = origin ? describeOrigin(*shape, *origin) : describeShape(*shape);
    // Not modal, like the run failures: the outline stays on the canvas while the box is open.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("What Drew This?"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (shape) {
        // The chunk that drew the shape stays outlined until the box finishes, which triggers
        // clearOutline.
        pictureCanvas->outlineChunk(shape->stamp);
        connect(box, &QMessageBox::finished, pictureCanvas, &PictureCanvas::clearOutline);
    }
    box->open();
}

void Sonoquill::playFrom(const ShapeOrigin &origin)
{
    // Playback starts at the shape's first frame of the file, with the chunk size of the run that
    // drew it.
    const PlaybackRun::Parameters parameters{origin.run.path, origin.firstFrame(), origin.run.chunkSize};
    core.startPlayback([&](auto stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<PlaybackRun>(parameters, std::move(stopFlag), std::move(hooks));
    });
}

void Sonoquill::renderImage()
{
    startFileRun(false);
}

void Sonoquill::renderAndPlay()
{
    startFileRun(true);
}

void Sonoquill::stopRun()
{
    // The time display is blanked by the workerFinished handler, not here.
    core.stop();
    setTitleNote(QString());
    stopBlinkingRecordIcon();
}

// ---- Recording

void Sonoquill::record()
{
    // Ignored while any run is going.
    if (core.running())
        return;
    recordBlink->start();
    setTitleNote(QStringLiteral("Recording"));
    // A chosen input found gone falls back to the default one; the failure box says why.
    const auto sourceGone = [choice = inputChoice] {
        QMetaObject::invokeMethod(choice, &InputChoice::fallBackToDefault, Qt::QueuedConnection);
    };
    RecordingRun::Parameters parameters{selectedChunkSize(), inputChoice->chosenSource(), sourceGone};
    // A recording has no input path. It uses the same chunk size as the recording run.
    const RunSettings settings{QString(), algorithmChoice->currentIndex() + 1, parameters.chunkSize, std::nullopt};
    core.startRecording(settings, recordingRunSource(parameters.chunkSize),
                           [&](ChunkSink sink, Session::RecordedHook recorded, auto stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<RecordingRun>(parameters, std::move(sink), std::move(stopFlag), std::move(hooks),
                                              std::move(recorded));
    });
    // Starts the elapsed clock only after the recording has been started.
    timeDisplay->showRecording();
}

void Sonoquill::stopRecording()
{
    stopRun();
}

void Sonoquill::blinkRecordIcon()
{
    // Flips on each tick, so the lit icon shows every other second.
    recordIconLit = !recordIconLit;
    recordAction->setIcon(QIcon(resourcePath(recordIconLit ? QStringLiteral("icons/48x48/Record-Stop.png")
                                                           : QStringLiteral("icons/48x48/Record.png"))));
}

void Sonoquill::stopBlinkingRecordIcon()
{
    recordBlink->stop();
    // Resets the plain icon so it cannot stay lit after the timer stops.
    recordAction->setIcon(QIcon(resourcePath(QStringLiteral("icons/48x48/Record.png"))));
}

void Sonoquill::saveRecording()
{
    const std::shared_ptr<const RecordingSpool> recording = core.recording();
    // With nothing recorded, no dialog opens.
    if (!recording)
        return;
    QFileDialog dialog;
    // Adds hidden files to what the dialog lists.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Wav Files (*.wav)"));
    dialog.setWindowTitle(QStringLiteral("Save As"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The dialog leaves a bare name bare when a folder on its path has a dot.
    const QString path = withDefaultSuffix(dialog.selectedFiles().constFirst(), QStringLiteral("wav"));
    const auto pieces = [&recording](const auto &take) { return recording->readPieces(take); };
    // The spool is written as 16-bit WAV at the recording's channel count and rate, its pieces
    // read through the callback. savedRecording is set only on success, and exportVideo falls back
    // on it.
    if (!writeWav16(path, RecordingRun::channels, RecordingRun::rate, recording->size(), pieces))
        QMessageBox::warning(this, QStringLiteral("File Not Saved"),
                             QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."));
    else
        savedRecording = path;
}

// ---- Folders, files and image output

void Sonoquill::refillFileChoice()
{
    // Clearing leaves no current entry and adding the first path makes it current; both signal,
    // so chooseFile ends on the first path whatever entry was current before.
    fileChoice->clear();
    for (const QString &path : choicePaths)
        fileChoice->addItem(path);
}

void Sonoquill::reportFilesLoaded(bool mp3Seen, bool loaded, const QString &noFilesText)
{
    // The mp3 note takes precedence over the no-files warning.
    if (mp3Seen)
        QMessageBox::information(this, QStringLiteral(".mp3 Files not Compatible"),
                                 QStringLiteral("Convert your file to a .wav for use with this program."));
    else if (!loaded)
        QMessageBox::warning(this, QStringLiteral("No Files Loaded"), noFilesText);
}

void Sonoquill::openDirectory()
{
    // The list is cleared before the dialog opens, so cancelling leaves it empty and the warning
    // follows.
    choicePaths.clear();
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"), QDir::currentPath());
    bool mp3Seen = false;
    if (!folder.isEmpty()) {
        const FolderListing::Listing listing = FolderListing::listFolder(folder);
        // An unreadable folder returns with no box.
        if (!listing.readable)
            return;
        mp3Seen = listing.mp3Seen;
        loadFiles(listing.wavFiles);
    }
    reportFilesLoaded(mp3Seen, !choicePaths.isEmpty(),
                      QStringLiteral("Open a Directory that contains .wav files to load them in the program."));
}

void Sonoquill::chooseFile()
{
    // An empty list, as after a refill with no paths, unloads the file.
    if (choicePaths.isEmpty()) {
        loadFile(QString());
        return;
    }
    // No current entry while the combo is being cleared: the refill's first path follows.
    const int index = fileChoice->currentIndex();
    // Indexes outside the list are ignored.
    if (index < 0 || index >= choicePaths.size())
        return;
    loadFile(choicePaths.at(index));
}

void Sonoquill::showFileInformation()
{
    const std::optional<QString> report = fileInformationReport(loadedPath);
    // An empty report shows nothing.
    if (report)
        QMessageBox::information(this, QStringLiteral("File Information"), *report);
}


void Sonoquill::copyImageToClipboard()
{
    ImageOutput::copyImage(*clipboard, *pictureCanvas);
}

void Sonoquill::saveAsImage()
{
    ImageOutput::saveImageAs(*this, *pictureCanvas);
}

void Sonoquill::exportPicture()
{
    PictureExportCommand::run(this, core, *pictureCanvas, loadedPath, lastSaveFolder, pictureChoices);
}

void Sonoquill::exportVideo()
{
    // With no file loaded, a recording saved in this session takes its place.
    const QString source = loadedPath.isEmpty() ? savedRecording : loadedPath;
    // Shows a box and stops when there is neither a loaded file nor a saved recording, or when the
    // file is unreadable.
    if (!checkSoundFile(source))
        return;
    // The same settings a file run builds, plus the canvas's current view.
    VideoExport::start(this, {{source, algorithmChoice->currentIndex() + 1, selectedChunkSize(), std::nullopt}, pictureCanvas->currentView()},
                       lastSaveFolder);
}

// The WAV written is loaded as a dropped WAV file is: the loaded file, the file list left alone.
void Sonoquill::convertToWav()
{
    // The music to convert is most likely beside the sound loaded or saved last in this run.
    WavConversionCommand *conversion =
        WavConversionCommand::start(this, saveDialogStart(loadedPath, lastSaveFolder, QString()).folder);
    if (!conversion)
        return;
    connect(conversion, &WavConversionCommand::finished, this, [this](WavConversion::Outcome outcome, const QString &wav) {
        // Any outcome but Written leaves the loaded file and the folder as they were.
        if (outcome != WavConversion::Outcome::Written)
            return;
        // The next save dialog opens where the WAV went.
        lastSaveFolder = folderOf(wav);
        loadFile(wav);
    });
}

void Sonoquill::printImage()
{
    ImageOutput::printImage(*this, core.picture(), *pictureCanvas);
}

void Sonoquill::printPreviewImage()
{
    ImageOutput::printPreviewImage(*this, core.picture(), *pictureCanvas);
}

void Sonoquill::printPreview(QPrinter *printer)
{
    // Paints the page onto the printer handed over by the preview.
    ImageOutput::paintPage(*printer, *this, core.picture(), *pictureCanvas);
}

void Sonoquill::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; sorting them out is left to the drop.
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
    // Accepted even when the plan aborts.
    event->acceptProposedAction();
    if (plan.aborted)
        return;
    // A single file is loaded without touching the file list; several files replace the list.
    if (!plan.singleFile.isEmpty()) {
        loadFile(plan.singleFile);
    } else if (!plan.files.isEmpty()) {
        loadFiles(plan.files);
    }
    // The box comes once the drop has returned, so the application we were dragged from is not
    // kept waiting while it is open.
    QMetaObject::invokeMethod(this, [this, mp3Seen = plan.mp3Seen, loaded = plan.loadsSomething()] {
        reportFilesLoaded(mp3Seen, loaded,
                          QStringLiteral("Open a Directory that contains .wav files or a Wav File to load into the "
                                         "program."));
    }, Qt::QueuedConnection);
}
