/*
 * Turns folder inputs into the sound files found under them. A list, walkedFrom, runs parallel to
 * the inputs and records each one's folder. The input's path relative to that folder is its key,
 * which decides both its shard and its mirrored image path. Before rendering, inputs whose images
 * would land on one file are found and can be dropped. The recipe checks compare what an existing
 * picture or video carries with this render, which decides whether an output can be kept.
 */
#include "render/BatchInputs.h"

#include "output/VideoEncoder.h"
#include "render/OutputCheck.h"
#include "sound/SoundSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

void walkInto(const QString &folder, QSet<QString> &walked, FolderWalk &walk)
{
    const QFileInfo info(folder);
    // The canonical path resolves links, and the folder is marked before it is read. A folder
    // reached through several links, or through a link back up the tree, is therefore walked once.
    if (walked.contains(info.canonicalFilePath()))
        return;
    walked.insert(info.canonicalFilePath());
    const QDir dir(folder);
    // On Unix a folder's execute bit is needed to enter it. An unreadable folder adds one problem
    // line, and the walk goes on elsewhere.
    if (!info.isReadable() || !info.isExecutable() || !dir.isReadable()) {
        walk.problems << QStringLiteral("The folder %1 could not be read.").arg(folder);
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The path is built from the folder as given, not the canonical one, so names stay under
        // it even through links.
        const QString path = dir.filePath(entry.fileName());
        // isDir follows links, so a linked folder is walked too.
        if (entry.isDir())
            walkInto(path, walked, walk);
        else if (entry.isFile() && isSoundInput(path))
            walk.files << path;
    }
}

} // namespace

bool isSoundInput(const QString &path)
{
    // By content, as an input named on its own is read: a WAV file as the window reads it, any
    // other file when FFmpeg's libraries open it and decode its first sound.
    return static_cast<bool>(checkSoundFile(path));
}

FolderWalk walkFolder(const QString &folder)
{
    FolderWalk walk;
    QSet<QString> walked;
    walkInto(folder, walked, walk);
    return walk;
}

bool expandFolderInputs(RenderOptions &options)
{
    bool folders = false;
    QStringList inputs;
    QStringList walkedFrom;
    for (const QString &input : options.inputs) {
        // A file input is kept as given, with an empty walkedFrom entry, so index i matches in
        // both lists.
        if (!QFileInfo(input).isDir()) {
            inputs << input;
            walkedFrom << QString();
            continue;
        }
        folders = true;
        const FolderWalk walk = walkFolder(input);
        for (const QString &file : walk.files) {
            inputs << file;
            walkedFrom << input;
        }
        // Unreadable folders do not stop the expansion; their lines are reported when the batch
        // runs.
        options.walkProblems << walk.problems;
    }
    options.inputs = inputs;
    options.walkedFrom = walkedFrom;
    return folders;
}

QString inputKey(const RenderOptions &options, int i)
{
    // value(i) gives an empty string when there is no entry, which the next line treats as a plain
    // input.
    const QString &folder = options.walkedFrom.value(i);
    if (folder.isEmpty())
        return options.inputs[i];
    // A relative name is taken as already relative to the folder; both are made absolute first.
    return QDir(QFileInfo(folder).absoluteFilePath()).relativeFilePath(QFileInfo(options.inputs[i]).absoluteFilePath());
}

QString mirroredImage(const QString &outputFolder, const QString &relativeInput, const QString &suffix)
{
    const QFileInfo input(relativeInput);
    const QString name = input.completeBaseName() + suffix;
    // completeBaseName drops only the last suffix: "A/x.y.wav" becomes "A/x.y.png", and a bare
    // "x.wav" gives no "./" prefix.
    const QString relative = input.path() == QLatin1String(".") ? name : input.path() + QLatin1Char('/') + name;
    return outputFolder.isEmpty() ? relative : QDir(outputFolder).filePath(relative);
}

std::vector<QString> findImageClashes(const RenderOptions &options)
{
    QHash<QString, std::vector<int>> byTarget;
    std::vector<QString> targets;
    for (int i = 0; i < options.images.size(); ++i) {
        // Where the kernel would put the image, as the overwrite check compares outputs.
        const FileIdentity identity = fileIdentity(options.images[i]);
        targets.push_back(QStringLiteral("%1:%2/").arg(identity.device).arg(identity.inode) +
                          QString::fromLocal8Bit(identity.below));
        byTarget[targets.back()].push_back(i);
    }
    // A video has no image: nothing clashes.
    std::vector<QString> reasons(static_cast<size_t>(options.inputs.size()));
    for (int i = 0; i < options.images.size(); ++i) {
        const std::vector<int> &group = byTarget[targets[static_cast<size_t>(i)]];
        bool walked = false;
        for (int j : group)
            walked = walked || !options.walkedFrom.value(j).isEmpty();
        // A clash is reported only when at least one member came from a folder walk.
        if (group.size() < 2 || !walked)
            continue;
        QStringList others;
        for (int j : group)
            if (j != i)
                others << options.inputs[j];
        // Every member of the group gets its own reason, so all of them are left out.
        reasons[static_cast<size_t>(i)] = QStringLiteral("The file %1 would give the same output %2 as %3.")
                                              .arg(options.inputs[i], options.images[i], others.join(QStringLiteral(", ")));
    }
    return reasons;
}

RenderOptions withoutClashes(const RenderOptions &options, const std::vector<QString> &clashes)
{
    RenderOptions rest = options;
    rest.inputs.clear();
    rest.images.clear();
    rest.walkedFrom.clear();
    for (int i = 0; i < options.inputs.size(); ++i) {
        if (!clashes[static_cast<size_t>(i)].isEmpty())
            continue;
        rest.inputs << options.inputs[i];
        if (i < options.images.size())
            rest.images << options.images[i];
        // walkedFrom must hold an entry for every input, as expandFolderInputs leaves it.
        rest.walkedFrom << options.walkedFrom[i];
    }
    return rest;
}

bool carriesRecipe(const QString &image, Recipe expected)
{
    if (!QFileInfo(image).isFile())
        return false;
    const Result<Recipe> found = Recipe::read(image);
    if (!found)
        return false;
    // With no seed expected, the found seed is copied in, so the seed always compares equal.
    if (!expected.run.seed)
        expected.run.seed = found->run.seed;
    return found->toJson() == expected.toJson();
}

QByteArray videoRecipe(const Recipe &recipe, int fps, int crf)
{
    // fps and crf replace any fields of the same names in the recipe.
    QJsonObject fields = QJsonDocument::fromJson(recipe.toJson()).object();
    fields.insert(QStringLiteral("fps"), fps);
    fields.insert(QStringLiteral("crf"), crf);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

bool videoCarriesRecipe(const QString &video, Recipe expected, int fps, int crf)
{
    const std::optional<QByteArray> comment = QFileInfo(video).isFile() ? VideoEncoder::readComment(video) : std::nullopt;
    if (!comment)
        return false;
    const QJsonObject found = QJsonDocument::fromJson(*comment).object();
    if (!expected.run.seed) {
        bool seedRead = false;
        // The seed is stored as a string. A comment without a readable seed is not this render's.
        expected.run.seed = found.value(QStringLiteral("seed")).toString().toULongLong(&seedRead);
        if (!seedRead)
            return false;
    }
    // The comparison is between JSON objects, so key order does not matter.
    return QJsonDocument::fromJson(videoRecipe(expected, fps, crf)).object() == found;
}

bool inShard(const QString &key, int index, int count)
{
    // The first 8 bytes of the SHA-256 are read big-endian; count must be above 0. For count 3, a
    // value leaving remainder 1 belongs to shard 1.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | static_cast<quint8>(digest[i]);
    return static_cast<int>(value % static_cast<quint64>(count)) == index;
}
