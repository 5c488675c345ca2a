// sonoquill-render: renders sound files (WAV, MP3, FLAC, ...) into pictures without a window.

#include "base/RegularFile.h"
#include "base/SafeFile.h"
#include "brush/AlgorithmCatalogue.h"
#include "brush/RandomSource.h"
#include "output/PictureExport.h"
#include "output/VideoEncoder.h"
#include "output/VideoWriter.h"
#include "painting/PicturePainter.h"
#include "painting/ShapeHitTest.h"
#include "render/BatchInputs.h"
#include "render/BatchRun.h"
#include "render/JsonLines.h"
#include "render/OutputCheck.h"
#include "render/RenderOptions.h"
#include "runs/RenderJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <new>
#include <unistd.h>

namespace {

void printTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void report(const QString &message)
{
    printTo(stderr, oneLine(message) + QLatin1Char('\n'));
}

// The progress of one input on one terminal line, shown only when stderr is a terminal.
class ProgressLine {
public:
    ProgressLine(const QString &label, bool wanted) : shown(wanted && isatty(STDERR_FILENO) == 1), name(oneLine(label))
    {
        if (shown)
            printTo(stderr, QStringLiteral("\r%1: analysing").arg(name));
    }
    // Once per step done (a chunk drawn, a frame encoded), on the thread that does it.
    void update(qint64 done, qint64 steps, const QString &stage)
    {
        const int percent = static_cast<int>(100 * done / steps);
        if (shown && percent != lastPercent) {
            lastPercent = percent;
            printTo(stderr, QStringLiteral("\r%1: %2 %3%   ").arg(name, stage).arg(percent));
        }
    }
    // A finished input keeps its line; a failed one gives it up to the message that follows.
    void finish(bool rendered)
    {
        if (shown)
            printTo(stderr, rendered ? QStringLiteral("\r%1: done          \n").arg(name)
                                     : QStringLiteral("\r%1\r").arg(QString(name.size() + 16, QLatin1Char(' '))));
        shown = false;
    }

private:
    bool shown;
    QString name;
    int lastPercent = -1;
};

bool writeShapes(const RenderList &picture, const QString &path)
{
    return writeSafely(path, [&](QIODevice &device) {
        const RenderList::View records = picture.view();
        // The records of one chunk follow each other, so the stamp table is asked once a chunk.
        std::optional<std::uint32_t> lastStamp;
        int chunk = -1;
        for (int i = 0; i < records.length(); ++i) {
            const ShapeRecord &record = *records.get(i);
            if (record.stamp != lastStamp) {
                lastStamp = record.stamp;
                chunk = picture.stampOf(record).chunk;
            }
            const QByteArray line = shapeLine(record, chunk);
            if (device.write(line) != line.size())
                return false;
        }
        return true;
    });
}

bool writeAnalysis(const FrequencyList &entries, const std::vector<double> &levels, const QString &path)
{
    return writeSafely(path, [&](QIODevice &device) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const QByteArray line = analysisLine(static_cast<int>(i), entries[i], levels[i]);
            if (device.write(line) != line.size())
                return false;
        }
        return true;
    });
}

// The --at line: the topmost shape painted at that pixel of the picture, and where it came from.
void printShapeAt(const RenderList &picture, const RenderOptions &options)
{
    const PicturePainter painter(options.view.size.width(), options.view.size.height(), options.view.zoom, options.view.center);
    ShapeHitTest hits(painter);
    const RenderList::View records = picture.view();
    const std::optional<int> position = hits.topmostAt(records, *options.at);
    const ShapeRecord *record = position ? records.get(*position) : nullptr;
    const QByteArray line =
        originLine(*options.at, position, record, record ? picture.origin(*record) : std::nullopt);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QString cannotSave(const QString &path)
{
    return QStringLiteral("The file %1 could not be saved.").arg(path);
}

bool writeRecipe(const Recipe &recipe, const QString &path)
{
    return writeSafely(path, [&](QIODevice &device) {
        const QByteArray line = recipe.toJson() + '\n';
        return device.write(line) == line.size();
    });
}

InputOutcome failed(const QString &reason)
{
    return {InputOutcome::Failed, {reason}, {}};
}

// The input's SHA-256 read apart from the analysis (a video's run, and a kept output, need it
// before or without one); with a recipe it must be the recipe's, before anything is drawn. None,
// with the reason in `refusal`, when the input cannot be read or does not match.
std::optional<QByteArray> checkedSha256(const RenderOptions &options, const QString &input, QString *refusal)
{
    const std::optional<QByteArray> sha256 = regularFileSha256(input);
    if (!sha256) {
        *refusal = QStringLiteral("The file %1 could not be loaded.").arg(input);
        return std::nullopt;
    }
    if (options.fromRecipe && *sha256 != options.fromRecipe->sha256) {
        *refusal = QStringLiteral("The file %1 is not the one the recipe was painted from: its SHA-256 differs.").arg(input);
        return std::nullopt;
    }
    return sha256;
}

VideoWriter::Settings videoSettings(const RenderOptions &options, const QString &input)
{
    VideoWriter::Settings settings;
    settings.run = options.run;
    settings.run.input = input;
    settings.view = options.view;
    settings.fps = options.fps;
    settings.crf = options.crf;
    return settings;
}

// A mirrored tree's folders are made as their outputs come; a file named on its own keeps its
// folder as it is. The one-line reason when the output's folder cannot be made.
std::optional<QString> makeOutputFolder(const RenderOptions &options, int i)
{
    const QString folder = QFileInfo(options.images[i]).path();
    if (!options.walkedFrom[i].isEmpty() && !QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be created.").arg(folder);
    return std::nullopt;
}

// Writes the video of input i into the video folder, carrying its recipe; the seed is drawn here
// when none is given so that the recipe can name it.
InputOutcome renderVideoInput(const RenderOptions &options, int i, Recipe recipe)
{
    const QString &input = options.inputs[i];
    if (recipe.sha256.isEmpty()) {
        QString refusal;
        const std::optional<QByteArray> sha256 = checkedSha256(options, input, &refusal);
        if (!sha256)
            return failed(refusal);
        recipe.sha256 = *sha256;
    }
    recipe.run.seed = options.run.seed ? *options.run.seed : RandomSource::drawSeed();
    if (const std::optional<QString> refusal = makeOutputFolder(options, i))
        return failed(*refusal);
    VideoWriter::Settings settings = videoSettings(options, input);
    settings.run.seed = recipe.run.seed;
    settings.comment = videoRecipe(recipe, options.fps, options.crf);
    const VideoWriter::Result result = VideoWriter(settings).write(options.images[i]);
    QStringList warnings;
    if (!result.warning.isEmpty())
        warnings << result.warning;
    if (result.outcome != VideoWriter::Outcome::Written)
        return {InputOutcome::Failed, {result.message}, warnings};
    return {InputOutcome::Rendered, {}, warnings};
}

// Renders input i and writes its outputs, on any thread: everything it changes is its own.
InputOutcome renderInput(const RenderOptions &options, int i)
{
    const QString &input = options.inputs[i];
    RunSettings run = options.run;
    run.input = input;
    Recipe recipe = Recipe::ofRun(run, options.view);
    // An output kept as it is costs the input's hash alone; one rendered takes it from the run's read.
    if (options.update) {
        QString refusal;
        const std::optional<QByteArray> sha256 = checkedSha256(options, input, &refusal);
        if (!sha256)
            return failed(refusal);
        recipe.sha256 = *sha256;
        const bool kept = options.videoFolder.isEmpty()
                              ? carriesRecipe(options.images[i], recipe)
                              : videoCarriesRecipe(options.images[i], recipe, options.fps, options.crf);
        if (kept)
            return {InputOutcome::Kept, {}, {}};
    }
    if (!options.videoFolder.isEmpty())
        return renderVideoInput(options, i, recipe);

    // With several inputs the batch draws one line for them all.
    ProgressLine progress(input, options.inputs.size() == 1 && !options.batch);
    std::optional<QByteArray> requiredSha256;
    if (options.fromRecipe)
        requiredSha256 = options.fromRecipe->sha256;
    RenderJob job({run, requiredSha256},
                  [&progress](int drawn, int chunks) { progress.update(drawn, chunks, QStringLiteral("drawing")); });
    QString error;
    const bool rendered = job.run(&error);
    progress.finish(rendered);
    // A damaged stretch of sound is told in one line; the input still counts as rendered.
    QStringList warnings;
    if (!job.warning().isEmpty())
        warnings << job.warning();
    if (!rendered)
        return {InputOutcome::Failed, {error}, warnings};
    recipe.sha256 = job.inputSha256();
    recipe.run.seed = job.seed();

    QStringList failures;
    const QString &image = options.images[i];
    if (const std::optional<QString> refusal = makeOutputFolder(options, i))
        return failed(*refusal);
    const ExportOutcome outcome = exportPicture(job.picture(), options.view, pictureFormatForPath(image)->format, image, recipe);
    if (outcome.status != ExportOutcome::Written)
        failures << (outcome.reason.isEmpty() ? cannotSave(image) : outcome.reason);
    if (!options.recipePath.isEmpty() && !writeRecipe(recipe, options.recipePath))
        failures << cannotSave(options.recipePath);
    if (!options.shapesPath.isEmpty() && !writeShapes(job.picture(), options.shapesPath))
        failures << cannotSave(options.shapesPath);
    if (!options.analysisPath.isEmpty() && !writeAnalysis(job.frequencies(), job.levels(), options.analysisPath))
        failures << cannotSave(options.analysisPath);
    // --at is refused with more than one input, so this line never mixes with another input's.
    if (options.at)
        printShapeAt(job.picture(), options);
    return {failures.isEmpty() ? InputOutcome::Rendered : InputOutcome::Failed, failures, warnings};
}

int renderVideo(const RenderOptions &options)
{
    const QString &input = options.inputs.constFirst();
    QString refusal;
    if (options.fromRecipe && !checkedSha256(options, input, &refusal)) {
        report(refusal);
        return 1;
    }
    ProgressLine progress(input, true);
    const VideoWriter writer(videoSettings(options, input), [&progress](qint64 done, qint64 frames) {
        progress.update(done, frames, QStringLiteral("encoding"));
    });
    const VideoWriter::Result result = writer.write(options.videoPath);
    const bool written = result.outcome == VideoWriter::Outcome::Written;
    progress.finish(written);
    if (!result.warning.isEmpty())
        report(result.warning);
    if (!written)
        report(result.message);
    return written ? 0 : 1;
}

int renderAll(const RenderOptions &options)
{
    const std::vector<QString> clashes = findImageClashes(options);
    if (const std::optional<QString> overwrite = findOverwrite(withoutClashes(options, clashes))) {
        report(*overwrite);
        return 1;
    }
    if (!options.videoPath.isEmpty())
        return renderVideo(options);
    if (!options.outputFolder.isEmpty() && !QDir().mkpath(options.outputFolder)) {
        report(QStringLiteral("The folder %1 could not be created.").arg(options.outputFolder));
        return 1;
    }
    return runBatch(options, clashes, [&options](int i) { return renderInput(options, i); });
}

// The inputs of the run's shard on standard output, each ended by a NUL byte, as a file name
// may hold a line feed.
int listInputs(const RenderOptions &options)
{
    for (int i = 0; i < options.inputs.size(); ++i) {
        const QString key = inputKey(options, i);
        if (!inShard(key, options.shardIndex, options.shardCount))
            continue;
        const QByteArray name = QFile::encodeName(key);
        std::fwrite(name.constData(), 1, static_cast<size_t>(name.size()), stdout);
        std::fputc('\0', stdout);
    }
    std::fflush(stdout);
    for (const QString &problem : options.walkProblems)
        report(problem);
    return options.walkProblems.isEmpty() ? 0 : 1;
}

// Qt's notes about the surroundings of a run without a screen (no runtime folder, no fonts
// configured) would mix with the program's own one-line messages; only real trouble is shown.
void qtMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        report(QStringLiteral("sonoquill-render: ") + message);
}

} // namespace

int main(int argc, char *argv[])
{
    removeTemporariesOnSignals();
    qInstallMessageHandler(qtMessage);
    VideoEncoder::silenceLibraryLog();
    // Painting needs a GUI application but never a screen: whatever platform the surroundings
    // name (xcb or wayland without a display would abort), the renderer paints offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonoquill-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONOQUILL_VERSION));

    const ParsedCommand command = parseRenderCommand(QCoreApplication::arguments());
    switch (command.action) {
    case ParsedCommand::Help:
        printTo(stdout, command.text);
        return 0;
    case ParsedCommand::Version:
        printTo(stdout, QStringLiteral("sonoquill-render " SONOQUILL_VERSION "\n"));
        return 0;
    case ParsedCommand::ListAlgorithms:
        printTo(stdout, algorithmListing());
        return 0;
    case ParsedCommand::ListFormats:
        printTo(stdout, formatListing());
        return 0;
    case ParsedCommand::ListInputs:
        return listInputs(command.options);
    case ParsedCommand::UsageError:
        printTo(stderr, oneLine(command.text.chopped(1)) + QLatin1Char('\n'));
        return 2;
    case ParsedCommand::Refused:
        report(command.text);
        return 1;
    case ParsedCommand::Render:
        break;
    }
    try {
        return renderAll(command.options);
    } catch (const std::bad_alloc &) {
        report(QStringLiteral("There is not enough memory to finish the render."));
        return 1;
    }
}
