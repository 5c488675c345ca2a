/*
 * Turns the render command's arguments into a ParsedCommand. parseRenderCommand declares every
 * option on a QCommandLineParser and handles help, version and the algorithm listing first. It
 * then checks each given value with the small parsers in the anonymous namespace, filling
 * RenderOptions in a fixed order. The first bad value ends parsing with a UsageError whose text is
 * the reason followed by the help. A video request returns before any image planning; otherwise
 * planImages picks each input's image path and rejects clashes. algorithmListing prints one line
 * per catalogue entry.
 */
#include "app/render/RenderOptions.h"

#include "brush/AlgorithmCatalogue.h"
#include "video/VideoEncoder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Bounds for each side of --size, for --zoom, and the upper ends of --fps and --crf.
constexpr int maxSide = 16384;
constexpr double minZoom = 1.0;
constexpr double maxZoom = 1000.0;
constexpr int maxFps = 240;
constexpr int maxCrf = 51;

// Shown as the application description at the top of the help text.
const char *description =
    "Renders WAV files into pictures without a window, with the same algorithms as Sonoquill.\n"
    "\n"
    "Each input is drawn afresh: its algorithm starts from its initial state on an empty picture,\n"
    "the whole file is rendered silently, and the picture is painted once and saved.\n"
    "\n"
    "Images: with one input, -o names the image file and its suffix picks the format (png, jpg,\n"
    "bmp, ...). With several inputs, or when -o names an existing folder or ends in '/', -o is a\n"
    "folder (created when missing) and each image is named after its input: INPUT's name without\n"
    "its suffix, plus \".png\". Without -o the images are written the same way into the current\n"
    "folder. Images, shape lists and analyses are written whole or not at all.\n"
    "\n"
    "Video: --video OUT.mp4 writes a video of the picture growing in time with the sound of the one\n"
    "input, with the sound (H.264 and AAC in .mp4 or .mkv, VP9 and Opus in .webm); --size defaults\n"
    "to 1280x720 and its sides must be even. --video is the only output: no -o, --shapes or\n"
    "--analysis with it.\n"
    "\n"
    "--shapes and --analysis take a single input. Shape lines read\n"
    "  {\"kind\":2,\"geometry\":[cx,cy,rad],\"fill\":true,\"color\":[r,g,b,a]}\n"
    "(kinds 0 point, 1 line, 2 circle, 3 rectangle, 4 triangle; points and lines carry no fill),\n"
    "analysis lines read {\"chunk\":0,\"entry\":[440,1000],\"level\":12345.678}. Numbers are written\n"
    "in their shortest exact form; a value that is not finite is written as null.\n"
    "\n"
    "Exit status: 0 when every input was rendered and saved, 1 when an input could not be loaded,\n"
    "an output could not be written or a video encoder is missing (the other inputs are still\n"
    "rendered), 2 for a usage error.";

// Wraps a reason so that planImages can return an optional of it.
struct Failure {
    QString reason;
};

// The reason is prefixed with the program name and followed by the full help text.
QString usageError(const QCommandLineParser &parser, const QString &reason)
{
    return QStringLiteral("sonoquill-render: ") + reason + QLatin1Char('\n') + parser.helpText();
}

std::optional<QSize> parseSize(const QString &text)
{
    // At most nine digits per side keeps toInt from overflowing. "1920x1080" and "64X64" match;
    // "0x10" matches but fails the range check; "1920 x 1080" does not match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})[xX](\\d{1,9})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    if (w < 1 || h < 1 || w > maxSide || h > maxSide)
        return std::nullopt;
    return QSize(w, h);
}

std::optional<double> parseFinite(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QPointF> parseCenter(const QString &text)
{
    // "1,2" gives two parts, while "1" or "1,2,3" is rejected. Spaces around each number are
    // allowed because parseFinite trims.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> x = parseFinite(parts[0]);
    const std::optional<double> y = parseFinite(parts[1]);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// A whole number in [low, high].
std::optional<int> parseBounded(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parseSeed(const QString &text)
{
    // The digits-only pattern rejects signs and whitespace before conversion. toULongLong then
    // fails on anything above 2^64-1, such as "18446744073709551616".
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

const AlgorithmInfo *parseAlgorithm(const QString &text)
{
    // Text that reads as a whole number is looked up by number, and anything else by name. So "3"
    // is algorithm number 3, while "3x" is treated as a name.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber ? algorithmByNumber(number) : algorithmByName(text);
}

QString joinSizes(const std::vector<int> &sizes, const QString &separator)
{
    QStringList texts;
    for (int size : sizes)
        texts << QString::number(size);
    return texts.join(separator);
}

bool isImageSuffix(const QString &suffix)
{
    // The suffix is lowercased before lookup, so "PNG" is accepted. An empty suffix is rejected
    // without asking the writer.
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix.toLower().toLatin1());
}

// Decides where each input's image goes; a reason when that can't work.
std::optional<Failure> planImages(RenderOptions &options, const QString &output, bool outputGiven)
{
    // -o names a folder when there are several inputs, when it is an existing folder or when it
    // ends in '/'. So "out.png" with one input is a file, and "out/" is a folder.
    const bool toFolder = outputGiven && (options.inputs.size() > 1 || QFileInfo(output).isDir() ||
                                          output.endsWith(QLatin1Char('/')));
    if (outputGiven && !toFolder) {
        // A single image file must carry a writable suffix, so "out" or "out.txt" fails.
        if (!isImageSuffix(QFileInfo(output).suffix()))
            return Failure{QStringLiteral("%1 does not end in the suffix of an image format (png, jpg, bmp).")
                               .arg(output)};
        options.images << output;
    } else {
        // Without -o, the images are bare names, which resolve against the current folder.
        const QDir folder(outputGiven ? output : QStringLiteral("."));
        // outputFolder is recorded only when -o was given.
        if (outputGiven)
            options.outputFolder = output;
        for (const QString &input : options.inputs) {
            // completeBaseName drops only the last suffix, so "take.1.wav" becomes "take.1.png".
            const QString name = QFileInfo(input).completeBaseName() + QStringLiteral(".png");
            options.images << (outputGiven ? folder.filePath(name) : name);
        }
    }

    // No image may land on another input's image or on an input.
    QSet<QString> taken;
    // Paths are compared as absolute paths, without resolving links. "a/x.wav" and "b/x.wav"
    // written into one folder both become x.png, so the second is rejected.
    for (const QString &input : options.inputs)
        taken.insert(QFileInfo(input).absoluteFilePath());
    // images[i] belongs to inputs[i]: both lists have one entry per input, including the
    // single-file case.
    for (int i = 0; i < options.images.size(); ++i) {
        const QString target = QFileInfo(options.images[i]).absoluteFilePath();
        if (taken.contains(target))
            return Failure{QStringLiteral("The image of %1 would be written to %2, which is already taken.")
                               .arg(options.inputs[i], options.images[i])};
        taken.insert(target);
    }
    return std::nullopt;
}

} // namespace

ParsedCommand parseRenderCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    // "-ao" is read as -a followed by -o, so single-dash words are never taken as long options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption algorithmOption(
        {QStringLiteral("a"), QStringLiteral("algorithm")},
        QStringLiteral("Algorithm: its number 1-12 or its name, in any case (see --list-algorithms). Default 1."),
        QStringLiteral("A"));
    const QCommandLineOption chunkOption(
        {QStringLiteral("c"), QStringLiteral("chunk")},
        QStringLiteral("Chunk size in frames, one of the sizes offered for the algorithm. Default 16384."),
        QStringLiteral("N"));
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Image file, format by suffix; a folder for several inputs."), QStringLiteral("PATH"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Canvas size in pixels, each side 1 to 16384. Default 1200x800."),
                                        QStringLiteral("WxH"));
    const QCommandLineOption zoomOption(QStringLiteral("zoom"),
                                        QStringLiteral("Zoom factor, 1 to 1000, as the canvas allows. Default 1."),
                                        QStringLiteral("Z"));
    const QCommandLineOption centerOption(
        QStringLiteral("center"),
        QStringLiteral("Pan offset in world units, as the canvas keeps it; world (-X, Y) lands in the middle. "
                       "Default 0,0."),
        QStringLiteral("X,Y"));
    const QCommandLineOption backgroundOption(
        QStringLiteral("background"), QStringLiteral("Background colour: #rrggbb, #aarrggbb or a colour name. Default white."),
        QStringLiteral("COLOR"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Seed (0 to 2^64-1) for the algorithms that scatter at random; without it every run differs."),
        QStringLiteral("S"));
    const QCommandLineOption shapesOption(QStringLiteral("shapes"),
                                          QStringLiteral("Write the picture's shape records as JSON Lines."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption analysisOption(
        QStringLiteral("analysis"), QStringLiteral("Write each chunk's frequency entry and level as JSON Lines."),
        QStringLiteral("PATH"));
    const QCommandLineOption videoOption(
        QStringLiteral("video"),
        QStringLiteral("Write a video of the picture growing with the sound instead of an image; format by suffix "
                       "(.mp4, .mkv, .webm)."),
        QStringLiteral("OUT.mp4"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"),
                                       QStringLiteral("Video frames per second, 1 to 240. Default 30."),
                                       QStringLiteral("N"));
    const QCommandLineOption crfOption(QStringLiteral("crf"),
                                       QStringLiteral("Video quality, 0 (best) to 51. Default 23."),
                                       QStringLiteral("N"));
    const QCommandLineOption listOption(QStringLiteral("list-algorithms"),
                                        QStringLiteral("List the algorithms with their chunk sizes and exit."));
    // addHelpOption also registers --help-all, which is why that name is checked separately below.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addOptions({algorithmOption, chunkOption, outputOption, sizeOption, zoomOption, centerOption,
                       backgroundOption, seedOption, shapesOption, analysisOption, videoOption, fpsOption,
                       crfOption, listOption});
    parser.addPositionalArgument(QStringLiteral("INPUT.wav"), QStringLiteral("The WAV files to render."),
                                 QStringLiteral("INPUT.wav [INPUT.wav ...]"));

    ParsedCommand command;
    // Marks the command as a usage error, sets its text and returns a copy, so each check can end
    // parsing with a single return.
    const auto fail = [&](const QString &reason) {
        command.action = ParsedCommand::UsageError;
        command.text = usageError(parser, reason);
        return command;
    };

    // Fails on unknown options or on options missing their values.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help, version and listing are checked before any input check, so they work without input
    // files.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        command.action = ParsedCommand::Help;
        command.text = parser.helpText();
        return command;
    }
    if (parser.isSet(versionOption)) {
        command.action = ParsedCommand::Version;
        return command;
    }
    if (parser.isSet(listOption)) {
        command.action = ParsedCommand::ListAlgorithms;
        return command;
    }

    RenderOptions &options = command.options;
    options.inputs = parser.positionalArguments();
    if (options.inputs.isEmpty())
        return fail(QStringLiteral("No input file given."));

    // The default algorithm's entry is looked up even without -a, because it decides which chunk
    // sizes are allowed.
    const AlgorithmInfo *algorithm = algorithmByNumber(options.algorithm);
    if (parser.isSet(algorithmOption)) {
        algorithm = parseAlgorithm(parser.value(algorithmOption));
        if (!algorithm)
            return fail(QStringLiteral("Unknown algorithm \"%1\"; see --list-algorithms.")
                            .arg(parser.value(algorithmOption)));
        options.algorithm = algorithm->number;
    }

    // -a is handled first, so -c is checked against the algorithm actually chosen. The default
    // chunk size is not checked here.
    const std::vector<int> &offered = chunkSizes(algorithm->chunkSizes);
    if (parser.isSet(chunkOption)) {
        bool ok = false;
        options.chunkSize = parser.value(chunkOption).toInt(&ok);
        // Text that is not a number, or a size the algorithm does not offer, fails. The message
        // lists the offered sizes separated by commas.
        if (!ok || std::find(offered.begin(), offered.end(), options.chunkSize) == offered.end())
            return fail(QStringLiteral("Chunk size %1 is not offered for %2; choose one of %3.")
                            .arg(parser.value(chunkOption), QLatin1String(algorithm->name),
                                 joinSizes(offered, QStringLiteral(", "))));
    }

    if (parser.isSet(sizeOption)) {
        const std::optional<QSize> size = parseSize(parser.value(sizeOption));
        if (!size)
            return fail(QStringLiteral("--size takes WxH, each side a whole number from 1 to %1, not \"%2\".")
                            .arg(maxSide)
                            .arg(parser.value(sizeOption)));
        options.size = *size;
    }
    if (parser.isSet(zoomOption)) {
        const std::optional<double> zoom = parseFinite(parser.value(zoomOption));
        if (!zoom || *zoom < minZoom || *zoom > maxZoom)
            return fail(QStringLiteral("--zoom takes a number from 1 to 1000, not \"%1\".").arg(parser.value(zoomOption)));
        options.zoom = *zoom;
    }
    if (parser.isSet(centerOption)) {
        const std::optional<QPointF> center = parseCenter(parser.value(centerOption));
        if (!center)
            return fail(QStringLiteral("--center takes two numbers X,Y, not \"%1\".").arg(parser.value(centerOption)));
        options.center = *center;
    }
    if (parser.isSet(backgroundOption)) {
        const QString name = parser.value(backgroundOption);
        // The same check QColor itself uses, so any accepted name constructs a valid colour below.
        if (!QColor::isValidColor(name))
            return fail(QStringLiteral("--background takes #rrggbb or a colour name, not \"%1\".").arg(name));
        options.background = QColor(name);
    }
    if (parser.isSet(seedOption)) {
        // The seed is stored and checked in one step; a bad value leaves it empty.
        options.seed = parseSeed(parser.value(seedOption));
        if (!options.seed)
            return fail(QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615, not \"%1\".")
                            .arg(parser.value(seedOption)));
    }

    // Both list outputs get the same checks. names().constFirst() is their only name, "shapes" or
    // "analysis", which is used in the messages.
    for (const QCommandLineOption *listOutput : {&shapesOption, &analysisOption}) {
        if (!parser.isSet(*listOutput))
            continue;
        const QString name = listOutput->names().constFirst();
        // Catches "--shapes=" and similar, where the option is present but its path is empty.
        if (parser.value(*listOutput).isEmpty())
            return fail(QStringLiteral("--%1 needs a path.").arg(name));
        if (options.inputs.size() > 1)
            return fail(QStringLiteral("--%1 takes a single input.").arg(name));
    }
    // Left empty when the option is absent; an empty path means that output is not requested.
    options.shapesPath = parser.value(shapesOption);
    options.analysisPath = parser.value(analysisOption);

    if (parser.isSet(videoOption)) {
        options.videoPath = parser.value(videoOption);
        // Only the suffix is checked here; the container itself is chosen elsewhere from the path.
        if (!VideoEncoder::containerForPath(options.videoPath))
            return fail(QStringLiteral("--video takes a file ending in .mp4, .mkv or .webm, not \"%1\".")
                            .arg(options.videoPath));
        if (options.inputs.size() > 1)
            return fail(QStringLiteral("--video takes a single input."));
        // names().constLast() gives the long name, so -o is reported as "--output".
        for (const QCommandLineOption *other : {&outputOption, &shapesOption, &analysisOption})
            if (parser.isSet(*other))
                return fail(QStringLiteral("--video is the only output; drop --%1.").arg(other->names().constLast()));
        // The 1280x720 default replaces the image default only when --size is absent. The
        // even-sides rule also applies to an explicit size, so 1281x720 fails.
        if (!parser.isSet(sizeOption))
            options.size = QSize(1280, 720);
        if (options.size.width() % 2 || options.size.height() % 2)
            return fail(QStringLiteral("A video's --size needs even sides, not %1x%2.")
                            .arg(options.size.width())
                            .arg(options.size.height()));
    }
    // Each tuple pairs an option with the field it sets and its bounds: fps 1 to 240 and crf 0 to
    // 51. Both need --video, which has already been read above.
    for (const auto &[option, field, low, high] : {std::tuple{&fpsOption, &options.fps, 1, maxFps},
                                                   std::tuple{&crfOption, &options.crf, 0, maxCrf}}) {
        if (!parser.isSet(*option))
            continue;
        const QString name = option->names().constFirst();
        if (options.videoPath.isEmpty())
            return fail(QStringLiteral("--%1 needs --video.").arg(name));
        const std::optional<int> value = parseBounded(parser.value(*option), low, high);
        if (!value)
            return fail(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\".")
                            .arg(name)
                            .arg(low)
                            .arg(high)
                            .arg(parser.value(*option)));
        *field = *value;
    }
    // A video returns here before any -o handling. -o has already been rejected above when it came
    // with --video.
    if (!options.videoPath.isEmpty()) {
        command.action = ParsedCommand::Render;
        return command;
    }

    const bool outputGiven = parser.isSet(outputOption);
    // Catches "-o=" with nothing after it.
    if (outputGiven && parser.value(outputOption).isEmpty())
        return fail(QStringLiteral("-o needs a path."));
    // planImages may have filled part of options.images before failing, but the command is then
    // returned as a usage error.
    if (const std::optional<Failure> failure = planImages(options, parser.value(outputOption), outputGiven))
        return fail(failure->reason);

    command.action = ParsedCommand::Render;
    return command;
}

QString algorithmListing()
{
    QString text;
    // Each line is the number, a tab, the name, a tab, and the offered chunk sizes separated by
    // spaces.
    for (const AlgorithmInfo &info : algorithmCatalogue())
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(info.number)
                    .arg(QLatin1String(info.name), joinSizes(chunkSizes(info.chunkSizes), QStringLiteral(" ")));
    return text;
}
