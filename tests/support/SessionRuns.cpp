/*
 * Polls a session's run state with QTest::qWaitFor, which processes events between checks so that
 * queued reports from workers can arrive while the test waits.
 */
#include "support/SessionRuns.h"

#include <QtTest>

namespace SessionRuns {

bool waitUntilIdle(Session &session, int timeoutMs)
{
    // Idle means no current run and no retired run still being counted.
    return QTest::qWaitFor([&] { return !session.runs().current() && session.runs().retiredCount() == 0; },
                           timeoutMs);
}

int recordCount(const Session &session)
{
    return session.picture().view().length();
}

bool waitForRecords(const Session &session, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return recordCount(session) >= count; }, timeoutMs);
}

} // namespace SessionRuns
