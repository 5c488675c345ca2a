#pragma once

#include "sound/WavConversion.h"
#include "window/BackgroundJob.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// File > Convert to WAV...: asks for a sound file of any format the renderer reads, then for the
// WAV file to write (beside it, by default), and converts it as a BackgroundJob with progress and
// Cancel, so the window stays usable. A failure is told in a box titled "File Not Converted".
// Lives on the GUI thread as a child of the window; destroying it (the window closing) cancels the
// conversion and waits for its thread, leaving no file behind.
class WavConversionCommand : public QObject {
    Q_OBJECT
public:
    // Runs the two file dialogs and starts the conversion; nullptr when either is cancelled. The
    // first dialog opens in `startFolder` (the dialog's own default when empty).
    static WavConversionCommand *start(QWidget *window, const QString &startFolder);
    ~WavConversionCommand() override;

    QProgressDialog *progressDialog() const { return job->progressDialog(); }

    // The WAV file name offered for SOURCE: beside it, its name with ".wav" for its suffix (with
    // " (PCM)" added when that would be SOURCE itself).
    static QString suggestedWavPath(const QString &source);

signals:
    // The conversion has ended (after its box, if any, was closed); `wav` is the file written when
    // the outcome is Written. It deletes itself next.
    void finished(WavConversion::Outcome outcome, const QString &wav);

private:
    WavConversionCommand(QWidget *window, const QString &source, const QString &target);
    void ended();

    QPointer<QWidget> window;
    const QString target;
    WavConversion result; // written by the job's thread, read once it has ended
    std::unique_ptr<BackgroundJob> job;
};
