// The job helper every thread of the program is started with: cancel on destruction, results after
// join, a cancel flag shared with a stop command, a job let go on its own thread, and the group
// start that hands each job its index.

#include "base/ThreadJob.h"

#include <QtTest>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Spins until `flag` is set; the work of a job that only its cancel flag ends.
void waitFor(const std::atomic<bool> &flag)
{
    while (!flag)
        std::this_thread::yield();
}

} // namespace

class ThreadJobTest : public QObject {
    Q_OBJECT
private slots:
    void destroyingCancelsAndWaits();
    void resultsAreReadAfterJoin();
    void sharedCancelFlag();
    void joinWithoutThread();
    void letGoOnItsOwnThread();
    void groupHandsOutEveryIndexOnce_data();
    void groupHandsOutEveryIndexOnce();
};

void ThreadJobTest::destroyingCancelsAndWaits()
{
    bool sawCancel = false; // written by the work, read after the job is gone
    {
        const ThreadJob job([&sawCancel](const std::atomic<bool> &cancel) {
            waitFor(cancel);
            sawCancel = true;
        });
    }
    QVERIFY(sawCancel);
}

void ThreadJobTest::resultsAreReadAfterJoin()
{
    long long sum = 0;
    ThreadJob job([&sum](const std::atomic<bool> &) {
        for (int i = 1; i <= 1000; ++i)
            sum += i;
    });
    job.join();
    QCOMPARE(sum, 500500LL);
    QVERIFY(!job.cancelRequested());
    job.join(); // a second join does nothing
    QCOMPARE(sum, 500500LL);
}

void ThreadJobTest::sharedCancelFlag()
{
    // A stop command holding the flag ends the work; the job's own cancel reaches the holder too.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    bool ended = false;
    ThreadJob job;
    job.start([&ended](const std::atomic<bool> &cancel) {
        waitFor(cancel);
        ended = true;
    }, stop);
    QVERIFY(!job.cancelRequested());
    *stop = true;
    job.join();
    QVERIFY(ended);
    QVERIFY(job.cancelRequested());

    const auto other = std::make_shared<std::atomic<bool>>(false);
    {
        ThreadJob second;
        second.start([](const std::atomic<bool> &cancel) { waitFor(cancel); }, other);
    }
    QVERIFY(*other);
}

void ThreadJobTest::joinWithoutThread()
{
    ThreadJob idle;
    idle.join();
    idle.cancel();
    QVERIFY(idle.cancelRequested());
}

void ThreadJobTest::letGoOnItsOwnThread()
{
    // The object holding the job is let go by the work itself: the job detaches rather than
    // joining its own thread, which would end the program.
    struct Holder {
        ThreadJob job;
    };
    auto holder = std::make_shared<Holder>();
    const std::weak_ptr<Holder> watchHolder = holder;
    auto owner = std::make_shared<std::shared_ptr<Holder>>(std::move(holder));
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    const std::weak_ptr<std::promise<void>> watchWork = released; // gone when the work's captures are
    std::promise<void> go;
    (*owner)->job.start([owner, released, started = go.get_future().share()](const std::atomic<bool> &) {
        started.wait();
        owner->reset();
        released->set_value();
    });
    owner.reset();
    released.reset();
    go.set_value();
    QVERIFY(done.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    QVERIFY(watchHolder.expired());
    QVERIFY(QTest::qWaitFor([&] { return watchWork.expired(); }, 10000));
}

void ThreadJobTest::groupHandsOutEveryIndexOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("asked for fewer than none") << -2;
    QTest::newRow("one") << 1;
    QTest::newRow("several") << 6;
}

void ThreadJobTest::groupHandsOutEveryIndexOnce()
{
    QFETCH(int, count);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(std::max(count, 0)));
    std::vector<ThreadJob> jobs =
        startThreadJobs(count, [&runs](int index, const std::atomic<bool> &) { ++runs[static_cast<size_t>(index)]; });
    QCOMPARE(static_cast<int>(jobs.size()), std::max(count, 0));
    for (ThreadJob &job : jobs)
        job.join();
    for (const std::atomic<int> &each : runs)
        QCOMPARE(each.load(), 1);
}

QTEST_GUILESS_MAIN(ThreadJobTest)
#include "test_thread_job.moc"
