#pragma once

#include "runs/Session.h"

// Helpers for driving runs through a session, with or without a window around it.
namespace SessionRuns {

// Waits until the session has taken note of the end of every worker it started (or the timeout).
bool waitUntilIdle(Session &session, int timeoutMs = 30000);

// Number of records in the session's picture.
int recordCount(const Session &session);

// Waits until the picture holds at least `count` records (or the timeout).
bool waitForRecords(const Session &session, int count, int timeoutMs = 30000);

} // namespace SessionRuns
