#include "app/IconCheck.h"

#include "app/Sonoquill.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>

namespace {

// An icon counts as loaded when it yields a picture at the toolbar's size: a missing or unreadable
// file leaves the icon null.
bool loaded(const QIcon &icon)
{
    return !icon.isNull() && !icon.pixmap(48, 48).isNull();
}

} // namespace

IconCheck checkIcons(const Sonoquill &window)
{
    IconCheck check;
    check.allLoaded = true;
    check.report = QStringLiteral("icons\t%1\n").arg(window.resource_path(QStringLiteral("icons")));
    const auto line = [&check](bool ok, const QString &item) {
        check.allLoaded = check.allLoaded && ok;
        check.report += (ok ? QStringLiteral("ok\t") : QStringLiteral("missing\t")) + item + QLatin1Char('\n');
    };
    line(loaded(window.windowIcon()), QStringLiteral("window icon"));
    for (const QToolBar *toolbar : window.findChildren<QToolBar *>())
        for (const QAction *action : toolbar->actions())
            if (!action->isSeparator())
                line(loaded(action->icon()), action->text());
    return check;
}
