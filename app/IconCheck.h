#pragma once

#include <QString>

class Sonoquill;

// Whether a built window found its icons: the folder its icons come from, then one line for the
// window icon and one for each action of the toolbar, "ok" or "missing" followed by a tab and the
// item's text. Shows whether an installation is complete (SONOQUILL_CHECK_ICONS, see app/main.cpp).
struct IconCheck {
    QString report;
    bool allLoaded = false;
};

// GUI thread; reads the window's widgets, changes nothing.
IconCheck checkIcons(const Sonoquill &window);
