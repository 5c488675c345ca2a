#pragma once

#include "model/PictureView.h"
#include "output/VideoWriter.h"
#include "runs/RunSettings.h"
#include "window/BackgroundJob.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <memory>

class QWidget;

// Image > Export Video: asks for the size, frame rate and file, then writes the video as a
// BackgroundJob, with a brush and render list of its own, so the window's picture and runs go on
// untouched. A progress dialog (not modal) shows the frames done and offers Cancel.
// Lives on the GUI thread as a child of the window. Destroying it (the window closing) cancels the
// export and waits for its thread.
class VideoExport : public QObject {
    Q_OBJECT
public:
    // What the window contributes: the run (the sound file, algorithm and chunk size) and its view.
    struct Source {
        RunSettings run;
        PictureView view;      // its size is the settings dialog's, transparent is not used
    };

    // Runs the settings and file dialogs and starts the export; nullptr when either is cancelled.
    // The file dialog opens as saveDialogStart says for the sound file and `lastFolder`, which an
    // accepted dialog updates. The sound file must have been checked by the caller.
    static VideoExport *start(QWidget *window, const Source &source, QString &lastFolder);

    ~VideoExport() override;

    QProgressDialog *progressDialog() const { return job->progressDialog(); }

signals:
    // The export has ended (after the failure box, if any, was closed, and with the notice of
    // where the video went shown); it deletes itself next.
    void finished(VideoWriter::Outcome outcome);

private:
    VideoExport(QWidget *window, const VideoWriter::Settings &settings, const QString &videoPath);
    void ended();

    QPointer<QWidget> window;
    const QString target; // the video file being written
    VideoWriter::WriteResult result; // written by the job's thread, read once it has ended
    std::unique_ptr<BackgroundJob> job;
};
