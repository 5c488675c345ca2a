#pragma once

#include "runs/SoundWorker.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

// Collects what a worker reports through its hooks, from whichever thread it calls them.
class RunRecorder {
public:
    SoundWorker::Hooks hooks();
    QStringList failures() const;
    int repaints() const { return repaintCount; }
    bool finished() const { return finishedFlag; }

private:
    mutable std::mutex mutex;
    QStringList failureMessages;
    std::atomic<int> repaintCount{0};
    std::atomic<bool> finishedFlag{false};
};
