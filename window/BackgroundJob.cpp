/*
 * Runs `work` on a ThreadJob beside a progress dialog, a child of `window`, whose Cancel sets the
 * job's cancel flag. Progress and the finish reach this object's thread only as queued calls. The
 * destructor cancels and joins before deleting the dialog.
 */
#include "window/BackgroundJob.h"

BackgroundJob::BackgroundJob(QWidget *window, const QString &title, const QString &label, Work work,
                             std::function<void()> ended)
{
    progress = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 100, window);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [this] { job.cancel(); });

    job.start([this, work = std::move(work), ended = std::move(ended)](const std::atomic<bool> &cancel) {
        // Percentages only: at most a hundred updates reach the GUI thread.
        work(cancel, [this, lastPercent = 0](qint64 done, qint64 total) mutable {
            // Whole percent of done over total, and 0 when total is zero or less. E.g. 250 of 1000
            // gives 25, and repeats of 25 queue nothing.
            const int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            QMetaObject::invokeMethod(this, [this, percent] {
                // `progress` is a QPointer, so a dialog the window has already deleted is skipped.
                if (progress)
                    progress->setValue(percent);
            }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(this, [this, ended] {
            // Joining first lets `ended` read everything `work` wrote. The thread's last step is
            // queuing this call, so the join waits only for that.
            job.join();
            if (progress)
                progress->hide();
            ended();
        }, Qt::QueuedConnection);
    });
}

BackgroundJob::~BackgroundJob()
{
    job.cancel();
    job.join();
    delete progress;
}
