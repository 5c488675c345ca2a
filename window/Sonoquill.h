#pragma once

#include "brush/AlgorithmCatalogue.h"
#include "model/ShapeOrigin.h"
#include "runs/Session.h"
#include "window/ExportPictureDialog.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QClipboard;
class QComboBox;
class QPrinter;
class QPushButton;
class QTimer;
class FullScreenCanvas;
class InputChoice;
class PictureCanvas;
class RunTimeDisplay;

// The main window: builds every control, keeps the title and routes its commands to the session,
// which owns the picture, the brush and the runs.
class Sonoquill : public QMainWindow {
    Q_OBJECT
public:
    Sonoquill();
    ~Sonoquill() override;

    Session &session() { return core; }
    const Session &session() const { return core; }
    // The canvas that shows the picture, in the window or on the full-screen view.
    PictureCanvas *canvas() const { return pictureCanvas; }

    // The sound file the next run reads, shown in the title; empty when none is loaded.
    const QString &loadedFile() const { return loadedPath; }
    // Makes `path` the loaded file, as opening or dropping it does once it has been checked.
    void loadFile(const QString &path);
    // The files File Choice offers, in order; loading them makes the first one the loaded file.
    const QStringList &fileChoices() const { return choicePaths; }
    void loadFiles(const QStringList &paths);
    // The recording saved last in this run; Export Video takes it when no file is loaded.
    const QString &lastSavedRecording() const { return savedRecording; }
    // Shown in the title in place of the loaded file while not empty ("Recording").
    void setTitleNote(const QString &note);
    // The chunk size the chunk-size combo selects, in frames.
    int selectedChunkSize() const;
    // `relativePath` (an icon) in the installed data folder, beside the program in a build tree,
    // else in the working folder.
    QString resourcePath(const QString &relativePath) const;
    // The loaded file's check: the "File Not Opened" or "File Could Not be Loaded" box when it fails.
    bool checkFile();

public slots:
    void clearImage();
    void showAbout();
    void openHelpPage();
    void algorithmSelected();
    void openFile();
    void renderImage();
    void renderAndPlay();
    void stopRun();
    void record();
    void stopRecording();
    void saveRecording();
    void openDirectory();
    void showFileInformation();
    void copyImageToClipboard();
    void saveAsImage();
    void printImage();
    void printPreviewImage();
    void printPreview(QPrinter *printer);
    void exportPicture();
    void exportVideo();
    // The canvas's right-click menu at canvas position `pos`: "What Drew This?", and "Play From Here"
    // when a shape is there whose run came from a file that still exists and no run is going.
    void showShapeMenu(QPoint pos);
    // The "What Drew This?" box for the shape at `pos`; its chunk's shapes are outlined while it is open.
    void showShapeOrigin(QPoint pos);
    // Plays the run's file from the chunk's first frame onward, drawing nothing.
    void playFrom(const ShapeOrigin &origin);
    void convertToWav();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void initializeUI();
    void createActions();
    void createMenu();
    void createToolBar();
    void createLeftToolBar();
    void fillChunkSizes(ChunkSizeList list, int keptSize);
    void updateTitle();
    // The check of `path` for any sound file: the same boxes as checkFile when it is missing or
    // unreadable.
    bool checkSoundFile(const QString &path);
    void showRunFailure(const QString &title, const QString &message);
    void startFileRun(bool playing);
    // Makes the file File Choice selects the loaded file.
    void chooseFile();
    // Refills File Choice from choicePaths; its signal loads the first path.
    void refillFileChoice();
    // The MP3 box, or the given "No Files Loaded" warning when nothing was loaded.
    void reportFilesLoaded(bool mp3Seen, bool loaded, const QString &noFilesText);
    // The record icon blinks once a second while a recording runs; a stop shows the plain icon and
    // keeps the phase, so the next recording goes on alternating.
    void blinkRecordIcon();
    void stopBlinkingRecordIcon();

    const QString programTitle = QStringLiteral("Sonoquill");
    QClipboard *clipboard = nullptr;
    QString loadedPath;
    QStringList choicePaths;
    QString titleNote;
    QString savedRecording;
    // What the exports remember for the rest of this run (nothing is kept between runs): the
    // folder of the file a save dialog chose last, and the Export Picture dialog's choices.
    QString lastSaveFolder;
    ExportPictureChoices pictureChoices;
    bool recordIconLit = false;
    QTimer *recordBlink = nullptr;

    PictureCanvas *pictureCanvas = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *backgroundButton = nullptr;
    QPushButton *openDirectoryButton = nullptr;
    QComboBox *algorithmChoice = nullptr;
    QComboBox *fileChoice = nullptr;
    QComboBox *chunkSizeChoice = nullptr;
    std::vector<int> chunkSizeList;
    // At the end of the toolbar: how far a file run has got, how long a recording has gone on.
    RunTimeDisplay *timeDisplay = nullptr;
    // The input Record takes.
    InputChoice *inputChoice = nullptr;

    QAction *openFileAction = nullptr;
    QAction *fileInformationAction = nullptr;
    QAction *renderAction = nullptr;
    QAction *playAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *recordAction = nullptr;
    QAction *stopRecordingAction = nullptr;
    QAction *saveRecordingAction = nullptr;
    QAction *copyImageAction = nullptr;
    QAction *saveImageAction = nullptr;
    QAction *printAction = nullptr;
    QAction *printPreviewAction = nullptr;
    QAction *resetCenterAction = nullptr;
    QAction *resetZoomAction = nullptr;
    QAction *resetCenterZoomAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *helpPageAction = nullptr;
    QAction *exportPictureAction = nullptr;
    QAction *exportVideoAction = nullptr;
    QAction *convertToWavAction = nullptr;
    QAction *fullScreenAction = nullptr;

    Session core;
    // Declared after the session, so the canvas is back in the window before the workers are waited for.
    std::unique_ptr<FullScreenCanvas> fullScreen;
};
