#include "render/OutputCheck.h"

#include "base/SafeFile.h"

#include <QFile>
#include <QList>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

FileIdentity identityWithin(const QByteArray &path, int hopsLeft);

// A link to nothing yet names where a file would be created through it.
std::optional<FileIdentity> danglingLinkTarget(const QByteArray &path, int hopsLeft)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target) || hopsLeft == 0)
        return std::nullopt;
    QByteArray resolved(target, static_cast<int>(length));
    const int slash = path.lastIndexOf('/');
    if (!resolved.startsWith('/') && slash >= 0)
        resolved = path.left(slash + 1) + resolved;
    return identityWithin(resolved, hopsLeft - 1);
}

FileIdentity identityWithin(const QByteArray &path, int hopsLeft)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 && ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        if (const std::optional<FileIdentity> target = danglingLinkTarget(path, hopsLeft))
            return *target;

    QByteArray existing = path;
    QList<QByteArray> missing; // the names after `existing`, in order
    while (::stat(existing.constData(), &info) != 0) {
        if (existing == "." || existing == "/")
            return {};
        const int slash = existing.lastIndexOf('/');
        missing.prepend(existing.mid(slash + 1));
        existing = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : existing.left(slash);
    }

    // The missing folders will be plain folders, so a ".." among them goes back one name; one
    // that climbs above them is the kernel's to take, from the existing folder.
    QList<QByteArray> names;
    bool climbed = false;
    for (const QByteArray &name : missing) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name != "..") {
            names << name;
            continue;
        }
        climbed = true;
        if (names.isEmpty())
            existing += "/..";
        else
            names.removeLast();
    }
    const QByteArray below = names.join('/');
    if (climbed)
        return identityWithin(below.isEmpty() ? existing : existing + '/' + below, hopsLeft);
    return {info.st_dev, info.st_ino, below};
}

} // namespace

FileIdentity fileIdentity(const QString &path)
{
    // As many links as the kernel itself follows before it gives up.
    return identityWithin(QFile::encodeName(path), 40);
}

std::optional<QString> findOverwrite(const RenderOptions &options)
{
    struct Named {
        QString what; // "input", "image", ...
        QString path;
        FileIdentity identity;
    };
    std::vector<Named> outputs;
    const auto addOutput = [&outputs](const QString &what, const QString &path) {
        if (!path.isEmpty())
            outputs.push_back({what, path, fileIdentity(path)});
    };
    for (const QString &image : options.images)
        addOutput(QStringLiteral("image"), image);
    addOutput(QStringLiteral("shape list"), options.shapesPath);
    addOutput(QStringLiteral("analysis"), options.analysisPath);
    addOutput(QStringLiteral("recipe"), options.recipePath);
    addOutput(QStringLiteral("video"), options.videoPath);

    // Inputs may name one file twice (it is rendered twice); an output may name nothing taken.
    std::vector<Named> taken;
    for (const QString &input : options.inputs)
        taken.push_back({QStringLiteral("input"), input, fileIdentity(input)});
    if (!options.fromRecipePath.isEmpty())
        taken.push_back({QStringLiteral("recipe"), options.fromRecipePath, fileIdentity(options.fromRecipePath)});
    for (const Named &output : outputs) {
        if (!replaceableBySave(output.path))
            return QStringLiteral("The %1 %2 is not a regular file; only regular files are replaced.")
                .arg(output.what, output.path);
        for (const Named &earlier : taken)
            if (earlier.identity == output.identity)
                return QStringLiteral("The %1 %2 would overwrite the %3 %4.")
                    .arg(output.what, output.path, earlier.what, earlier.path);
        taken.push_back(output);
    }
    return std::nullopt;
}
