#pragma once

#include "base/ThreadJob.h"

#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

// One worker thread: a file run or a recording. Each worker has a stop flag of its own, so a later
// start can never revive a stopped worker, and it waits for the worker started before it to end
// before it touches the sound devices or the brush: workers never overlap.
//
// Threads: the GUI thread (or the headless run's owner) creates, starts, stops and joins a worker;
// `run` and the hooks run on the worker's thread. Destroying a worker sets its stop flag and waits
// for its thread, unless it is let go on that very thread, which then ends by itself.
class SoundWorker {
public:
    struct Hooks {
        // Called on the worker; must only post work to the GUI thread.
        std::function<void()> requestRepaint;
        std::function<void(const QString &message)> failed;
        std::function<void(const QString &message)> warned; // a note on a run that goes on
        std::function<void()> finished; // the very last call of the worker
    };

    SoundWorker(std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks);
    virtual ~SoundWorker() = default; // stops and waits for the thread (through `job`)
    SoundWorker(const SoundWorker &) = delete;
    SoundWorker &operator=(const SoundWorker &) = delete;

    // Starts the thread; `predecessor` (may be empty) is waited for before anything else.
    void start(std::shared_ptr<SoundWorker> predecessor);
    // The program is closing: stop at once, abandon analysis, abort streams rather than play out.
    void shutdown();
    bool isRunning() const { return !ended; }
    const std::shared_ptr<std::atomic<bool>> &stopFlag() const { return stop; }
    void join();

protected:
    virtual void run() = 0;
    bool stopRequested() const { return *stop; }
    void requestRepaint() const;
    void fail(const QString &message) const;
    void warn(const QString &message) const;

    // Set by the stop commands and by a shutdown.
    const std::shared_ptr<std::atomic<bool>> stop;
    // Set when the program closes.
    std::atomic<bool> closing{false};

private:
    void body(std::shared_ptr<SoundWorker> predecessor);

    Hooks hooks;
    std::atomic<bool> ended{false};
    std::promise<void> endPromise;
    std::shared_future<void> endFuture{endPromise.get_future().share()};
    ThreadJob job; // last, so it is joined before the rest goes
};
