#pragma once

// Runs a window command that starts a background job (Export Video, Convert to WAV) to the job's
// end.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QWidget>

#include <functional>
#include <optional>

// Calls `start`; the job of type Job it made (a child of `window`), if any, is waited for (two
// minutes at most), its Cancel clicked at once when asked, and the first argument of its
// `finished` signal returned. Nothing when no job started or it did not end in time.
template <class Job, class Value, class Signal>
std::optional<Value> runJob(QWidget &window, const std::function<void()> &start, Signal finished, bool cancelAtOnce)
{
    start();
    auto *job = window.findChild<Job *>();
    if (!job)
        return std::nullopt;
    QSignalSpy ended(job, finished);
    if (cancelAtOnce) {
        const auto buttons = job->progressDialog()->template findChildren<QAbstractButton *>();
        if (buttons.size() == 1)
            buttons.front()->click();
    }
    if (!ended.wait(120000))
        return std::nullopt;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended.front().front().template value<Value>();
}
