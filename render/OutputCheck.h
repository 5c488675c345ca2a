#pragma once

#include "render/RenderOptions.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Where a path lands for the kernel, whatever its text says: the device and inode of the file
// when it exists (links followed, ".." taken through the folder the kernel reaches); else those
// of the deepest folder on the way that exists, plus the names below it, which will be created
// as plain folders; a link to nothing counts as the file it would create. Two paths name one
// file when their identities are equal: bind mounts and links into other folders cannot hide
// that, as they can from a cleaned text.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray below; // names under that folder, '/'-separated; empty for an existing file

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && below == other.below;
    }
};
FileIdentity fileIdentity(const QString &path);

// Checks, before anything is rendered, that every output of the invocation (images, shape list,
// analysis, recipe, video) is something a save may replace (see replaceableBySave) and names no
// input (the sounds and the file --from-recipe read) and no other output; the one-line reason
// when one does.
std::optional<QString> findOverwrite(const RenderOptions &options);
