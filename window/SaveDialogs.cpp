/*
 * Works out where an export's save dialog opens and which name it suggests, puts that into a
 * QFileDialog, and reports the written path without blocking. saveDialogStart prefers the last
 * folder saved into and falls back to the loaded file's folder. folderOf turns a dialog's answer
 * into the lastFolder of the next call.
 */
#include "window/SaveDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

SaveDialogStart saveDialogStart(const QString &loadedPath, const QString &lastFolder, const QString &suffix)
{
    SaveDialogStart start;
    // The folder's existence is checked on every call, so a folder deleted since the last save
    // falls through to the loaded file's folder.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        start.folder = lastFolder;
    else if (!loadedPath.isEmpty())
        start.folder = QFileInfo(loadedPath).absolutePath();
    // completeBaseName drops only the last suffix: "a.b.wav" gives "a.b".
    const QString base = loadedPath.isEmpty() ? QString() : QFileInfo(loadedPath).completeBaseName();
    if (!base.isEmpty())
        start.name = suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
    return start;
}

void applySaveDialogStart(QFileDialog &dialog, const SaveDialogStart &start)
{
    if (!start.folder.isEmpty())
        dialog.setDirectory(start.folder);
    if (!start.name.isEmpty())
        dialog.selectFile(start.name);
}

QString folderOf(const QString &savedPath)
{
    return QFileInfo(savedPath).absolutePath();
}

void showSavedNotice(QWidget *window, const QString &title, const QString &savedPath)
{
    auto *box = new QMessageBox(QMessageBox::Information, title,
                                QStringLiteral("Saved as %1").arg(QDir::toNativeSeparators(savedPath)),
                                QMessageBox::Ok, window);
    // show() returns at once, and the box frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
