#include "app/IconCheck.h"
#include "app/Sonoquill.h"
#include "app/appcss.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Must be set before any toolkit object exists.
    qputenv("QT_MAC_WANTS_LAYER", "1");
    QApplication app(argc, argv);
    Sonoquill window; // shows itself at the end of its construction
    app.setStyleSheet(appcss().getCSS());
    // An installation's self-check: report whether the icons were found, instead of running.
    if (qEnvironmentVariableIsSet("SONOQUILL_CHECK_ICONS")) {
        const IconCheck check = checkIcons(window);
        std::fputs(check.report.toLocal8Bit().constData(), stdout);
        return check.allLoaded ? 0 : 1;
    }
    return app.exec();
}
