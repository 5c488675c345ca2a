/*
 * Classifies paths by their extension and reads one folder's entries into WAV paths and an MP3
 * flag. planDrop uses both to turn dropped paths into a single file, a new list, or an abort when
 * a dropped folder is unreadable.
 */
#include "window/FolderListing.h"

#include <QDir>
#include <QFileInfo>

namespace FolderListing {

namespace {

bool endsWithExactly(const QString &path, QLatin1String suffix)
{
    return path.size() >= suffix.size() && path.endsWith(suffix, Qt::CaseSensitive);
}

} // namespace

bool isWavPath(const QString &path)
{
    return endsWithExactly(path, QLatin1String(".wav"));
}

bool isMp3Path(const QString &path)
{
    return endsWithExactly(path, QLatin1String(".mp3"));
}

Listing listFolder(const QString &folder)
{
    Listing listing;
    const QFileInfo info(folder);
    // An unreadable folder lists as empty; tell it apart from a folder that holds nothing.
    if (!info.isDir() || !info.isReadable()) {
        listing.readable = false;
        return listing;
    }
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Joins with exactly one slash whether or not the folder already ends in one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString &name : names) {
        const QString path = prefix + name;
        // isFile() follows links, so a link to a regular file counts and a broken one does not.
        if (!QFileInfo(path).isFile())
            continue;
        if (isWavPath(path))
            listing.wavFiles.append(path);
        else if (isMp3Path(path))
            listing.mp3Seen = true;
    }
    return listing;
}

DropPlan planDrop(const QStringList &paths)
{
    DropPlan plan;
    // Only a lone WAV path becomes the single file; a WAV among other items joins `files` instead.
    if (paths.size() == 1 && isWavPath(paths.constFirst())) {
        plan.singleFile = paths.constFirst();
        return plan;
    }
    for (const QString &path : paths) {
        if (isWavPath(path)) {
            plan.files.append(path);
        } else if (isMp3Path(path)) {
            plan.mp3Seen = true;
        } else if (!path.isEmpty() && QFileInfo(path).isDir()) {
            const Listing listing = listFolder(path);
            if (!listing.readable) {
                // The reset drops whatever was already gathered, so an aborted plan carries no
                // files and no MP3 flag.
                plan = DropPlan();
                plan.aborted = true;
                return plan;
            }
            plan.files.append(listing.wavFiles);
            plan.mp3Seen = plan.mp3Seen || listing.mp3Seen;
        }
    }
    return plan;
}

} // namespace FolderListing
