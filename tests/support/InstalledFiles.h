#pragma once

// What an installation of Sonoquill holds, for the tests that install it (cmake --install into a
// temporary DESTDIR) and pack it (cpack): every file under the prefix, and how to check it.

#include <QString>
#include <QStringList>

#include <vector>

struct InstalledFile {
    enum Kind {
        Program,  // an executable
        Png,      // a PNG picture of `side` × `side` pixels, or any size when side is 0
        Svg,      // an SVG drawing with a square view box
        ManPage,  // a gzip-compressed man page
        Text,     // any other file: present and not empty
    };
    QString path; // relative to the prefix, e.g. "bin/sonoquill"
    Kind kind = Text;
    int side = 0;
};

// Every file an installation holds, in no particular order. The window's own icons are read off
// the source tree's icons/ folder; appId is the desktop entry's reverse-DNS id.
std::vector<InstalledFile> expectedInstalledFiles(const QString &sourceDir, const QString &appId);

// The application icon's sizes in the hicolor theme, in pixels.
const std::vector<int> &applicationIconSizes();
