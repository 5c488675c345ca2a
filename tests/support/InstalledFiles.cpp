#include "support/InstalledFiles.h"

#include <QDir>
#include <QDirIterator>

std::vector<InstalledFile> expectedInstalledFiles(const QString &sourceDir, const QString &appId)
{
    std::vector<InstalledFile> files{
        {QStringLiteral("bin/sonoquill"), InstalledFile::Program},
        {QStringLiteral("bin/sonoquill-render"), InstalledFile::Program},
        {QStringLiteral("share/applications/%1.desktop").arg(appId), InstalledFile::Text},
        {QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId), InstalledFile::Text},
        {QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(appId), InstalledFile::Svg},
        {QStringLiteral("share/man/man1/sonoquill.1.gz"), InstalledFile::ManPage},
        {QStringLiteral("share/man/man1/sonoquill-render.1.gz"), InstalledFile::ManPage},
        {QStringLiteral("share/doc/sonoquill/copyright"), InstalledFile::Text},
    };
    // Both %1 take the side, so side 48 with appId "x" gives share/icons/hicolor/48x48/apps/x.png.
    for (int side : applicationIconSizes())
        files.push_back({QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(appId),
                         InstalledFile::Png, side});
    const QDir source(sourceDir);
    QDirIterator icons(source.filePath(QStringLiteral("icons")), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (icons.hasNext()) {
        const QString relative = source.relativeFilePath(icons.next());
        // The toolbar's folder is named after the size of its icons.
        const int side = relative.startsWith(QLatin1String("icons/48x48/")) ? 48 : 0;
        files.push_back({QStringLiteral("share/sonoquill/") + relative, InstalledFile::Png, side});
    }
    return files;
}

const std::vector<int> &applicationIconSizes()
{
    // A function-local static is built once on first call, so the returned reference stays valid
    // for the whole run.
    static const std::vector<int> sizes{16, 32, 48, 64, 128, 256};
    return sizes;
}
