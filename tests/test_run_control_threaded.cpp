// The worker lifecycle without widgets, driven with workers that follow a script: a run that throws,
// repaint requests merging, and the failure box the window makes of a worker's failure.

#include "window/Sonoquill.h"
#include "runs/RunControl.h"
#include "support/WindowRuns.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// A worker whose run is whatever the test says.
class ScriptedWorker : public SoundWorker {
public:
    using Script = std::function<void(ScriptedWorker &)>;
    ScriptedWorker(std::shared_ptr<std::atomic<bool>> stopFlag, Hooks hooks, Script script)
        : SoundWorker(std::move(stopFlag), std::move(hooks)), script(std::move(script))
    {
    }
    ~ScriptedWorker() override { join(); } // the script must outlive the thread that runs it

    using SoundWorker::requestRepaint;

protected:
    void run() override { script(*this); }

private:
    const Script script;
};

RunControl::MakeWorker scripted(ScriptedWorker::Script script)
{
    return [script](std::shared_ptr<std::atomic<bool>> stopFlag, SoundWorker::Hooks hooks) {
        return std::make_shared<ScriptedWorker>(std::move(stopFlag), std::move(hooks), script);
    };
}

void throwOutOfRoom(ScriptedWorker &)
{
    throw std::runtime_error("out of room");
}

bool idle(const RunControl &runs)
{
    return !runs.current() && runs.retiredCount() == 0;
}

} // namespace

class RunControlTest : public QObject {
    Q_OBJECT
private slots:
    void aThrowingRunEndsInOrder();
    void aThrowingRunReachesTheWindowAsAFailureBox();
    void repaintRequestsMerge();
};

// The exception ends the run like any failure: one message, then its end; the next run starts.
void RunControlTest::aThrowingRunEndsInOrder()
{
    RunControl runs;
    QSignalSpy failures(&runs, &RunControl::failed);
    QSignalSpy ends(&runs, &RunControl::workerFinished);
    QVERIFY(runs.start(QStringLiteral("Render Stopped"), scripted(throwOutOfRoom)));
    QVERIFY(ends.wait(10000));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("Render Stopped"));
    QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("The run stopped: out of room."));
    QVERIFY(idle(runs));
    QVERIFY(!runs.running());

    bool ran = false;
    QVERIFY(runs.start(QStringLiteral("Render Stopped"), scripted([&ran](ScriptedWorker &) { ran = true; })));
    QVERIFY(ends.wait(10000));
    QVERIFY(ran);
    QCOMPARE(failures.count(), 1);
    QVERIFY(idle(runs));
}

// In the window the failure becomes its usual box, and the window carries on with a new run.
void RunControlTest::aThrowingRunReachesTheWindowAsAFailureBox()
{
    Sonoquill window;
    QVERIFY(window.session().runs().start(QStringLiteral("Recording Stopped"), scripted(throwOutOfRoom)));
    QVERIFY(WindowRuns::waitUntilIdle(window));
    QString box;
    QVERIFY(QTest::qWaitFor([&] { return !(box = WindowRuns::closeMessageBox()).isEmpty(); }, 10000));
    QCOMPARE(box, QStringLiteral("Recording Stopped|The run stopped: out of room."));

    QVERIFY(window.session().runs().start(QStringLiteral("Render Stopped"), scripted([](ScriptedWorker &) {})));
    QVERIFY(WindowRuns::waitUntilIdle(window));
    QCoreApplication::processEvents();
    QCOMPARE(WindowRuns::closeMessageBox(), QString());
}

// A thousand requests made while the GUI thread is busy give one repaint; once it has been
// delivered, the next burst gives one more.
void RunControlTest::repaintRequestsMerge()
{
    RunControl runs;
    QSignalSpy repaints(&runs, &RunControl::repaintRequested);
    QSignalSpy ends(&runs, &RunControl::workerFinished);
    std::atomic<int> burstsDone{0};
    std::atomic<bool> secondBurst{false};
    const auto burst = [&](ScriptedWorker &worker) {
        for (int i = 0; i < 1000; ++i)
            worker.requestRepaint();
        ++burstsDone;
    };
    QVERIFY(runs.start(QStringLiteral("Render Stopped"), scripted([&](ScriptedWorker &worker) {
        burst(worker);
        while (!secondBurst)
            std::this_thread::yield();
        burst(worker);
    })));

    // No events are handled until the burst is over.
    while (burstsDone < 1)
        std::this_thread::yield();
    QVERIFY(QTest::qWaitFor([&] { return repaints.count() > 0; }, 10000));
    QCOMPARE(repaints.count(), 1);

    secondBurst = true;
    while (burstsDone < 2)
        std::this_thread::yield();
    QVERIFY(ends.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(repaints.count(), 2);
}

QTEST_MAIN(RunControlTest)
#include "test_run_control_threaded.moc"
