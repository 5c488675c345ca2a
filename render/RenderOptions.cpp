/*
 * Turns the renderer's command line into a ParsedCommand. The result is an early action (help,
 * version, the two listings, the input listing), a usage error or refusal carrying its one line of
 * text, or a Render with the RenderOptions filled in. parseRenderCommand reads the inputs and any
 * recipe first, because the recipe's settings become the defaults that later options override. It
 * then checks the options in a fixed order, stopping at the first bad value, and finally plans the
 * output paths through planImages. Each small parse helper returns an empty optional for text it
 * rejects, so the caller's message can quote the raw value.
 */
#include "render/RenderOptions.h"

#include "render/BatchInputs.h"

#include "brush/AlgorithmCatalogue.h"
#include "model/ViewWindow.h"
#include "output/PictureExport.h"
#include "output/VideoEncoder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Upper bounds of --fps and --crf; the fps/crf loop uses them both to check the value and to name
// the range in its message.
constexpr int maxFps = 240;
constexpr int maxCrf = 51;

// The --help description, handed to QCommandLineParser, which prints it above the option list.
const char *description =
    "Renders sound files into pictures without a window, with the same algorithms as Sonoquill.\n"
    "\n"
    "Sound files: WAV, and any format FFmpeg's libraries decode (MP3, AAC/M4A, FLAC, ALAC, Ogg\n"
    "Vorbis, Opus, AIFF, WavPack, the sound of a video, ...), recognised by content, not by name;\n"
    "see --list-formats. A WAV file that Sonoquill's window reads is read as the window reads it.\n"
    "Lossless files (FLAC, ALAC, AIFF, WavPack, WAV variants such as extensible or 24-bit) give\n"
    "their own samples at their own width: the same analysis, shapes and picture as the PCM WAV\n"
    "holding those samples. Lossy and floating-point files (MP3, AAC, Vorbis, Opus, float WAV) are\n"
    "analysed as the 16-bit samples `ffmpeg -i IN -c:a pcm_s16le OUT.wav` writes, without the\n"
    "encoder's delay and padding (gapless). The first audio stream is used, at its own sample rate\n"
    "and channel count. A file without sound is refused; damaged packets are skipped with one\n"
    "warning line naming where.\n"
    "\n"
    "Each input is drawn afresh: its algorithm starts from its initial state on an empty picture,\n"
    "the whole file is rendered silently, and the picture is painted once and saved.\n"
    "\n"
    "Images: with one input, -o names the image file and its suffix picks the format (png, jpg,\n"
    "jpeg, bmp, svg, pdf; see --list-formats). With several inputs, or when -o names an existing\n"
    "folder or ends in '/', -o is a folder (created when missing) and each image is named after its\n"
    "input: INPUT's name without its suffix, plus \".png\". Without -o the images are written the\n"
    "same way into the current folder. Images, shape lists and analyses are written whole or not at\n"
    "all: a failed save leaves the file that was there as it was. A save onto a symbolic link\n"
    "replaces the link itself, never the file it points to; an output that is a device, FIFO, socket\n"
    "or folder is refused. No output may name an input (the recipe read too) or another output,\n"
    "however the path reaches it. SIGHUP during a save, and Ctrl+C or SIGTERM during a video's,\n"
    "removes its temporary file (images under way are finished, see Folders). Inputs must be regular\n"
    "files (or links to them) or folders; FIFOs, devices and sockets are refused. Every picture is\n"
    "painted afresh at its size; SVG and PDF hold one vector element per shape. A raster picture may\n"
    "have up to 100 megapixels, a JPEG up to 65500 pixels a side.\n"
    "\n"
    "Recipes: every picture carries the recipe that repaints it (PNG text chunks, JPEG comments,\n"
    "SVG <metadata>, PDF metadata; BMP has no room for one): the input's name and SHA-256, the\n"
    "algorithm, chunk size, seed, size, zoom, centre, background and transparency, as one line of\n"
    "JSON. --recipe also writes it to a file. --from-recipe takes a recipe file or a PNG or SVG\n"
    "picture; its settings apply unless given on the command line, and its input is found next to\n"
    "the recipe, then in the current folder, unless one is given. An input whose SHA-256 differs\n"
    "from the recipe's is refused.\n"
    "\n"
    "Video: --video OUT.mp4 writes a video of the picture growing in time with the sound of the one\n"
    "input, with the sound (H.264 and AAC in .mp4 or .mkv, VP9 and Opus in .webm); --size defaults\n"
    "to 1280x720 and its sides must be even, at most 8192x4352 pixels in all and 16384 a side.\n"
    "--video is the only output: no -o, --shapes or --analysis with it. --opaque paints the\n"
    "background of a recipe that leaves it out, for JPEG, BMP or video. --video FOLDER/ (a path\n"
    "ending in '/', or an existing folder not named .mp4, .mkv or .webm) takes any number of\n"
    "inputs and folders and writes one video per input into it, named and mirrored as images are\n"
    "but ending in .mp4 (Artist/Album/03 Song.flac gives FOLDER/Artist/Album/03 Song.mp4), with -j,\n"
    "--update, --shard and --status as for images; each such video carries its recipe, with \"fps\"\n"
    "and \"crf\", in its comment tag.\n"
    "\n"
    "--shapes, --analysis and --at take a single input. Shape lines read\n"
    "  {\"kind\":2,\"geometry\":[cx,cy,rad],\"fill\":true,\"color\":[r,g,b,a],\"chunk\":3}\n"
    "(kinds 0 point, 1 line, 2 circle, 3 rectangle, 4 triangle; points and lines carry no fill;\n"
    "chunk: the index of the chunk that drew the shape),\n"
    "analysis lines read {\"chunk\":0,\"entry\":[440,1000],\"level\":12345.678}. Numbers are written\n"
    "in their shortest exact form; a value that is not finite is written as null.\n"
    "--at X,Y prints one JSON line on standard output about the topmost shape painted at pixel\n"
    "(X, Y) of the picture (0,0 is the top left pixel): its kind and colour, the chunk that drew it,\n"
    "the chunk's time in the file, its peak frequencies and level, the algorithm, chunk size and\n"
    "file; \"shape\" is null when no shape is there.\n"
    "\n"
    "Exit status: 0 when every input was rendered and saved; 1 when an input could not be loaded,\n"
    "did not match its recipe, or an output could not be written (the other inputs are still\n"
    "rendered), when a recipe could not be read, when a video encoder is missing, or when an output\n"
    "would overwrite an input or another output (then nothing is rendered); 2 for a usage error: an\n"
    "option, its value or the number of inputs not understood. Every failure is told in one line on\n"
    "standard error.\n"
    "\n"
    "Folders: a folder among the inputs stands for the sound files under it at any depth, found by\n"
    "content as above (links followed, each folder once; other files passed over), and their images\n"
    "mirror the tree under the output folder: Artist/Album/03 Song.flac gives OUT/Artist/Album/03\n"
    "Song.png. Found files whose images would be one file fail each with a line naming the others,\n"
    "before anything is rendered; the rest are rendered. -j renders that many inputs at once\n"
    "(default: one per core); the pictures are the same whatever the number. --update keeps an image\n"
    "that carries the recipe of this very render (the input's SHA-256, every setting, the version;\n"
    "any seed unless --seed is given) and renders the rest, so a run cut short is finished by\n"
    "running it again. --shard I/N renders only the inputs of shard I of N, chosen by a hash of each\n"
    "input's path below the folder given (or the path given), so N machines share a library with no\n"
    "coordination. SIGINT and SIGTERM stop the start of new inputs; those under way are finished,\n"
    "and the exit status is 130 or 143. With a folder or any of -j, --update, --shard and --status\n"
    "the run ends with one summary line; --status writes one JSON Lines record per input as it ends:\n"
    "input, output, outcome (rendered, kept, failed), reason, warning, seconds. A warning never\n"
    "fails an input. --list-inputs prints the inputs a run would render, for scripts that hand\n"
    "them to other machines one by one (tools/parallel_library.sh --transfer): each path below its\n"
    "folder (or as given), ended by a NUL byte; a folder that cannot be read gives a line on\n"
    "standard error and exit status 1.";

QString usageError(const QString &reason)
{
    // Every usage error reads as one line, for example "sonoquill-render: No input file given. See
    // --help." followed by a line feed.
    return QStringLiteral("sonoquill-render: ") + reason + QStringLiteral(" See --help.\n");
}

std::optional<QSize> parseSize(const QString &text)
{
    // Each side has at most nine digits, so toInt cannot overflow an int. "1200x800" and
    // "1200X800" match; "1200 x 800" and "-5x5" do not. A side of 0 or above maxPictureSide is
    // refused after the match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})[xX](\\d{1,9})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    if (w < 1 || h < 1 || w > maxPictureSide || h > maxPictureSide)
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
    // Exactly one comma is allowed. "1.5, -2" gives (1.5, -2) because parseFinite trims each part;
    // "1,2,3" and "1" are refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> x = parseFinite(parts[0]);
    const std::optional<double> y = parseFinite(parts[1]);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// A pixel "X,Y", each a whole number from 0.
std::optional<QPoint> parsePixel(const QString &text)
{
    // No sign and at most nine digits, so both conversions always succeed; the caller checks that
    // the pixel lies inside the picture.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9}),(\\d{1,9})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
}

// A whole number in [low, high].
std::optional<int> parseBounded(const QString &text, int low, int high)
{
    bool ok = false;
    // For example, parseBounded("8", 1, 1024) gives 8, while "0" or "abc" give nothing.
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parseSeed(const QString &text)
{
    // The digit pattern shuts out signs and spaces before conversion. A digit string above 2^64-1,
    // such as 18446744073709551616, makes toULongLong report failure and is refused as well.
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
    bool isNumber = false;
    // A text that reads as a whole number is looked up by number, so "3" finds algorithm number 3.
    // Any other text is looked up as a name. A null result means no match, and the caller turns it
    // into a usage error.
    const int number = text.toInt(&isNumber);
    return isNumber ? algorithmByNumber(number) : algorithmByName(text);
}

QString joinSizes(const std::vector<int> &sizes, const QString &separator)
{
    // For example, {1024, 2048, 4096} with ", " gives "1024, 2048, 4096"; an empty vector gives an
    // empty text.
    QStringList texts;
    for (int size : sizes)
        texts << QString::number(size);
    return texts.join(separator);
}

// Where the input named by a recipe is looked for: next to the recipe, then in the current folder.
QString recipeInput(const QString &recipeFile, const QString &source)
{
    // For a recipe "dir/r.json" naming "a.wav", dir/a.wav is used when it exists; otherwise
    // "a.wav" stays relative to the current folder. QDir::filePath returns an absolute source
    // unchanged.
    const QString besideRecipe = QFileInfo(recipeFile).dir().filePath(source);
    return QFileInfo::exists(besideRecipe) ? besideRecipe : source;
}

// Decides where each input's image goes; a Failure when that can't work.
Result<void> planImages(RenderOptions &options, const QString &output, bool outputGiven, bool foldersGiven,
                        const QString &suffix = QStringLiteral(".png"))
{
    // A folder is meant when -o is given and any of these hold: several inputs, a folder among
    // them, an existing folder at the -o path, or a trailing slash. A single input with a file
    // path gets that path as its one image.
    const bool toFolder = outputGiven && (options.inputs.size() > 1 || foldersGiven || QFileInfo(output).isDir() ||
                                          output.endsWith(QLatin1Char('/')));
    if (outputGiven && !toFolder) {
        // The suffix must name a picture format here, because later steps, including the
        // transparency and size checks, look each image's format up from its path.
        if (!pictureFormatForPath(output))
            return Failure{QStringLiteral("%1 does not end in the suffix of a picture format (png, jpg, bmp, svg, pdf).")
                               .arg(output)};
        options.images << output;
    } else {
        // Without -o, images land in the current folder under bare names, and outputFolder stays
        // empty.
        const QDir folder(outputGiven ? output : QStringLiteral("."));
        if (outputGiven)
            options.outputFolder = output;
        for (int i = 0; i < options.inputs.size(); ++i) {
            // completeBaseName drops only the last suffix, so "live.take.flac" becomes
            // "live.take.png", or "live.take.mp4" for a video folder.
            const QString name = QFileInfo(options.inputs[i]).completeBaseName() + suffix;
            // Inputs found by walking a folder have a non-empty walkedFrom. Their path comes from
            // mirroredImage with their key below that folder, so the tree is repeated under the
            // output. This indexes walkedFrom, which the caller pads to one entry per input before
            // any call.
            if (!options.walkedFrom[i].isEmpty())
                options.images << mirroredImage(options.outputFolder, inputKey(options, i), suffix);
            else
                options.images << (outputGiven ? folder.filePath(name) : name);
        }
    }

    return {};
}

} // namespace

ParsedCommand parseRenderCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    // With this mode, "-oout.png" is read as -o with the value out.png, and "-xy" as -x -y,
    // instead of as one word option; long options need two dashes.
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
    // The help text quotes maxPictureSide, so it follows the constant that parseSize enforces.
    const QCommandLineOption sizeOption(
        QStringLiteral("size"),
        QStringLiteral("Picture size in pixels (PDF: points), each side 1 to %1. Default 1200x800.").arg(maxPictureSide),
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
    const QCommandLineOption atOption(
        QStringLiteral("at"),
        QStringLiteral("Print, as one JSON line, which shape is painted at pixel X,Y of the picture and the moment "
                       "of sound that drew it."),
        QStringLiteral("X,Y"));
    const QCommandLineOption transparentOption(
        QStringLiteral("transparent"), QStringLiteral("Leave the background out (PNG, SVG, PDF); the border stays."));
    const QCommandLineOption opaqueOption(
        QStringLiteral("opaque"),
        QStringLiteral("Paint the background even when the recipe leaves it out (for JPEG, BMP or a video)."));
    const QCommandLineOption recipeOption(QStringLiteral("recipe"),
                                          QStringLiteral("Write the picture's recipe as a JSON file."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption fromRecipeOption(
        QStringLiteral("from-recipe"),
        QStringLiteral("Paint again from a recipe: a recipe JSON file or a PNG or SVG picture carrying one."),
        QStringLiteral("FILE"));
    const QCommandLineOption videoOption(
        QStringLiteral("video"),
        QStringLiteral("Write a video of the picture growing with the sound instead of an image; format by suffix "
                       "(.mp4, .mkv, .webm), or a folder (ending in '/') for one .mp4 per input."),
        QStringLiteral("OUT.mp4"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"),
                                       QStringLiteral("Video frames per second, 1 to 240. Default 30."),
                                       QStringLiteral("N"));
    const QCommandLineOption crfOption(QStringLiteral("crf"),
                                       QStringLiteral("Video quality, 0 (best) to 51. Default 23."),
                                       QStringLiteral("N"));
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
                                        QStringLiteral("Inputs rendered at once, 1 to 1024. Default: one per core."),
                                        QStringLiteral("N"));
    const QCommandLineOption statusOption(
        QStringLiteral("status"), QStringLiteral("Write one JSON Lines record per input as it ends."),
        QStringLiteral("FILE"));
    const QCommandLineOption updateOption(
        QStringLiteral("update"),
        QStringLiteral("Keep an image that carries the recipe of this very render; render the others."));
    const QCommandLineOption shardOption(
        QStringLiteral("shard"),
        QStringLiteral("Render only shard I of N (0 <= I < N), split by each input's path below its folder."),
        QStringLiteral("I/N"));
    const QCommandLineOption listInputsOption(
        QStringLiteral("list-inputs"),
        QStringLiteral("Print the inputs the run would render (of its shard), each as its path below the folder "
                       "given and ended by a NUL byte, and exit."));
    const QCommandLineOption listOption(QStringLiteral("list-algorithms"),
                                        QStringLiteral("List the algorithms with their chunk sizes and exit."));
    const QCommandLineOption listFormatsOption(QStringLiteral("list-formats"),
                                               QStringLiteral("List the picture and sound formats and exit."));
    // Qt's own help and version switches are registered here; the returned options are kept for
    // the isSet checks below.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addOptions({algorithmOption, chunkOption, outputOption, sizeOption, zoomOption, centerOption,
                       backgroundOption, transparentOption, opaqueOption, seedOption, shapesOption, analysisOption,
                       recipeOption, atOption, fromRecipeOption, videoOption, fpsOption, crfOption, jobsOption,
                       statusOption, updateOption, shardOption, listInputsOption, listOption, listFormatsOption});
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("The sound files to render (WAV, MP3, FLAC, ...), and folders holding them."),
                                 QStringLiteral("INPUT [INPUT ...]"));

    ParsedCommand command;
    // Every usage error leaves through here. The command gets UsageError and the text from
    // usageError, and is returned by value, so the caller sees no half-filled options.
    const auto fail = [&](const QString &reason) {
        command.action = ParsedCommand::UsageError;
        command.text = usageError(reason);
        return command;
    };

    // Unknown options and missing values stop parsing, with Qt's own error text as the reason.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help, version and the two listings are answered before any input or option value is checked,
    // so they work without inputs and ignore any other bad options.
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

    if (parser.isSet(listFormatsOption)) {
        command.action = ParsedCommand::ListFormats;
        return command;
    }

    RenderOptions &options = command.options;
    options.inputs = parser.positionalArguments();
    // expandFolderInputs works on the raw positional list. Its result, foldersGiven, later turns
    // on batch mode and counts as "more than one input" for the single-input outputs.
    const bool foldersGiven = expandFolderInputs(options);
    // --from-recipe is read before every other setting, because its run and view settings become
    // the defaults that the options below override.
    if (parser.isSet(fromRecipeOption)) {
        const QString file = parser.value(fromRecipeOption);
        if (options.inputs.size() > 1 || foldersGiven)
            return fail(QStringLiteral("--from-recipe takes a single input."));
        const Result<Recipe> read = Recipe::read(file);
        // A recipe that cannot be read makes a Refused command, not a usage error, and its line
        // carries the reader's reason.
        if (!read) {
            command.action = ParsedCommand::Refused;
            command.text = QStringLiteral("The recipe %1 could not be used: %2.").arg(file, read.failure().reason);
            return command;
        }
        options.fromRecipe = *read;
        options.fromRecipePath = file;
        // The recipe's settings are the defaults that the options below may override.
        const Recipe &recipe = *options.fromRecipe;
        options.run = recipe.run;
        // The recipe's input name is cleared from the run. The input to render comes from the
        // command line, or from recipeInput when none was given.
        options.run.input.clear();
        options.view = recipe.view;
        if (options.inputs.isEmpty())
            options.inputs << recipeInput(file, recipe.run.input);
    }
    // Only a command line with no positional argument and no input from a recipe is refused here.
    // Positional arguments that left options.inputs empty still get past this check.
    if (parser.positionalArguments().isEmpty() && options.inputs.isEmpty())
        return fail(QStringLiteral("No input file given."));
    options.walkedFrom.reserve(options.inputs.size());
    // Pads walkedFrom with empty entries until it has one per input; inputs named directly or
    // taken from a recipe get an empty entry, and planImages reads walkedFrom by index.
    while (options.walkedFrom.size() < options.inputs.size())
        options.walkedFrom << QString();

    // Without -j, as many inputs run at once as Qt counts hardware threads.
    options.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobsOption)) {
        const std::optional<int> jobs = parseBounded(parser.value(jobsOption), 1, 1024);
        if (!jobs)
            return fail(QStringLiteral("-j takes a whole number from 1 to 1024, not \"%1\".").arg(parser.value(jobsOption)));
        options.jobs = *jobs;
    }
    // --status with an empty value is refused. Without --status, statusPath is empty.
    if (parser.isSet(statusOption) && parser.value(statusOption).isEmpty())
        return fail(QStringLiteral("--status needs a path."));
    options.statusPath = parser.value(statusOption);
    if (parser.isSet(shardOption)) {
        // On a mismatch, captured() gives empty texts and toInt turns them into 0, so reading both
        // fields before the check does no harm. "2/4" gives shard 2 of 4; "0/0" and "4/4" fail
        // because the index must be below the count.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})/(\\d{1,9})$"));
        const QRegularExpressionMatch m = pattern.match(parser.value(shardOption));
        options.shardIndex = m.captured(1).toInt();
        options.shardCount = m.captured(2).toInt();
        if (!m.hasMatch() || options.shardIndex >= options.shardCount)
            return fail(QStringLiteral("--shard takes I/N, whole numbers with 0 <= I < N, not \"%1\".")
                            .arg(parser.value(shardOption)));
    }
    // --list-inputs is answered here, after the shard is known, so the listing covers only this
    // shard's inputs; the algorithm, view and output options are never checked for it.
    if (parser.isSet(listInputsOption)) {
        command.action = ParsedCommand::ListInputs;
        return command;
    }
    options.update = parser.isSet(updateOption);
    // Batch mode is on for any folder, -j, --status, --update or --shard; a video folder sets it
    // further down.
    options.batch = foldersGiven || parser.isSet(jobsOption) || parser.isSet(statusOption) || options.update ||
                    parser.isSet(shardOption);

    // Starts from the run's algorithm, which is the recipe's when a recipe was read, and replaces
    // it only when -a is given.
    const AlgorithmInfo *algorithm = algorithmByNumber(options.run.algorithm);
    if (parser.isSet(algorithmOption)) {
        algorithm = parseAlgorithm(parser.value(algorithmOption));
        if (!algorithm)
            return fail(QStringLiteral("Unknown algorithm \"%1\"; see --list-algorithms.")
                            .arg(parser.value(algorithmOption)));
        options.run.algorithm = algorithm->number;
    }

    // The recipe's chunk size is checked against the chosen algorithm before -c is read. An
    // unoffered recipe size is therefore refused only when -c does not replace it. An -a that
    // changes the algorithm can make the recipe's size unoffered, and the message points to -c.
    const std::vector<int> &offered = chunkSizes(algorithm->chunkSizes);
    const bool recipeChunkOffered =
        std::find(offered.begin(), offered.end(), options.run.chunkSize) != offered.end();
    if (options.fromRecipe && !parser.isSet(chunkOption) && !recipeChunkOffered)
        return fail(QStringLiteral("The recipe's chunk size %1 is not offered for %2; choose one of %3 with -c.")
                        .arg(options.run.chunkSize)
                        .arg(QLatin1String(algorithm->name), joinSizes(offered, QStringLiteral(", "))));
    if (parser.isSet(chunkOption)) {
        bool ok = false;
        // For example, -c 16384 passes only if 16384 is among the offered sizes; "-c 4k" fails
        // toInt and is reported with the raw text.
        options.run.chunkSize = parser.value(chunkOption).toInt(&ok);
        if (!ok || std::find(offered.begin(), offered.end(), options.run.chunkSize) == offered.end())
            return fail(QStringLiteral("Chunk size %1 is not offered for %2; choose one of %3.")
                            .arg(parser.value(chunkOption), QLatin1String(algorithm->name),
                                 joinSizes(offered, QStringLiteral(", "))));
    }

    if (parser.isSet(sizeOption)) {
        const std::optional<QSize> size = parseSize(parser.value(sizeOption));
        if (!size)
            return fail(QStringLiteral("--size takes WxH, each side a whole number from 1 to %1, not \"%2\".")
                            .arg(maxPictureSide)
                            .arg(parser.value(sizeOption)));
        // --size replaces the recipe's or default size; for a single video or video folder without
        // --size, the video check below sets 1280x720 instead.
        options.view.size = *size;
    }
    if (parser.isSet(zoomOption)) {
        const std::optional<double> zoom = parseFinite(parser.value(zoomOption));
        // minZoom and maxZoom bound the value here; the message states the range as 1 to 1000.
        if (!zoom || *zoom < minZoom || *zoom > maxZoom)
            return fail(QStringLiteral("--zoom takes a number from 1 to 1000, not \"%1\".").arg(parser.value(zoomOption)));
        options.view.zoom = *zoom;
    }
    if (parser.isSet(centerOption)) {
        const std::optional<QPointF> center = parseCenter(parser.value(centerOption));
        if (!center)
            return fail(QStringLiteral("--center takes two numbers X,Y, not \"%1\".").arg(parser.value(centerOption)));
        options.view.center = *center;
    }
    if (parser.isSet(backgroundOption)) {
        const QString name = parser.value(backgroundOption);
        // The colour is built only after isValidColor accepts the text, so options.view.background
        // never receives an invalid colour from here.
        if (!QColor::isValidColor(name))
            return fail(QStringLiteral("--background takes #rrggbb or a colour name, not \"%1\".").arg(name));
        options.view.background = QColor(name);
    }
    if (parser.isSet(seedOption)) {
        // run.seed is an optional. It takes the parse result directly, so it is empty only for
        // rejected text, which then fails.
        options.run.seed = parseSeed(parser.value(seedOption));
        if (!options.run.seed)
            return fail(QStringLiteral("--seed takes a whole number from 0 to 18446744073709551615, not \"%1\".")
                            .arg(parser.value(seedOption)));
    }

    // With neither switch, the recipe's or default transparency stays; with one, it sets
    // transparency to true or false.
    if (parser.isSet(transparentOption) && parser.isSet(opaqueOption))
        return fail(QStringLiteral("--transparent and --opaque exclude each other."));
    if (parser.isSet(transparentOption) || parser.isSet(opaqueOption))
        options.view.transparent = parser.isSet(transparentOption);

    // --shapes, --analysis and --recipe each need a non-empty path and a single input that no
    // folder expanded into. names().constFirst() gives the word used in the message.
    for (const QCommandLineOption *listOutput : {&shapesOption, &analysisOption, &recipeOption}) {
        if (!parser.isSet(*listOutput))
            continue;
        const QString name = listOutput->names().constFirst();
        if (parser.value(*listOutput).isEmpty())
            return fail(QStringLiteral("--%1 needs a path.").arg(name));
        if (options.inputs.size() > 1 || foldersGiven)
            return fail(QStringLiteral("--%1 takes a single input.").arg(name));
    }
    // A video folder's videos carry their recipe as images do; a single video keeps none. A
    // folder named like a video stays the output that a save refuses, as it always was.
    const QString videoValue = parser.value(videoOption);
    // A video folder is a value ending in '/', or an existing folder whose name has no video
    // container suffix. An existing folder named like a video, such as "x.mp4", is taken as a
    // single video path instead.
    const bool videoFolder =
        parser.isSet(videoOption) &&
        (videoValue.endsWith(QLatin1Char('/')) ||
         (QFileInfo(videoValue).isDir() && !VideoEncoder::containerForPath(videoValue)));
    // --update allows only images or a video folder; any of these other outputs makes it a usage
    // error that names the option to drop.
    for (const QCommandLineOption *listOutput :
         {&shapesOption, &analysisOption, &recipeOption, &atOption, &videoOption})
        if (options.update && parser.isSet(*listOutput) && !(videoFolder && listOutput == &videoOption))
            return fail(QStringLiteral("--update keeps images only; drop --%1.").arg(listOutput->names().constFirst()));
    options.shapesPath = parser.value(shapesOption);
    if (parser.isSet(atOption)) {
        const std::optional<QPoint> at = parsePixel(parser.value(atOption));
        if (!at)
            return fail(QStringLiteral("--at takes two whole numbers X,Y, not \"%1\".").arg(parser.value(atOption)));
        // The pixel must lie inside the picture as sized so far: for 1200x800, x runs from 0 to
        // 1199 and y from 0 to 799.
        if (!QRect(QPoint(0, 0), options.view.size).contains(*at))
            return fail(QStringLiteral("--at %1,%2 lies outside the %3x%4 picture.")
                            .arg(at->x())
                            .arg(at->y())
                            .arg(options.view.size.width())
                            .arg(options.view.size.height()));
        if (options.inputs.size() > 1 || foldersGiven)
            return fail(QStringLiteral("--at takes a single input."));
        // options.at is set only once the pixel has passed every check above.
        options.at = at;
    }
    options.analysisPath = parser.value(analysisOption);
    options.recipePath = parser.value(recipeOption);

    // A video folder records only the folder here; its video paths are planned at the end, the way
    // images are.
    if (videoFolder) {
        options.videoFolder = videoValue;
    } else if (parser.isSet(videoOption)) {
        options.videoPath = videoValue;
        // containerForPath picks the container from the suffix; an empty result means the suffix
        // is none of .mp4, .mkv or .webm.
        if (!VideoEncoder::containerForPath(options.videoPath))
            return fail(QStringLiteral("--video takes a file ending in .mp4, .mkv or .webm, not \"%1\".")
                            .arg(options.videoPath));
        if (options.inputs.size() > 1 || foldersGiven)
            return fail(QStringLiteral("--video takes a single input."));
    }
    if (parser.isSet(videoOption)) {
        // constLast gives the long name, so -o is reported as --output.
        for (const QCommandLineOption *other : {&outputOption, &shapesOption, &analysisOption, &recipeOption, &atOption})
            if (parser.isSet(*other))
                return fail(QStringLiteral("--video is the only output; drop --%1.").arg(other->names().constLast()));
        if (options.view.transparent)
            return fail(QStringLiteral("A video cannot have a transparent background."));
        // A video without --size gets 1280x720 even when a recipe gave another size. The sides
        // must then be even, so 1281x720 fails.
        if (!parser.isSet(sizeOption))
            options.view.size = QSize(1280, 720);
        if (options.view.size.width() % 2 || options.view.size.height() % 2)
            return fail(QStringLiteral("A video's --size needs even sides, not %1x%2.")
                            .arg(options.view.size.width())
                            .arg(options.view.size.height()));
    }
    // The fps and crf checks share one loop over (option, field, low, high). field points into
    // options, so a value that passes is written straight into fps or crf. Each option needs
    // --video and a whole number within its range; for example, --crf 52 exceeds maxCrf and fails.
    for (const auto &[option, field, low, high] : {std::tuple{&fpsOption, &options.fps, 1, maxFps},
                                                   std::tuple{&crfOption, &options.crf, 0, maxCrf}}) {
        if (!parser.isSet(*option))
            continue;
        const QString name = option->names().constFirst();
        if (!parser.isSet(videoOption))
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
    // A single video has no image paths; Render is returned without planning any.
    if (!options.videoPath.isEmpty()) {
        command.action = ParsedCommand::Render;
        return command;
    }
    // A video folder reuses planImages with ".mp4", so options.images holds the video paths. Its
    // result is not checked because the folder test above sends planImages down its folder branch,
    // which returns no Failure.
    if (!options.videoFolder.isEmpty()) {
        options.batch = true;
        planImages(options, options.videoFolder, true, foldersGiven, QStringLiteral(".mp4"));
        command.action = ParsedCommand::Render;
        return command;
    }

    const bool outputGiven = parser.isSet(outputOption);
    // -o given with an empty value is a usage error, told apart from -o not given at all.
    if (outputGiven && parser.value(outputOption).isEmpty())
        return fail(QStringLiteral("-o needs a path."));
    // An -o that names a single file with no picture suffix comes back as planImages' Failure and
    // is reported as a usage error.
    if (const Result<void> planned = planImages(options, parser.value(outputOption), outputGiven, foldersGiven); !planned)
        return fail(planned.failure().reason);
    // Every image path has a format here: a single path passed the suffix check in planImages, and
    // folder images end in .png. A transparent view needs a format that has transparency.
    if (options.view.transparent)
        for (const QString &image : options.images)
            if (!pictureFormatForPath(image)->transparency)
                return fail(QStringLiteral("%1 cannot have a transparent background; PNG, SVG and PDF can.").arg(image));
    // Known before anything is rendered, so said then.
    for (const QString &image : options.images)
        if (const Result<void> fits = checkPictureSize(options.view.size, pictureFormatForPath(image)->format); !fits) {
            command.action = ParsedCommand::Refused;
            command.text = fits.failure().reason;
            return command;
        }

    command.action = ParsedCommand::Render;
    return command;
}

QString algorithmListing()
{
    // One line per algorithm: its number, its name and its offered chunk sizes joined by spaces,
    // with the three fields separated by tabs.
    QString text;
    for (const AlgorithmInfo &info : algorithmCatalogue())
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(info.number)
                    .arg(QLatin1String(info.name), joinSizes(chunkSizes(info.chunkSizes), QStringLiteral(" ")));
    return text;
}

QString formatListing()
{
    QString text;
    // Picture formats come first: name, suffixes, and "raster" or "vector", with ", transparent
    // background" added where the format supports it.
    for (const PictureFormatInfo &info : pictureFormats())
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(QLatin1String(info.name), info.suffixes.join(QLatin1Char(' ')),
                         QLatin1String(info.vector ? "vector" : "raster") +
                             QLatin1String(info.transparency ? ", transparent background" : ""));
    // The sound formats read, for the reader's sake: the file's content decides, not its suffix.
    static const char *const soundFormats[][3] = {
        {"WAV", "wav", "sound in: integer PCM as stored; extensible and float WAV decoded"},
        {"FLAC", "flac", "sound in, lossless: its own samples"},
        {"ALAC", "m4a", "sound in, lossless: its own samples"},
        {"AIFF", "aif aiff", "sound in, lossless: its own samples"},
        {"WavPack", "wv", "sound in, lossless: its own samples"},
        {"MP3", "mp3", "sound in, lossy: 16-bit, gapless"},
        {"AAC", "m4a aac", "sound in, lossy: 16-bit"},
        {"Vorbis", "ogg oga", "sound in, lossy: 16-bit"},
        {"Opus", "opus ogg", "sound in, lossy: 16-bit, 48000 Hz"},
        {"other", "*", "sound in: whatever FFmpeg decodes, found by content, its first audio stream"},
    };
    // Each row of the sound table is printed in the same tab-separated layout as the picture
    // formats: name, suffixes, note.
    for (const auto &format : soundFormats)
        text += QStringLiteral("%1\t%2\t%3\n").arg(QLatin1String(format[0]), QLatin1String(format[1]),
                                                    QLatin1String(format[2]));
    return text;
}
