/*
 * Exports the window's run as a video file. start runs the settings dialog and then a save dialog,
 * fixes the file's suffix and builds the writer's settings. The constructor hands a VideoWriter to
 * a BackgroundJob whose worker fills result. ended then reports that result, emits finished and
 * schedules the object's own deletion.
 */
#include "window/VideoExport.h"

#include "output/VideoEncoder.h"
#include "window/FailureBox.h"
#include "window/ImageOutput.h"
#include "window/SaveDialogs.h"
#include "window/VideoSettingsDialog.h"

#include <QFileDialog>

VideoExport *VideoExport::start(QWidget *window, const Source &source, QString &lastFolder)
{
    VideoSettingsDialog settingsDialog(window);
    if (settingsDialog.exec() != QDialog::Accepted)
        return nullptr;

    QFileDialog dialog;
    // Hidden files and folders are listed too, so a hidden location can be picked as the target.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("MP4 Video (*.mp4)"), QStringLiteral("Matroska Video (*.mkv)"),
                           QStringLiteral("WebM Video (*.webm)")});
    dialog.setWindowTitle(QStringLiteral("Export Video"));
    // The name suggested is for the first filter's container.
    applySaveDialogStart(dialog, saveDialogStart(source.run.input, lastFolder, QStringLiteral("mp4")));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // A name without a known suffix gets the selected filter's, so the container is never a guess.
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return nullptr;
    // The folder is remembered before any suffix is appended, which is harmless because appending
    // a suffix never changes the folder.
    lastFolder = folderOf(path);
    // When the encoder knows no container for the typed path, the suffix is taken from whichever
    // of the three filters is selected, so a bare "clip" under the WebM filter is written with
    // that filter's suffix.
    if (!VideoEncoder::containerForPath(path))
        path += QLatin1Char('.') + ImageOutput::suffixFromNameFilter(dialog.selectedNameFilter());

    VideoWriter::Settings settings;
    settings.run = source.run;
    settings.view = source.view;
    // Only the view's size comes from the dialog, and its sides are already even there; the rest
    // of the view stays the window's.
    settings.view.size = settingsDialog.videoSize();
    settings.fps = settingsDialog.framesPerSecond();
    return new VideoExport(window, settings, path);
}

VideoExport::VideoExport(QWidget *parentWindow, const VideoWriter::Settings &settings,
                         const QString &videoPath)
    : QObject(parentWindow), window(parentWindow), target(videoPath)
{
    VideoEncoder::silenceLibraryLog();
    job = std::make_unique<BackgroundJob>(
        parentWindow, QStringLiteral("Export Video"), QStringLiteral("Exporting %1").arg(videoPath),
        [this, settings, videoPath](const std::atomic<bool> &cancel, const BackgroundJob::Progress &progress) {
            // settings and videoPath are captured by value, so the worker needs nothing from
            // start's locals after it returns.
            result = VideoWriter(settings, progress).write(videoPath, &cancel);
        },
        [this] { ended(); });
}

VideoExport::~VideoExport() = default;

void VideoExport::ended()
{
    // A cancelled export shows nothing. The saved notice needs a live window, since the QPointer
    // becomes null once the window is gone.
    if (result.outcome == VideoWriter::Outcome::Failed)
        showFailure(window, QStringLiteral("File Not Saved"), *result.failure);
    else if (result.outcome == VideoWriter::Outcome::Written && window)
        showSavedNotice(window, QStringLiteral("Export Video"), target);
    emit finished(result.outcome);
    // Deferred, because deleting here would destroy the job while its end callback is still
    // running.
    deleteLater();
}
