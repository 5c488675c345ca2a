#include "support/WindowRuns.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

namespace WindowRuns {

bool waitUntilIdle(Sonoquill &window, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !window.session().runs().current() && window.session().runs().retiredCount() == 0; }, timeoutMs);
}

int recordCount(const Sonoquill &window)
{
    return window.session().picture().view().length();
}

bool waitForRecords(const Sonoquill &window, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return recordCount(window) >= count; }, timeoutMs);
}

QString closeMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
            const QString seen = box->windowTitle() + QLatin1Char('|') + box->text();
            box->close();
            return seen;
        }
    }
    return QString();
}

} // namespace WindowRuns
