/*
 * Runs a video export in the background. start() collects video settings and a file name, then
 * builds a VideoExport that owns a worker thread. That thread runs a VideoWriter and posts
 * progress percentages, and finally the result, to this object's thread as queued calls. ended()
 * joins the worker, reports failure or success, emits finished and schedules its own deletion. If
 * the object is destroyed first, the destructor sets the cancel flag and joins, so the worker
 * never outlives it. The progress dialog's Cancel button sets the same flag that write() is given.
 */
#include "app/VideoExport.h"

#include "app/ImageOutput.h"
#include "app/SaveDialogs.h"
#include "app/VideoSettingsDialog.h"
#include "video/VideoEncoder.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

// Returns null when either dialog is declined or no file is chosen. Otherwise the returned export
// is already running and is parented to the window.
VideoExport *VideoExport::start(QWidget *window, const Source &source, QString &lastFolder)
{
    VideoSettingsDialog settingsDialog(window);
    if (settingsDialog.exec() != QDialog::Accepted)
        return nullptr;

    QFileDialog dialog;
    // Adds hidden files and folders to what the dialog lists.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("MP4 Video (*.mp4)"), QStringLiteral("Matroska Video (*.mkv)"),
                           QStringLiteral("WebM Video (*.webm)")});
    dialog.setWindowTitle(QStringLiteral("Export Video"));
    // The name suggested is for the first filter's container.
    applySaveDialogStart(dialog, saveDialogStart(source.soundPath, lastFolder, QStringLiteral("mp4")));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // A name without a known suffix gets the selected filter's, so the container is never a guess.
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return nullptr;
    // The remembered folder is updated as soon as a path is chosen, before any suffix is appended.
    lastFolder = folderOf(path);
    if (!VideoEncoder::containerForPath(path))
        path += QLatin1Char('.') + ImageOutput::suffixFromNameFilter(dialog.selectedNameFilter());

    // The picture's own state comes from the source; only the frame size and rate come from the
    // settings dialog.
    VideoWriter::Settings settings;
    settings.algorithm = source.algorithm;
    settings.chunkSize = source.chunkSize;
    settings.size = settingsDialog.videoSize();
    settings.fps = settingsDialog.framesPerSecond();
    settings.zoom = source.zoom;
    settings.center = source.center;
    settings.background = source.background;
    return new VideoExport(window, settings, source.soundPath, path);
}

VideoExport::VideoExport(QWidget *parentWindow, const VideoWriter::Settings &settings, const QString &soundPath,
                         const QString &videoPath)
    : QObject(parentWindow), window(parentWindow), target(videoPath)
{
    VideoEncoder::silenceLibraryLog();
    progress = new QProgressDialog(QStringLiteral("Exporting %1").arg(videoPath), QStringLiteral("Cancel"), 0, 100,
                                   parentWindow);
    progress->setWindowTitle(QStringLiteral("Export Video"));
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    // The same cancel flag is passed to write() on the worker thread and set again by the
    // destructor.
    connect(progress, &QProgressDialog::canceled, this, [this] { cancel = true; });

    // Settings and paths are captured by value, so the worker does not depend on the constructor's
    // arguments staying alive.
    worker = std::thread([this, settings, soundPath, videoPath] {
        // Percentages only: at most a hundred updates reach the GUI thread.
        const VideoWriter writer(settings, [this, lastPercent = 0](qint64 done, qint64 frames) mutable {
            // Integer division: 37 of 120 frames gives 3700 / 120 = 30 percent, and 100 is reached
            // only at the last frame.
            const int percent = static_cast<int>(100 * done / frames);
            if (percent != lastPercent) {
                lastPercent = percent;
                QMetaObject::invokeMethod(this, [this, percent] {
                    if (progress)
                        progress->setValue(percent);
                }, Qt::QueuedConnection);
            }
        });
        const VideoWriter::Result result = writer.write(soundPath, videoPath, &cancel);
        // The result is copied into the queued call, so ended() runs on this object's thread after
        // write() has returned.
        QMetaObject::invokeMethod(this, [this, result] { ended(result); }, Qt::QueuedConnection);
    });
}

VideoExport::~VideoExport()
{
    // Destroying the export before ended() asks the writer to stop, then waits for the thread to
    // finish.
    cancel = true;
    if (worker.joinable())
        worker.join();
    delete progress;
}

void VideoExport::ended(const VideoWriter::Result &result)
{
    // Posting this call is the worker's last step, so the join waits only for the thread to exit.
    // It also leaves the thread unjoinable, so the destructor skips its own join.
    worker.join();
    if (progress)
        progress->hide();
    // Outcomes other than Failed and Written show no message, though finished is still emitted.
    if (result.outcome == VideoWriter::Outcome::Failed)
        QMessageBox::warning(window, QStringLiteral("File Not Saved"), result.message);
    else if (result.outcome == VideoWriter::Outcome::Written && window)
        showSavedNotice(window, QStringLiteral("Export Video"), target);
    emit finished(result.outcome);
    // The destructor runs later from the event loop; by then the cancel flag has no effect,
    // because the worker has already been joined.
    deleteLater();
}
