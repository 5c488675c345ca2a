#include "app/render/OutputCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <vector>

QString canonicalTarget(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    // symLinkTarget() is absolute, relative links being taken from the link's folder; a loop of
    // links ends after as many hops as the system itself follows.
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(info.symLinkTarget());
    if (info.exists() && !info.isSymLink())
        return info.canonicalFilePath();

    QString rest = info.fileName();
    QFileInfo folder(info.absolutePath());
    while (!folder.exists() && !folder.isRoot()) {
        rest = folder.fileName() + QLatin1Char('/') + rest;
        folder = QFileInfo(folder.absolutePath());
    }
    const QString base = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    return QDir::cleanPath(base + QLatin1Char('/') + rest);
}

std::optional<QString> findOverwrite(const RenderOptions &options)
{
    struct Named {
        QString what; // "the input", "the image", ...
        QString path;
    };
    std::vector<Named> outputs;
    for (const QString &image : options.images)
        outputs.push_back({QStringLiteral("image"), image});
    if (!options.shapesPath.isEmpty())
        outputs.push_back({QStringLiteral("shape list"), options.shapesPath});
    if (!options.analysisPath.isEmpty())
        outputs.push_back({QStringLiteral("analysis"), options.analysisPath});
    if (!options.recipePath.isEmpty())
        outputs.push_back({QStringLiteral("recipe"), options.recipePath});
    if (!options.videoPath.isEmpty())
        outputs.push_back({QStringLiteral("video"), options.videoPath});

    // Inputs may name one file twice (it is rendered twice); an output may name nothing taken.
    QHash<QString, Named> taken;
    for (const QString &input : options.inputs)
        taken.insert(canonicalTarget(input), {QStringLiteral("input"), input});
    for (const Named &output : outputs) {
        const QString target = canonicalTarget(output.path);
        const auto earlier = taken.constFind(target);
        if (earlier != taken.constEnd())
            return QStringLiteral("The %1 %2 would overwrite the %3 %4.")
                .arg(output.what, output.path, earlier->what, earlier->path);
        taken.insert(target, output);
    }
    return std::nullopt;
}
