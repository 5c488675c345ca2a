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
#include "render/ConsoleLines.h"
#include "render/JsonLines.h"
#include "render/OutputCheck.h"
#include "render/RenderOptions.h"
#include "runs/RenderJob.h"
#include "sound/AudioDecoder.h"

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

// The progress of one input on one terminal line, shown only when stderr is a terminal.
class ProgressLine {
public:
    ProgressLine(const QString &label, bool wanted) : shown(wanted && isatty(STDERR_FILENO) == 1), name(oneLine(label))
    {
        if (shown)
            printText(stderr, QStringLiteral("\r%1: analysing").arg(name));
    }
    // Once per step done (a chunk drawn, a frame encoded), on the thread that does it.
    void update(qint64 done, qint64 steps, const QString &stage)
    {
        const int percent = static_cast<int>(100 * done / steps);
        if (shown && percent != lastPercent) {
            lastPercent = percent;
            printText(stderr, QStringLiteral("\r%1: %2 %3%   ").arg(name, stage).arg(percent));
        }
    }
    // A finished input keeps its line; a failed one gives it up to the message that follows.
    void finish(bool rendered)
    {
        if (shown)
            printText(stderr, rendered ? QStringLiteral("\r%1: done          \n").arg(name)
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

Failure cannotSave(const QString &path)
{
    return Failure{QStringLiteral("The file %1 could not be saved.").arg(path)};
}

bool writeRecipe(const Recipe &recipe, const QString &path)
{
    return writeSafely(path, [&](QIODevice &device) {
        const QByteArray line = recipe.toJson() + '\n';
        return device.write(line) == line.size();
    });
}

InputOutcome failed(const Failure &failure)
{
    return {InputOutcome::Failed, {failure}, {}};
}

// The input's SHA-256 read apart from the analysis (a video's run, and a kept output, need it
// before or without one); with a recipe it must be the recipe's, before anything is drawn. A
// Failure when the input cannot be read or does not match.
Result<QByteArray> checkedSha256(const RenderOptions &options, const QString &input)
{
    const std::optional<QByteArray> sha256 = regularFileSha256(input);
    if (!sha256)
        return Failure{QStringLiteral("The file %1 could not be loaded.").arg(input)};
    if (options.fromRecipe && *sha256 != options.fromRecipe->sha256)
        return Failure{
            QStringLiteral("The file %1 is not the one the recipe was painted from: its SHA-256 differs.").arg(input)};
    return *sha256;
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
// folder as it is. A Failure when the output's folder cannot be made.
Result<void> makeOutputFolder(const RenderOptions &options, int i)
{
    const QString folder = QFileInfo(options.images[i]).path();
    if (!options.walkedFrom[i].isEmpty() && !QDir().mkpath(folder))
        return Failure{QStringLiteral("The folder %1 could not be created.").arg(folder)};
    return {};
}

// Writes the video of input i into the video folder, carrying its recipe; the seed is drawn here
// when none is given so that the recipe can name it.
InputOutcome renderVideoInput(const RenderOptions &options, int i, Recipe recipe)
{
    const QString &input = options.inputs[i];
    if (recipe.sha256.isEmpty()) {
        const Result<QByteArray> sha256 = checkedSha256(options, input);
        if (!sha256)
            return failed(sha256.failure());
        recipe.sha256 = *sha256;
    }
    recipe.run.seed = options.run.seed ? *options.run.seed : RandomSource::drawSeed();
    if (const Result<void> made = makeOutputFolder(options, i); !made)
        return failed(made.failure());
    VideoWriter::Settings settings = videoSettings(options, input);
    settings.run.seed = recipe.run.seed;
    settings.comment = videoRecipe(recipe, options.fps, options.crf);
    const VideoWriter::WriteResult result = VideoWriter(settings).write(options.images[i]);
    QStringList warnings;
    if (!result.warning.isEmpty())
        warnings << result.warning;
    if (result.outcome != VideoWriter::Outcome::Written)
        return {InputOutcome::Failed, {*result.failure}, warnings};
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
        const Result<QByteArray> sha256 = checkedSha256(options, input);
        if (!sha256)
            return failed(sha256.failure());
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
    const Result<void> rendered = job.run();
    progress.finish(static_cast<bool>(rendered));
    // A damaged stretch of sound is told in one line; the input still counts as rendered.
    QStringList warnings;
    if (!job.warning().isEmpty())
        warnings << job.warning();
    if (!rendered)
        return {InputOutcome::Failed, {rendered.failure()}, warnings};
    recipe.sha256 = job.inputSha256();
    recipe.run.seed = job.seed();

    std::vector<Failure> failures;
    const QString &image = options.images[i];
    if (const Result<void> made = makeOutputFolder(options, i); !made)
        return failed(made.failure());
    const ExportOutcome outcome = exportPicture(job.picture(), options.view, pictureFormatForPath(image)->format, image, recipe);
    if (outcome.status != ExportOutcome::Written)
        failures.push_back(outcome.failure.value_or(cannotSave(image)));
    if (!options.recipePath.isEmpty() && !writeRecipe(recipe, options.recipePath))
        failures.push_back(cannotSave(options.recipePath));
    if (!options.shapesPath.isEmpty() && !writeShapes(job.picture(), options.shapesPath))
        failures.push_back(cannotSave(options.shapesPath));
    if (!options.analysisPath.isEmpty() && !writeAnalysis(job.frequencies(), job.levels(), options.analysisPath))
        failures.push_back(cannotSave(options.analysisPath));
    // --at is refused with more than one input, so this line never mixes with another input's.
    if (options.at)
        printShapeAt(job.picture(), options);
    return {failures.empty() ? InputOutcome::Rendered : InputOutcome::Failed, failures, warnings};
}

int renderVideo(const RenderOptions &options)
{
    const QString &input = options.inputs.constFirst();
    if (options.fromRecipe) {
        if (const Result<QByteArray> sha256 = checkedSha256(options, input); !sha256) {
            reportFailure(sha256.failure());
            return 1;
        }
    }
    ProgressLine progress(input, true);
    const VideoWriter writer(videoSettings(options, input), [&progress](qint64 done, qint64 frames) {
        progress.update(done, frames, QStringLiteral("encoding"));
    });
    const VideoWriter::WriteResult result = writer.write(options.videoPath);
    const bool written = result.outcome == VideoWriter::Outcome::Written;
    progress.finish(written);
    if (!result.warning.isEmpty())
        reportLine(result.warning);
    if (!written)
        reportFailure(*result.failure);
    return written ? 0 : 1;
}

int renderAll(const RenderOptions &options)
{
    const std::vector<QString> clashes = findImageClashes(options);
    if (const std::optional<QString> overwrite = findOverwrite(withoutClashes(options, clashes))) {
        reportLine(*overwrite);
        return 1;
    }
    if (!options.videoPath.isEmpty())
        return renderVideo(options);
    if (!options.outputFolder.isEmpty() && !QDir().mkpath(options.outputFolder)) {
        reportLine(QStringLiteral("The folder %1 could not be created.").arg(options.outputFolder));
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
        reportLine(problem);
    return options.walkProblems.isEmpty() ? 0 : 1;
}

// Qt's notes about the surroundings of a run without a screen (no runtime folder, no fonts
// configured) would mix with the program's own one-line messages; only real trouble is shown.
void qtMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        reportLine(QStringLiteral("sonoquill-render: ") + message);
}

} // namespace

int main(int argc, char *argv[])
{
    removeTemporariesOnSignals();
    qInstallMessageHandler(qtMessage);
    VideoEncoder::silenceLibraryLog();
    AudioDecoder::limitLibraryAllocations();
    // Painting needs a GUI application but never a screen: whatever platform the surroundings
    // name (xcb or wayland without a display would abort), the renderer paints offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonoquill-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONOQUILL_VERSION));

    const ParsedCommand command = parseRenderCommand(QCoreApplication::arguments());
    switch (command.action) {
    case ParsedCommand::Help:
        printText(stdout, command.text);
        return 0;
    case ParsedCommand::Version:
        printText(stdout, QStringLiteral("sonoquill-render " SONOQUILL_VERSION "\n"));
        return 0;
    case ParsedCommand::ListAlgorithms:
        printText(stdout, algorithmListing());
        return 0;
    case ParsedCommand::ListFormats:
        printText(stdout, formatListing());
        return 0;
    case ParsedCommand::ListInputs:
        return listInputs(command.options);
    case ParsedCommand::UsageError:
        reportLine(command.text.chopped(1));
        return 2;
    case ParsedCommand::Refused:
        reportLine(command.text);
        return 1;
    case ParsedCommand::Render:
        break;
    }
    try {
        return renderAll(command.options);
    } catch (const std::bad_alloc &) {
        reportLine(QStringLiteral("There is not enough memory to finish the render."));
        return 1;
    }
}
