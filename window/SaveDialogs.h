#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The save dialogs of the exports: where they open, the name they suggest, and the notice of where
// the file went. GUI thread only.

// Where a save dialog opens and the name it suggests; either may be empty (the dialog's own
// default folder, no name typed).
struct SaveDialogStart {
    QString folder;
    QString name;
};

// The folder saved into last in this run while it still exists, else the loaded sound file's folder.
// The name is the loaded file's base name with "." + `suffix` (`song.wav` gives `song.png`), none
// with no file loaded. `loadedPath` and `lastFolder` may be empty.
SaveDialogStart saveDialogStart(const QString &loadedPath, const QString &lastFolder, const QString &suffix);

// Opens `dialog` in start.folder with start.name typed in.
void applySaveDialogStart(QFileDialog &dialog, const SaveDialogStart &start);

// The folder a save dialog's answer lies in, for the next dialog's start.
QString folderOf(const QString &savedPath);

// Says, without blocking the window, that `savedPath` has been written: a box titled `title` that
// closes on OK and deletes itself.
void showSavedNotice(QWidget *window, const QString &title, const QString &savedPath);
