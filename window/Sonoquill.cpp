#include "window/Sonoquill.h"

#include "base/SafeFile.h"
#include "devices/DevicePlayback.h"
#include "devices/PlaybackRun.h"
#include "devices/RecordingRun.h"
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
    version = QStringLiteral(SONOQUILL_VERSION);
    program_title = QStringLiteral("Sonoquill");
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    clipboard = QApplication::clipboard();
    initializeUI();
    RunControl &runs = core.runs();
    connect(&runs, &RunControl::repaintRequested, canvas, QOverload<>::of(&QWidget::update));
    connect(&runs, &RunControl::workerFinished, canvas, QOverload<>::of(&QWidget::update));
    connect(&runs, &RunControl::failed, this, &Sonoquill::showRunFailure);
    connect(&runs, &RunControl::workerFinished, timeDisplay, [this] {
        if (!core.running()) // not when a stopped worker ends after the next one started
            timeDisplay->showNothing();
    });
    connect(canvas, &PictureCanvas::shapeMenuRequested, this, &Sonoquill::showShapeMenu);
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &Sonoquill::AnimateRecordButton);
}

QString Sonoquill::resource_path(const QString &relativePath) const
{
    // Installed: the data directory beside the program's bin directory. Build tree: the icons are
    // copied next to the programs. Otherwise the working directory, as when run from the sources.
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList roots{QDir(appDir).filePath(QStringLiteral("../" SONOQUILL_DATA_SUBDIR)), appDir};
    for (const QString &root : roots) {
        const QString candidate = QDir(root).absoluteFilePath(relativePath);
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QDir::current().absoluteFilePath(relativePath);
}

void Sonoquill::updateProgramWindowTitle()
{
    QString title = program_title;
    if (!titleoverridetext.isEmpty())
        title += QStringLiteral(" - ") + titleoverridetext;
    else if (!loadedFilename.isEmpty())
        title += QStringLiteral(" - ") + loadedFilename;
    setWindowTitle(title);
}

void Sonoquill::initializeUI()
{
    canvas = new PictureCanvas(this, core.picture());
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
    connect(ColorButton, &QPushButton::clicked, canvas, &PictureCanvas::SetBackCol);
    DirectorySelect = makeButton(QStringLiteral("Open Directory"), QStringLiteral("Background-color: #f5f0d0"));
    connect(DirectorySelect, &QPushButton::clicked, this, &Sonoquill::openDirectory);

    algorithmNum = new QComboBox(this);
    ChosenFile = new PathComboBox(this);
    ChosenFile->addItems(loadedFiles);
    for (const AlgorithmInfo &info : algorithmCatalogue())
        algorithmNum->addItem(QString::fromLatin1(info.name));
    // Connected only now, so filling the combos at start-up runs no handler.
    connect(algorithmNum, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::algorithmSelected);
    connect(ChosenFile, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sonoquill::SetFile);

    chunkSize = new QComboBox(this);
    fillChunkSizes(ChunkSizeList::Long, 16384);

    createActions();
    createMenu();
    createToolBar();
    createLeftToolBar();
    setCentralWidget(canvas);
    fullScreen = std::make_unique<FullScreenCanvas>(*this, *canvas, *fullScreen_act);
    show();
}

// Fills the chunk-size combo with the list, selecting keptSize where the list has it, else 16384,
// which every list has.
void Sonoquill::fillChunkSizes(ChunkSizeList list, int keptSize)
{
    ChunkSizesList = chunkSizes(list);
    chunkSize->clear();
    for (int size : ChunkSizesList)
        chunkSize->addItem(QString::number(size));
    const int kept = chunkSize->findText(QString::number(keptSize));
    chunkSize->setCurrentIndex(kept >= 0 ? kept : chunkSize->findText(QStringLiteral("16384")));
}

int Sonoquill::selectedChunkSize() const
{
    const int index = chunkSize->currentIndex();
    if (index < 0 || index >= static_cast<int>(ChunkSizesList.size()))
        return ChunkSizesList.front();
    return ChunkSizesList[static_cast<size_t>(index)];
}

namespace {

// One row of the action table: the window's field, the text, the icon (none when empty), the status
// tip, the shortcut (none when empty) and the command it triggers.
struct ActionRow {
    QAction *Sonoquill::*field;
    const char *text;
    const char *icon;
    const char *tip;
    const char *shortcut;
    void (*command)(Sonoquill &window);
};

// Every menu and toolbar action, in the order they are made.
const ActionRow actionRows[] = {
    {&Sonoquill::file_open_act, "&Open Wav File...", "icons/48x48/OpenFile.png", "Open a wav file for rendering.",
     "Ctrl+O", [](Sonoquill &w) { w.openFile(); }},
    {&Sonoquill::properties_act, "File &Information...", "icons/48x48/InfoCard.png",
     "View the wav file information.", "", [](Sonoquill &w) { w.SoundDataProperties(); }},
    {&Sonoquill::render_act, "&Render", "icons/48x48/Brush-Purple.png", "Render the image.", "",
     [](Sonoquill &w) { w.renderImage(); }},
    {&Sonoquill::play_act, "Render and &Play", "icons/48x48/Play.png", "Render the image while playing the wav file.",
     "", [](Sonoquill &w) { w.PlaySoundData(); }},
    {&Sonoquill::stop_act, "&Stop Render", "icons/48x48/Stop-Center.png", "Stop the rendering of the image.", "",
     [](Sonoquill &w) { w.StopSoundData(); }},
    {&Sonoquill::exit_act, "E&xit", "", "Shut down the application.", "", [](Sonoquill &w) { w.close(); }},
    {&Sonoquill::record_act, "&Record", "icons/48x48/Record.png", "Record sound and render image.", "",
     [](Sonoquill &w) { w.RecordSoundData(); }},
    {&Sonoquill::stoprecord_act, "&Stop Recording", "icons/48x48/Pause.png", "Stop recording.", "",
     [](Sonoquill &w) { w.StopRecordData(); }},
    {&Sonoquill::saverecording_act, "&Save Recording", "icons/48x48/Download.png",
     "Save recorded sound to wav file.", "", [](Sonoquill &w) { w.SaveRecording(); }},
    {&Sonoquill::copyImage_act, "Copy &Image", "icons/48x48/Copy.png", "Copy the image to the clipboard.", "Ctrl+C",
     [](Sonoquill &w) { w.copyImageToClipboard(); }},
    {&Sonoquill::saveImage_act, "Save Image &As...", "icons/48x48/Download-Blue.png", "Save the image.", "",
     [](Sonoquill &w) { w.saveAsImage(); }},
    {&Sonoquill::printImage_act, "&Print...", "icons/48x48/Printer.png", "Print the image.", "Ctrl+P",
     [](Sonoquill &w) { w.printImage(); }},
    {&Sonoquill::printPreviewImage_act, "Print Pre&view...", "icons/48x48/Printer-View.png",
     "Print preview the image.", "", [](Sonoquill &w) { w.printPreviewImage(); }},
    {&Sonoquill::exportPicture_act, "&Export Picture...", "",
     "Export the picture at any size as PNG, JPEG, BMP, SVG or PDF.", "", [](Sonoquill &w) { w.exportPicture(); }},
    {&Sonoquill::exportVideo_act, "Export Vi&deo...", "", "Export a video of the picture growing with the sound.",
     "", [](Sonoquill &w) { w.exportVideo(); }},
    {&Sonoquill::convertToWav_act, "&Convert to WAV...", "",
     "Convert a sound file of any format (MP3, AAC, FLAC, Ogg, Opus, ...) to a wav file and load it.", "",
     [](Sonoquill &w) { w.convertToWav(); }},
    {&Sonoquill::fullScreen_act, "&Full Screen", "", "Show the picture alone on the whole screen.", "F11",
     [](Sonoquill &w) { w.fullScreen->toggle(); }},
    {&Sonoquill::resetCenter_act, "Reset Center", "icons/48x48/Center.png", "Reset the center to the origin.", "",
     [](Sonoquill &w) { w.canvas->resetCenter(); }},
    {&Sonoquill::resetZoom_act, "Reset Zoom", "icons/48x48/Zoom.png", "Reset the zoom factor to 1.", "",
     [](Sonoquill &w) { w.canvas->resetZoom(); }},
    {&Sonoquill::resetCenterZoom_act, "Reset Center and Zoom", "icons/48x48/ZoomCenter.png",
     "Reset the center to the origin and zoom factor to 1.", "", [](Sonoquill &w) { w.canvas->resetCenterAndZoom(); }},
    {&Sonoquill::help_about_act, "&About...", "icons/48x48/Information.png", "Information about the program.", "",
     [](Sonoquill &w) { w.aboutDialog(); }},
    {&Sonoquill::website_link, "&Help Webpage", "icons/48x48/Help.png", "Opens Help Page on Sonoquill Website", "",
     [](Sonoquill &w) { w.openURL(); }},
};

} // namespace

void Sonoquill::createActions()
{
    for (const ActionRow &row : actionRows) {
        auto *action = new QAction(QString::fromUtf8(row.text), this);
        if (*row.icon)
            action->setIcon(QIcon(resource_path(QString::fromUtf8(row.icon))));
        action->setStatusTip(QString::fromUtf8(row.tip));
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
        connect(action, &QAction::triggered, this, [this, command = row.command] { command(*this); });
        this->*row.field = action;
    }
}

void Sonoquill::createMenu()
{
    QMenuBar *bar = menuBar();
    bar->setNativeMenuBar(false);

    QMenu *fileMenu = bar->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({file_open_act, properties_act, render_act, play_act, stop_act});
    fileMenu->addSeparator();
    fileMenu->addAction(exit_act);
    fileMenu->addSeparator();
    fileMenu->addAction(convertToWav_act);

    QMenu *recordMenu = bar->addMenu(QStringLiteral("&Record"));
    recordMenu->addActions({record_act, stoprecord_act, saverecording_act});
    inputChoice = new InputChoice(*recordMenu);

    QMenu *imageMenu = bar->addMenu(QStringLiteral("&Image"));
    imageMenu->addActions({copyImage_act, saveImage_act});
    imageMenu->addSeparator();
    imageMenu->addActions({printImage_act, printPreviewImage_act});
    imageMenu->addSeparator();
    imageMenu->addActions({resetCenter_act, resetZoom_act, resetCenterZoom_act});
    imageMenu->addSeparator();
    imageMenu->addActions({exportPicture_act, exportVideo_act});
    imageMenu->addAction(fullScreen_act);

    QMenu *helpMenu = bar->addMenu(QStringLiteral("&Help"));
    helpMenu->addActions({help_about_act, website_link});
}

void Sonoquill::createToolBar()
{
    QToolBar *toolbar = new QToolBar(QStringLiteral("Main Toolbar"), this);
    toolbar->setStyleSheet(QStringLiteral("QToolBar{spacing:7px;}"));
    const QSize size = toolbar->iconSize();
    toolbar->setIconSize(QSize(static_cast<int>(std::lround(size.width() * 0.9)),
                               static_cast<int>(std::lround(size.height() * 0.9))));
    addToolBar(toolbar);
    toolbar->addActions({file_open_act, render_act, play_act, stop_act});
    toolbar->addSeparator();
    toolbar->addActions({record_act, stoprecord_act, saverecording_act});
    toolbar->addSeparator();
    toolbar->addActions({copyImage_act, saveImage_act, printImage_act, printPreviewImage_act});
    toolbar->addSeparator();
    toolbar->addAction(help_about_act);
    toolbar->addSeparator();
    timeDisplay = new RunTimeDisplay(toolbar);
    toolbar->addWidget(timeDisplay);
}

void Sonoquill::createLeftToolBar()
{
    auto *dock = new QDockWidget(QString(), this);
    dock->setStyleSheet(QStringLiteral("QDockWidget::title{background : lightblue;}"));
    dock->setFeatures(QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto *content = new QWidget(dock);
    auto *layout = new QHBoxLayout(content);
    const auto label = [content](const QString &text) { return new QLabel(text, content); };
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
    setTabChain({clearButton, algorithmNum, chunkSize, DirectorySelect, ChosenFile, ColorButton});
}

void Sonoquill::clearImage()
{
    core.clearPicture();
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

// Selecting an algorithm resets its state and offers the chunk sizes it works with.
void Sonoquill::algorithmSelected()
{
    const int algorithm = algorithmNum->currentIndex() + 1;
    if (!core.selectAlgorithm(algorithm))
        return;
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
    if (!isReadableSoundFile(path)) {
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
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Sonoquill::startFileRun(bool playmusic)
{
    if (!checkFile() || core.running())
        return;
    const RunSettings settings{loadedFilename, algorithmNum->currentIndex() + 1, selectedChunkSize(), std::nullopt};
    core.startFileRun(settings, playmusic ? std::make_unique<DevicePlayback>() : nullptr, [&](ChunkSink sink) {
        return timeDisplay->showFileRun(std::move(sink), settings.input, settings.chunkSize);
    });
}

void Sonoquill::showShapeMenu(QPoint pos)
{
    auto *menu = new QMenu(canvas);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("What Drew This?"), this, [this, pos] { showShapeOrigin(pos); });
    const std::optional<ShapeRecord> shape = canvas->shapeAt(pos);
    const std::optional<ShapeOrigin> origin = shape ? core.picture().origin(*shape) : std::nullopt;
    if (origin && !origin->run.path.isEmpty() && QFileInfo(origin->run.path).isFile() && !core.running())
        menu->addAction(QStringLiteral("Play From Here"), this, [this, origin] { playFrom(*origin); });
    menu->popup(canvas->mapToGlobal(pos));
}

void Sonoquill::showShapeOrigin(QPoint pos)
{
    const std::optional<ShapeRecord> shape = canvas->shapeAt(pos);
    const std::optional<ShapeOrigin> origin = shape ? core.picture().origin(*shape) : std::nullopt;
    QString text = QStringLiteral("There is no shape under the pointer.");
    if (shape)
        text = origin ? describeOrigin(*shape, *origin) : describeShape(*shape);
    // Not modal, like the run failures: the outline stays on the canvas while the box is open.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("What Drew This?"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (shape) {
        canvas->outlineChunk(shape->stamp);
        connect(box, &QMessageBox::finished, canvas, &PictureCanvas::clearOutline);
    }
    box->open();
}

void Sonoquill::playFrom(const ShapeOrigin &origin)
{
    const PlaybackRun::Parameters parameters{origin.run.path, origin.firstFrame(), origin.run.chunkSize};
    core.startPlayback([&](auto stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<PlaybackRun>(parameters, std::move(stopFlag), std::move(hooks));
    });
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
    core.stop();
    titleoverridetext.clear();
    updateProgramWindowTitle();
    StopAnimateRecordButton();
}

// ---- Recording

void Sonoquill::RecordSoundData()
{
    if (core.running())
        return;
    timer->start();
    titleoverridetext = QStringLiteral("Recording");
    updateProgramWindowTitle();
    // A chosen input found gone falls back to the default one; the failure box says why.
    const auto sourceGone = [choice = inputChoice] {
        QMetaObject::invokeMethod(choice, &InputChoice::fallBackToDefault, Qt::QueuedConnection);
    };
    RecordingRun::Parameters parameters{selectedChunkSize(), inputChoice->chosenSource(), sourceGone};
    const RunSettings settings{QString(), algorithmNum->currentIndex() + 1, parameters.chunkSize, std::nullopt};
    core.startRecording(settings, recordingRunSource(parameters.chunkSize),
                           [&](ChunkSink sink, Session::RecordedHook recorded, auto stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<RecordingRun>(parameters, std::move(sink), std::move(stopFlag), std::move(hooks),
                                              std::move(recorded));
    });
    timeDisplay->showRecording();
}

void Sonoquill::StopRecordData()
{
    StopSoundData();
}

void Sonoquill::AnimateRecordButton()
{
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
    const std::shared_ptr<const RecordingSpool> recording = core.recording();
    if (!recording)
        return;
    QFileDialog dialog;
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
    if (!writeWav16(path, RECORDCHANNELS, RECORDRATE, recording->size(), pieces))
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
    if (mp3Seen)
        QMessageBox::information(this, QStringLiteral(".mp3 Files not Compatible"),
                                 QStringLiteral("Convert your file to a .wav for use with this program."));
    else if (!loaded)
        QMessageBox::warning(this, QStringLiteral("No Files Loaded"), noFilesText);
}

void Sonoquill::openDirectory()
{
    loadedFiles.clear();
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"), QDir::currentPath());
    bool mp3Seen = false;
    if (!folder.isEmpty()) {
        const FolderListing::Listing listing = FolderListing::listFolder(folder);
        if (!listing.readable)
            return;
        loadedFiles = listing.wavFiles;
        mp3Seen = listing.mp3Seen;
        refillChosenFile();
    }
    reportFilesLoaded(mp3Seen, !loadedFiles.isEmpty(),
                      QStringLiteral("Open a Directory that contains .wav files to load them in the program."));
}

void Sonoquill::SetFile()
{
    if (loadedFiles.isEmpty()) {
        loadedFilename.clear();
        updateProgramWindowTitle();
        return;
    }
    // No current entry while the combo is being cleared: the refill's first path follows.
    const int index = ChosenFile->currentIndex();
    if (index < 0 || index >= loadedFiles.size())
        return;
    loadedFilename = loadedFiles.at(index);
    updateProgramWindowTitle();
}

void Sonoquill::SoundDataProperties()
{
    const std::optional<QString> report = fileInformationReport(loadedFilename);
    if (report)
        QMessageBox::information(this, QStringLiteral("File Information"), *report);
}


void Sonoquill::copyImageToClipboard()
{
    ImageOutput::copyImage(*clipboard, *canvas);
}

void Sonoquill::saveAsImage()
{
    ImageOutput::saveImageAs(*this, *canvas);
}

void Sonoquill::exportPicture()
{
    PictureExportCommand::run(this, core, *canvas, loadedFilename, lastSaveFolder, pictureChoices);
}

void Sonoquill::exportVideo()
{
    // With no file loaded, a recording saved in this session takes its place.
    const QString source = loadedFilename.isEmpty() ? savedRecording : loadedFilename;
    if (!checkSoundFile(source))
        return;
    VideoExport::start(this, {{source, algorithmNum->currentIndex() + 1, selectedChunkSize(), std::nullopt}, canvas->currentView()},
                       lastSaveFolder);
}

// The WAV written is loaded as a dropped WAV file is: the loaded file, the file list left alone.
void Sonoquill::convertToWav()
{
    // The music to convert is most likely beside the sound loaded or saved last in this run.
    WavConversionCommand *conversion =
        WavConversionCommand::start(this, saveDialogStart(loadedFilename, lastSaveFolder, QString()).folder);
    if (!conversion)
        return;
    connect(conversion, &WavConversionCommand::finished, this, [this](WavConversion::Outcome outcome, const QString &wav) {
        if (outcome != WavConversion::Outcome::Written)
            return;
        lastSaveFolder = folderOf(wav);
        loadedFilename = wav;
        updateProgramWindowTitle();
    });
}

void Sonoquill::printImage()
{
    ImageOutput::printImage(*this, core.picture(), *canvas);
}

void Sonoquill::printPreviewImage()
{
    ImageOutput::printPreviewImage(*this, core.picture(), *canvas);
}

void Sonoquill::printPreview(QPrinter *printer)
{
    ImageOutput::paintPage(*printer, *this, core.picture(), *canvas);
}

void Sonoquill::dragEnterEvent(QDragEnterEvent *event)
{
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
    event->acceptProposedAction();
    if (plan.aborted)
        return;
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
