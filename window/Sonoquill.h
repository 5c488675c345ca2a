#pragma once

#include "brush/AlgorithmCatalogue.h"
#include "devices/RecordingRun.h"
#include "model/ShapeOrigin.h"
#include "runs/Session.h"
#include "window/ExportPictureDialog.h"

#include <QByteArray>
#include <QMainWindow>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>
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

// The main window: owns the picture, the brush, the canvas and the state of the current run, builds
// every control and keeps the title.
class Sonoquill : public QMainWindow {
    Q_OBJECT
public:
    Sonoquill();
    ~Sonoquill() override;

    // The picture, the brush and the runs the window's commands drive.
    Session &session() { return core; }
    const Session &session() const { return core; }

    QString version;
    QString program_title;
    // Recordings are signed 16-bit stereo at 44100 Hz, as the recording worker captures them.
    const int RECORDCHANNELS = RecordingRun::channels;
    const int RECORDRATE = RecordingRun::rate;
    QClipboard *clipboard = nullptr;
    QString loadedFilename;
    QStringList loadedFiles;
    QString titleoverridetext;
    bool flag = true;
    QTimer *timer = nullptr;

    PictureCanvas *canvas = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *ColorButton = nullptr;
    QPushButton *DirectorySelect = nullptr;
    QComboBox *algorithmNum = nullptr;
    QComboBox *ChosenFile = nullptr;
    QComboBox *chunkSize = nullptr;
    std::vector<int> ChunkSizesList;
    // At the end of the toolbar: how far a file run has got, how long a recording has gone on.
    RunTimeDisplay *timeDisplay = nullptr;

    QAction *file_open_act = nullptr;
    QAction *properties_act = nullptr;
    QAction *render_act = nullptr;
    QAction *play_act = nullptr;
    QAction *stop_act = nullptr;
    QAction *exit_act = nullptr;
    QAction *record_act = nullptr;
    QAction *stoprecord_act = nullptr;
    QAction *saverecording_act = nullptr;
    QAction *copyImage_act = nullptr;
    QAction *saveImage_act = nullptr;
    QAction *printImage_act = nullptr;
    QAction *printPreviewImage_act = nullptr;
    QAction *resetCenter_act = nullptr;
    QAction *resetZoom_act = nullptr;
    QAction *resetCenterZoom_act = nullptr;
    QAction *help_about_act = nullptr;
    QAction *website_link = nullptr;
    QAction *exportPicture_act = nullptr;
    QAction *exportVideo_act = nullptr;
    QAction *convertToWav_act = nullptr;
    QAction *fullScreen_act = nullptr;
    // The input Record takes.
    InputChoice *inputChoice = nullptr;
    Session core;
    // Declared after the session, so the canvas is back in the window before the workers are waited for.
    std::unique_ptr<FullScreenCanvas> fullScreen;

    QString resource_path(const QString &relativePath) const;
    void updateProgramWindowTitle();
    bool checkFile();
    // The loaded file's check, for any sound file: the same boxes when it is missing or unreadable.
    bool checkSoundFile(const QString &path);
    // The recording saved last in this session; Export Video uses it when no file is loaded.
    QString savedRecording;
    // The chunk size the chunk-size combo selects.
    int selectedChunkSize() const;
    // What the exports remember for the rest of this run (nothing is kept between runs): the
    // folder of the file a save dialog chose last, and the Export Picture dialog's choices.
    QString lastSaveFolder;
    ExportPictureChoices pictureChoices;

public slots:
    void clearImage();
    void aboutDialog();
    void openURL();
    void algorithmSelected();
    void openFile();
    void renderImage();
    void PlaySoundData();
    void StopSoundData();
    void RecordSoundData();
    void StopRecordData();
    void SaveRecording();
    void AnimateRecordButton();
    void StopAnimateRecordButton();
    void openDirectory();
    void SetFile();
    void SoundDataProperties();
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
    void showRunFailure(const QString &title, const QString &message);
    void startFileRun(bool playmusic);
    // Refills the file-choice combo from loadedFiles; its signal loads the first path.
    void refillChosenFile();
    // The MP3 box, or the given "No Files Loaded" warning when nothing was loaded.
    void reportFilesLoaded(bool mp3Seen, bool loaded, const QString &noFilesText);
};
