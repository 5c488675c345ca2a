/*
 * Forwards the window's waits and record counts to its session's helpers, and closes the first
 * visible message box found among the application's top-level widgets.
 */
#include "support/WindowRuns.h"

#include "support/SessionRuns.h"

#include <QApplication>
#include <QMessageBox>

namespace WindowRuns {

bool waitUntilIdle(Sonoquill &window, int timeoutMs)
{
    return SessionRuns::waitUntilIdle(window.session(), timeoutMs);
}

int recordCount(const Sonoquill &window)
{
    return SessionRuns::recordCount(window.session());
}

bool waitForRecords(const Sonoquill &window, int count, int timeoutMs)
{
    return SessionRuns::waitForRecords(window.session(), count, timeoutMs);
}

QString closeMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
            // Title and text joined by '|' so one string comparison checks both; only the first
            // visible box is closed.
            const QString seen = box->windowTitle() + QLatin1Char('|') + box->text();
            box->close();
            return seen;
        }
    }
    return QString();
}

} // namespace WindowRuns
