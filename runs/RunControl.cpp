/*
 * Keeps one current worker and a list of retired ones, each told apart by its own stop flag. start
 * chains a new worker behind the newest retired one, and stop moves the current worker onto the
 * retired list. hooksFor turns worker callbacks into queued calls on this object, and workerEnded
 * drops the ended worker's handle by matching its flag.
 */
#include "runs/RunControl.h"

#include <algorithm>

RunControl::RunControl(QObject *parent) : QObject(parent) {}

RunControl::~RunControl()
{
    // Every worker is told to stop before any is joined, so their shutdowns overlap instead of
    // each join waiting in turn.
    std::vector<std::shared_ptr<SoundWorker>> workers = std::move(retiredWorkers);
    if (currentWorker)
        workers.push_back(std::move(currentWorker));
    for (const auto &worker : workers)
        worker->shutdown();
    for (const auto &worker : workers)
        worker->join();
}

bool RunControl::start(const QString &failureTitle, const MakeWorker &make)
{
    if (running())
        return false;
    currentStop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<SoundWorker> predecessor;
    // Only the newest retired worker is passed; since each worker waits for its own predecessor
    // before running, waiting on it covers the older ones too.
    if (!retiredWorkers.empty())
        predecessor = retiredWorkers.back();
    currentWorker = make(currentStop, hooksFor(failureTitle));
    currentWorker->start(std::move(predecessor));
    return true;
}

void RunControl::stop()
{
    *currentStop = true;
    if (currentWorker)
        retiredWorkers.push_back(std::move(currentWorker));
}

SoundWorker::Hooks RunControl::hooksFor(const QString &failureTitle)
{
    const std::shared_ptr<std::atomic<bool>> stopFlag = currentStop;
    SoundWorker::Hooks hooks;
    hooks.requestRepaint = [this] {
        if (!repaintPending.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                // The flag is cleared before the signal is emitted, so a request made while the
                // signal is being handled posts a new call.
                repaintPending = false;
                emit repaintRequested();
            }, Qt::QueuedConnection);
    };
    hooks.failed = [this, failureTitle](const QString &message) {
        QMetaObject::invokeMethod(this, [this, failureTitle, message] { emit failed(failureTitle, message); },
                                  Qt::QueuedConnection);
    };
    // The flag is captured now because the next start replaces currentStop, and workerEnded needs
    // this worker's own flag to find it.
    hooks.finished = [this, stopFlag] {
        QMetaObject::invokeMethod(this, [this, stopFlag] { workerEnded(stopFlag); }, Qt::QueuedConnection);
    };
    return hooks;
}

// An old worker's end leaves a newer worker's handle alone.
void RunControl::workerEnded(const std::shared_ptr<std::atomic<bool>> &stopFlag)
{
    if (currentWorker && currentWorker->stopFlag() == stopFlag)
        currentWorker.reset();
    retiredWorkers.erase(std::remove_if(retiredWorkers.begin(), retiredWorkers.end(),
                                        [&](const auto &worker) { return worker->stopFlag() == stopFlag; }),
                         retiredWorkers.end());
    emit workerFinished();
}
