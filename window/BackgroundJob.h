#pragma once

#include "base/ThreadJob.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

class QWidget;

// A long command run beside the window (Export Video, Convert to WAV): its work runs on a thread
// of its own while a progress dialog (not modal, a child of the window) shows the percentage done
// and offers Cancel.
//
// Threads: `work` runs on the job's thread; it reports progress through the Progress it is given
// (done of total steps, as often as it likes: only a changed percentage reaches the GUI thread) and
// reads `cancel`, which Cancel sets. When it returns, the thread is joined on the GUI thread and
// only then `ended` runs there, so whatever `work` wrote may be read in `ended`. Destroying the job
// (its owner going, the window closing) sets `cancel` and joins the thread; `ended` then never runs.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using Work = std::function<void(const std::atomic<bool> &cancel, const Progress &progress)>;

    // Shows the progress dialog, titled `title` with the text `label`, and starts the thread.
    BackgroundJob(QWidget *window, const QString &title, const QString &label, Work work, std::function<void()> ended);
    ~BackgroundJob() override;

    QProgressDialog *progressDialog() const { return progress; }

private:
    QPointer<QProgressDialog> progress; // a child of the window, which may delete it first
    ThreadJob job; // its cancel flag is the one Cancel sets
};
