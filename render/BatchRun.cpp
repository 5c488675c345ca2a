/*
 * Runs a batch of inputs. It picks the inputs of this shard, starts workers that each take the
 * next index from an atomic counter, render it, and queue the result under a mutex. The calling
 * thread waits on a condition variable and reports each result as it arrives: warnings and
 * failures, a JSON line in the status file, and a progress line on a terminal. SIGINT or SIGTERM
 * stops workers from taking new inputs, and the exit code becomes 128 plus the signal; otherwise
 * it is 1 on any failure or unreadable folder, else 0.
 */
#include "render/BatchRun.h"

#include "base/ThreadJob.h"
#include "render/BatchInputs.h"
#include "render/ConsoleLines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace {

// The signal that asked the run to stop, 0 while none has; a handler can only leave a mark. A
// lock-free atomic is safe in a handler and read by the workers without a race.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void markStop(int signal)
{
    // A plain store, the only thing the handler does.
    stopSignal = signal;
}

// Installs the stop handlers for the life of the batch and puts the earlier ones back after.
class StopOnSignals {
public:
    StopOnSignals()
    {
        // This clears a signal left from an earlier batch, so it does not stop this one.
        stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = markStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
    ~StopOnSignals()
    {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
    }
    StopOnSignals(const StopOnSignals &) = delete;
    StopOnSignals &operator=(const StopOnSignals &) = delete;

private:
    struct sigaction previousInt = {};
    struct sigaction previousTerm = {};
};

QString minutesAndSeconds(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // 125000 ms gives "2:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

const char *outcomeName(InputOutcome::Kind kind)
{
    switch (kind) {
    case InputOutcome::Rendered:
        return "rendered";
    case InputOutcome::Kept:
        return "kept";
    case InputOutcome::Failed:
        break;
    }
    return "failed";
}

struct Finished {
    int input;
    InputOutcome outcome;
    double seconds;
};

// What the batch has told so far; used on the thread that runs the batch only.
class BatchReport {
public:
    BatchReport(int inputs, QFile *status) : total(inputs), statusFile(status), onTerminal(isatty(STDERR_FILENO) == 1)
    {
        clock.start();
    }

    void add(const RenderOptions &options, const Finished &done)
    {
        // counts has three entries indexed by Kind, so its values must lie from 0 to 2.
        ++counts[done.outcome.kind];
        // The progress line is erased first, so report lines do not get mixed into it.
        clearProgress();
        for (const QString &warning : done.outcome.warnings)
            reportLine(warning);
        for (const Failure &failure : done.outcome.failures)
            reportFailure(failure);
        if (statusFile) {
            QJsonObject record{{QStringLiteral("input"), options.inputs[done.input]},
                               {QStringLiteral("output"), options.images[done.input]},
                               {QStringLiteral("outcome"), QLatin1String(outcomeName(done.outcome.kind))},
                               {QStringLiteral("seconds"), done.seconds}};
            if (!done.outcome.failures.empty())
                record.insert(QStringLiteral("reason"), done.outcome.failures.front().reason);
            if (!done.outcome.warnings.isEmpty())
                record.insert(QStringLiteral("warning"), done.outcome.warnings.constFirst());
            statusFile->write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
            // Flushing each record keeps the file current even if the run is stopped.
            statusFile->flush();
        }
        drawProgress();
    }

    int failed() const { return counts[InputOutcome::Failed]; }

    QString summary() const
    {
        return QStringLiteral("%1 inputs: %2 rendered, %3 kept, %4 failed, in %5.")
            .arg(total)
            .arg(counts[InputOutcome::Rendered])
            .arg(counts[InputOutcome::Kept])
            .arg(counts[InputOutcome::Failed])
            .arg(minutesAndSeconds(clock.elapsed()));
    }

    void clearProgress()
    {
        if (onTerminal && !drawn.isEmpty())
            printText(stderr, QLatin1Char('\r') + QString(drawn.size(), QLatin1Char(' ')) + QLatin1Char('\r'));
        drawn.clear();
    }

private:
    void drawProgress()
    {
        if (!onTerminal)
            return;
        const int done = counts[0] + counts[1] + counts[2];
        const qint64 elapsed = clock.elapsed();
        drawn = QStringLiteral("%1/%2 done, %3 failed, %4 elapsed, %5 left")
                    .arg(done)
                    .arg(total)
                    .arg(failed())
                    .arg(minutesAndSeconds(elapsed), minutesAndSeconds(done ? elapsed * (total - done) / done : 0));
        printText(stderr, QLatin1Char('\r') + drawn);
    }

    const int total;
    QFile *const statusFile;
    const bool onTerminal;
    QElapsedTimer clock;
    int counts[3] = {0, 0, 0};
    QString drawn;
};

} // namespace

int runBatch(const RenderOptions &options, const std::vector<QString> &clashes, const RenderInput &render)
{
    QFile status(options.statusPath);
    // A status file that cannot be opened ends the run before anything is rendered.
    if (!options.statusPath.isEmpty() && !status.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reportLine(QStringLiteral("The file %1 could not be saved.").arg(options.statusPath));
        return 1;
    }
    for (const QString &problem : options.walkProblems)
        reportLine(problem);

    std::vector<int> chosen;
    for (int i = 0; i < options.inputs.size(); ++i)
        if (inShard(inputKey(options, i), options.shardIndex, options.shardCount))
            chosen.push_back(i);
    const int count = static_cast<int>(chosen.size());
    BatchReport report(count, options.statusPath.isEmpty() ? nullptr : &status);
    // The handlers are in place from here until runBatch returns.
    const StopOnSignals stopOnSignals;

    std::mutex lock;
    std::condition_variable ended;
    std::deque<Finished> finished; // guarded by lock
    int workersDone = 0;           // guarded by lock
    std::atomic<int> next{0};
    const auto work = [&](int, const std::atomic<bool> &) {
        // next++ hands each position to exactly one worker. The stop mark is checked only before
        // taking a new input, so an input already started runs to the end.
        for (int n = next++; n < count && stopSignal == 0; n = next++) {
            const int i = chosen[static_cast<size_t>(n)];
            QElapsedTimer clock;
            clock.start();
            const QString &clash = clashes[static_cast<size_t>(i)];
            // A clashing input is not rendered; it fails with its clash reason.
            InputOutcome outcome = clash.isEmpty() ? render(i) : InputOutcome{InputOutcome::Failed, {Failure{clash}}, {}};
            // The lock is held only for the push, not while rendering.
            const std::lock_guard<std::mutex> guard(lock);
            finished.push_back({i, std::move(outcome), clock.nsecsElapsed() / 1e9});
            ended.notify_one();
        }
        const std::lock_guard<std::mutex> guard(lock);
        ++workersDone;
        // Each worker counts itself out, so the reporter knows when no more results can come.
        ended.notify_one();
    };

    // Fewer workers than asked for (the system refusing threads) share out the same inputs.
    std::vector<ThreadJob> workers = startThreadJobs(std::max(1, std::min(options.jobs, count)), work);
    if (workers.empty())
        work(0, std::atomic<bool>{false}); // none at all: the inputs are rendered here, reported after
    const int threads = std::max(1, static_cast<int>(workers.size()));
    // Reports are told here, one at a time, as the inputs end.
    for (;;) {
        std::unique_lock<std::mutex> guard(lock);
        // finished is checked before workersDone, so results still queued after the last worker
        // ends are still reported.
        ended.wait(guard, [&] { return !finished.empty() || workersDone == threads; });
        if (finished.empty())
            break;
        const Finished done = std::move(finished.front());
        finished.pop_front();
        // Unlocking before reporting keeps workers from waiting on console or file writes.
        guard.unlock();
        report.add(options, done);
    }
    // Every worker has counted itself out by now, so the joins only wait for the threads to
    // return.
    for (ThreadJob &worker : workers)
        worker.join();
    report.clearProgress();

    if (options.batch)
        printText(stderr, report.summary() + QLatin1Char('\n'));
    // 128 plus the signal number follows the shell's convention for a process ended by a signal.
    if (stopSignal != 0)
        return 128 + stopSignal;
    return report.failed() > 0 || !options.walkProblems.isEmpty() ? 1 : 0;
}
