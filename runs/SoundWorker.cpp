#include "runs/SoundWorker.h"

#include <exception>

SoundWorker::SoundWorker(std::shared_ptr<std::atomic<bool>> stopFlag, Hooks workerHooks)
    : stop(std::move(stopFlag)), hooks(std::move(workerHooks))
{
}

void SoundWorker::start(std::shared_ptr<SoundWorker> predecessor)
{
    job.start([this, predecessor = std::move(predecessor)](const std::atomic<bool> &) mutable {
        body(std::move(predecessor));
    }, stop);
}

void SoundWorker::body(std::shared_ptr<SoundWorker> predecessor)
{
    if (predecessor) {
        predecessor->endFuture.wait();
        predecessor.reset();
    }
    try {
        run();
    } catch (const std::exception &error) {
        // Out of memory on a huge file, say: the run's owners have closed what it opened.
        fail(QStringLiteral("The run stopped: %1.").arg(QString::fromLocal8Bit(error.what())));
    }
    ended = true;
    if (hooks.finished)
        hooks.finished();
    endPromise.set_value();
}

void SoundWorker::shutdown()
{
    closing = true;
    *stop = true;
}

void SoundWorker::join()
{
    // The last owner may let go on the worker's own thread; the job then ends by itself.
    job.join();
}

void SoundWorker::requestRepaint() const
{
    if (hooks.requestRepaint)
        hooks.requestRepaint();
}

void SoundWorker::fail(const QString &message) const
{
    if (hooks.failed)
        hooks.failed(message);
}

void SoundWorker::warn(const QString &message) const
{
    if (hooks.warned)
        hooks.warned(message);
}
