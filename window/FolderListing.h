#pragma once

#include <QString>
#include <QStringList>

// Finding the sound files of a folder, and what a drop of files and folders loads. Pure file-system
// logic, no widgets.
namespace FolderListing {

// Judged by the name alone, case-sensitively on the last four characters: song.WAV is not a WAV path.
bool isWavPath(const QString &path);
bool isMp3Path(const QString &path);

struct Listing {
    bool readable = true; // false: the folder's entries could not be read, and nothing was found
    QStringList wavFiles; // full paths, in the order the file system lists them
    bool mp3Seen = false;
};

// One folder, no descent: hidden entries included, regular files and links to regular files only.
Listing listFolder(const QString &folder);

// What a drop loads, from the local paths of its items (an empty path stands for an item that is
// not a local file).
struct DropPlan {
    bool aborted = false; // a dropped folder could not be read: the drop changes nothing and says nothing
    QString singleFile;   // a drop of one WAV file: it becomes the loaded file, the file list stays
    QStringList files;    // otherwise the new file list (empty: the list stays)
    bool mp3Seen = false;

    bool loadsSomething() const { return !singleFile.isEmpty() || !files.isEmpty(); }
};

// Each item in turn: a WAV path is taken by its name (before the folder test, so a folder named
// x.wav counts as a file), an MP3 path is noted, a folder adds its WAV files. All the WAV files
// found make the new list, in drop order.
DropPlan planDrop(const QStringList &paths);

} // namespace FolderListing
