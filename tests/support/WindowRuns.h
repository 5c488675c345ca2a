#pragma once

#include "window/Sonoquill.h"

#include <QString>

// Helpers for driving runs through the real main window.
namespace WindowRuns {

// Waits until the window has taken note of the end of every worker it started (or the timeout).
bool waitUntilIdle(Sonoquill &window, int timeoutMs = 30000);

// Number of records in the window's picture.
int recordCount(const Sonoquill &window);

// Waits until the picture holds at least `count` records (or the timeout).
bool waitForRecords(const Sonoquill &window, int count, int timeoutMs = 30000);

// Closes whatever modal or window-modal message box is open and returns its "title|text", or "" if none.
QString closeMessageBox();

} // namespace WindowRuns
