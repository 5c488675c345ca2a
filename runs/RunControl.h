#pragma once

#include "runs/SoundWorker.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The lifecycle of the window's workers, without widgets. It lives on the GUI thread: at most one
// worker runs at a time, each start makes a fresh stop flag, a stopped worker is retired until it
// has ended and the next worker waits for it (see SoundWorker). Workers reach it only through
// queued calls, which come back as the signals below, on the GUI thread.
class RunControl : public QObject {
    Q_OBJECT
public:
    // Makes a run's worker with the stop flag and hooks it is to use.
    using MakeWorker =
        std::function<std::shared_ptr<SoundWorker>(std::shared_ptr<std::atomic<bool>> stopFlag, SoundWorker::Hooks)>;

    explicit RunControl(QObject *parent = nullptr);
    // Shuts every worker down (analysis abandoned, streams aborted) and waits for it, so no worker
    // outlives what it draws into.
    ~RunControl() override;

    // Starts the worker `make` returns unless one runs; its failures come as failed(failureTitle, ...).
    bool start(const QString &failureTitle, const MakeWorker &make);
    // Sets the current stop flag and retires the worker, which may still be finishing a chunk.
    void stop();

    bool running() const { return currentWorker && currentWorker->isRunning(); }
    // The running (or last started) worker; empty when none runs.
    const std::shared_ptr<SoundWorker> &current() const { return currentWorker; }
    // Stopped workers that have not ended yet.
    int retiredCount() const { return static_cast<int>(retiredWorkers.size()); }

signals:
    // Any number of requests from a worker while one is pending give one signal.
    void repaintRequested();
    void failed(const QString &title, const QString &message);
    // A worker has ended and its handle is cleared if it was the current one.
    void workerFinished();

private:
    SoundWorker::Hooks hooksFor(const QString &failureTitle);
    void workerEnded(const std::shared_ptr<std::atomic<bool>> &stopFlag);

    std::shared_ptr<SoundWorker> currentWorker;
    // The stop flag of the worker started last.
    std::shared_ptr<std::atomic<bool>> currentStop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<SoundWorker>> retiredWorkers;
    std::atomic<bool> repaintPending{false};
};
