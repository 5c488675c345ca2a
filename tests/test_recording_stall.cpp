// A recording that falls behind its input carries on with the blocks that still arrive (an input
// overflow, if the device reports one, is counted, not fatal), and a stop ends it in order. The
// sound server here buffers seconds of input, so whether this stall runs the input over depends on
// the device.

#include "window/Sonoquill.h"
#include "devices/RecordingRun.h"
#include "sound/SoundDevices.h"
#include "support/WindowRuns.h"

#include <QComboBox>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace WindowRuns;

class RecordingStallTest : public QObject {
    Q_OBJECT
private slots:
    void carriesOnAfterFallingBehind();
};

void RecordingStallTest::carriesOnAfterFallingBehind()
{
    if (!sonoquill_test::sound::usePulse())
        QSKIP("needs the PulseAudio daemon of tests/sound/with-sound.sh");
    Sonoquill window;
    window.chunkSize->setCurrentIndex(0); // 1024 frames, 23 ms a block
    window.RecordSoundData();
    const auto run = std::dynamic_pointer_cast<RecordingRun>(window.session().runs().current());
    QVERIFY(run);
    QVERIFY(waitForRecords(window, 3));

    {
        // A stalled worker: its next append waits, and the input runs over meanwhile.
        const auto guard = window.session().picture().lock();
        std::this_thread::sleep_for(std::chrono::seconds(4));
    }
    const int afterStall = recordCount(window);
    QVERIFY(waitForRecords(window, afterStall + 10));
    QVERIFY(run->isRunning());

    window.StopRecordData();
    QVERIFY(waitUntilIdle(window));
    qInfo("input overflows reported: %d", run->overflows());
    QVERIFY(window.session().recording());
    QVERIFY(window.session().frequencies());
    QCOMPARE(window.session().recording()->size(), static_cast<qint64>(window.session().frequencies()->size()) * 4 * 1024);
}

QTEST_MAIN(RecordingStallTest)
#include "test_recording_stall.moc"
