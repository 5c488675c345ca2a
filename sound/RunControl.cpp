/*
 * Starts and stops sound workers from this object's thread and turns their worker-thread hooks
 * into queued signals. Each run gets its own stop flag, which also identifies its worker. stop
 * sets the flag and moves the worker to the retired list, where it stays until its finished hook
 * comes back through workerEnded. start hands the newest retired worker to the new one as its
 * predecessor.
 */
#include "sound/RunControl.h"

#include <algorithm>

RunControl::RunControl(QObject *parent) : QObject(parent) {}

RunControl::~RunControl()
{
    // Every worker is asked to shut down before any is joined, so their endings overlap rather
    // than run one after another.
    std::vector<std::shared_ptr<SoundWorker>> workers = std::move(retiredWorkers);
    if (music_thread)
        workers.push_back(std::move(music_thread));
    for (const auto &worker : workers)
        worker->shutdown();
    for (const auto &worker : workers)
        worker->join();
}

bool RunControl::start(const QString &failureTitle, const MakeWorker &make)
{
    if (running())
        return false;
    // A fresh flag per run means that stopping the old run later cannot stop the new one.
    playsoundstop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<SoundWorker> predecessor;
    if (!retiredWorkers.empty())
        predecessor = retiredWorkers.back();
    music_thread = make(playsoundstop, hooksFor(failureTitle));
    music_thread->start(std::move(predecessor));
    return true;
}

void RunControl::stop()
{
    *playsoundstop = true;
    if (music_thread)
        retiredWorkers.push_back(std::move(music_thread));
}

SoundWorker::Hooks RunControl::hooksFor(const QString &failureTitle)
{
    const std::shared_ptr<std::atomic<bool>> stopFlag = playsoundstop;
    SoundWorker::Hooks hooks;
    hooks.requestRepaint = [this] {
        // While one repaint is queued, further requests queue nothing. The flag is cleared before
        // emitting, so a request made during the repaint queues another.
        if (!repaintPending.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                repaintPending = false;
                emit repaintRequested();
            }, Qt::QueuedConnection);
    };
    hooks.failed = [this, failureTitle](const QString &message) {
        QMetaObject::invokeMethod(this, [this, failureTitle, message] { emit failed(failureTitle, message); },
                                  Qt::QueuedConnection);
    };
    // The hook keeps its own copy of the flag, which identifies this worker even after
    // playsoundstop is replaced.
    hooks.finished = [this, stopFlag] {
        QMetaObject::invokeMethod(this, [this, stopFlag] { workerEnded(stopFlag); }, Qt::QueuedConnection);
    };
    return hooks;
}

// An old worker's end leaves a newer worker's handle alone.
void RunControl::workerEnded(const std::shared_ptr<std::atomic<bool>> &stopFlag)
{
    if (music_thread && music_thread->stopFlag() == stopFlag)
        music_thread.reset();
    // Drops the retired handle whose flag matches, releasing this object's reference to the ended
    // worker.
    retiredWorkers.erase(std::remove_if(retiredWorkers.begin(), retiredWorkers.end(),
                                        [&](const auto &worker) { return worker->stopFlag() == stopFlag; }),
                         retiredWorkers.end());
    emit workerFinished();
}
