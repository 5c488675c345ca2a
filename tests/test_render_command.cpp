// The sonoquill-render program, run as a separate process on generated WAV files: pictures,
// analysis and shape lists, seeds, several inputs, usage errors and failures.

#include "brush/PaintBrush.h"
#include "model/RenderList.h"
#include "model/ShapeOrigin.h"
#include "sound/ChunkAnalysis.h"
#include "support/BrushEasel.h"
#include "support/FileFaults.h"
#include "support/ProgramRun.h"
#include "support/WavFixtures.h"

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <csignal>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <tuple>

using namespace WavFixtures;

Q_DECLARE_METATYPE(WavFixtures::WavFixture)

namespace {

// Path of the program under test, fixed when the test is built; initTestCase stops the whole run
// early if no executable file is found there.
const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);
// Sample rate the bin arithmetic below assumes: bin b of an n-frame chunk sits at b × 44100 / n
// Hz, e.g. bin 8 of 1024 at 344.53125 Hz.
constexpr double rate = 44100.0;

// Outcome of one child run. It keeps its defaults (not finished, exit -1, empty output) when the
// program could not be started or waited for, so every check on it then fails visibly.
struct Run {
    bool finished = false; // ended normally, not crashed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A child whose files cannot grow past a given size, as on a full disk.
class LimitedProcess : public QProcess {
public:
    // A negative limit leaves the child's file sizes unrestricted; render passes -1 unless a test
    // asks for a limit.
    explicit LimitedProcess(qint64 fileSizeLimit) : limit(fileSizeLimit) {}

protected:
    // Qt 5 calls this in the forked child just before it execs the program, so the limit binds the
    // renderer and never the test process itself.
    void setupChildProcess() override
    {
        if (limit >= 0)
            FileSizeLimit::applyForever(limit);
    }

private:
    qint64 limit;
};

// Runs the program to its end, its files limited to fileSizeLimit bytes when that is not
// negative. QT_QPA_PLATFORM is left unset unless `settings` name it: the program has to manage
// without a screen on its own.
// `settings` are put in the environment after that.
Run render(const QStringList &arguments, const QString &workingDirectory = QString(), qint64 fileSizeLimit = -1,
           const QProcessEnvironment &settings = QProcessEnvironment())
{
    // One process per call; the limit, the environment and the working folder all have to be set
    // before start.
    LimitedProcess process(fileSizeLimit);
    // Starts from the test's own environment, so PATH, library paths and the rest reach the
    // program unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Inserting after the removal lets a caller put QT_QPA_PLATFORM back, as
    // anyPlatformRunsHeadless does; a variable present in both sets takes the value from settings.
    environment.insert(settings);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(renderBinary, arguments);
    Run run;
    // -1 waits without a timeout for both steps, so a program that never ends hangs the test
    // rather than reporting half a run.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return run;
    // A run killed by a signal counts as not finished, though its exit code and output are still
    // collected below.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    // Both channels are read only after the end; QProcess keeps them apart by default, so stdout
    // and stderr can be checked separately.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString describe(const Run &run)
{
    // Used as the failure text of checks on a Run, so a failing row shows the exit code and what
    // the program said.
    return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(QString::fromLocal8Bit(run.err));
}

// Stereo 16-bit: chunk j of n frames holds a tone on bin leftBin(j) on the left and rightBin(j)
// on the right, so its peaks are exactly those bins' frequencies. `extra` frames follow that make
// no whole chunk.
WavFixture steppedTones(int n, int chunks, int extra, int firstLeft = 8, int firstRight = 20)
{
    WavFixture fixture;
    fixture.channels = 2;
    // The frame count is formed in 64 bits before the lambda splits it; chunk j of frame i is i /
    // n, so with n = 1024 frame 3000 lies in chunk 2, on left bin 14 and right bin 24. The extra
    // frames get chunk index `chunks`, which no whole chunk covers.
    fixture.frames = generateFrames(static_cast<qint64>(n) * chunks + extra, 2, [=](qint64 i, int c) {
        const int j = static_cast<int>(i / n);
        // Channel 0 climbs three bins per chunk from firstLeft and channel 1 two bins per chunk
        // from firstRight, so every chunk has its own pair of peaks.
        const int bin = c == 0 ? firstLeft + 3 * j : firstRight + 2 * j;
        return toneOnBin(i, n, bin, 6000);
    });
    return fixture;
}

double leftPeak(int n, int j, int firstLeft = 8) { return (firstLeft + 3 * j) * (rate / n); }
// Same for the right channel: for n = 1024 and j = 0, 20 × 43.06640625 = 861.328125 Hz, so the
// Frequency Dots mean of the two is 602.9296875 Hz.
double rightPeak(int n, int j, int firstRight = 20) { return (firstRight + 2 * j) * (rate / n); }

// 440 Hz on the left and 1000 Hz on the right, off every bin, so levels are far from round numbers;
// from frame cappedFrom on the right channel sings at 10 kHz, above the frequency cap.
WavFixture offBinTones(qint64 frames, qint64 cappedFrom)
{
    // acos(-1) yields pi without relying on a library constant.
    const double pi = std::acos(-1.0);
    WavFixture fixture;
    fixture.channels = 2;
    fixture.frames = generateFrames(frames, 2, [=](qint64 i, int c) {
        // Only the right channel changes at cappedFrom; the left stays at 440 Hz throughout.
        const double hz = c == 0 ? 440.0 : (i >= cappedFrom ? 10000.0 : 1000.0);
        // Amplitude 9000 plus a constant 37 on the right channel only, rounded to the nearest
        // whole sample value.
        return static_cast<qint64>(std::llround(9000 * std::sin(2 * pi * hz * i / rate) + 37 * c));
    });
    return fixture;
}

// The canvas transform, worked out on its own: [-1, 1]² fills the shorter side at zoom 1, world y
// grows upwards, the pan offset enters as x + cx and cy - y, pixels are truncated toward zero.
QPoint canvasPixel(QSize size, double zoom, QPointF center, double x, double y)
{
    // Worked for the default 1200 x 800 at zoom 1 and no pan: xr = 3 and yr = 2, so world (-1,
    // -0.19853515625), the first dot of dots.wav, lands at pixel (200, 479).
    const double w = size.width();
    const double h = size.height();
    // The longer side spans more world units: for a wide canvas xr = 2w/h, for a tall one yr =
    // 2h/w, and both shrink as zoom grows.
    const double xr = 2 * (w >= h ? w / h : 1.0) / zoom;
    const double yr = 2 * (w >= h ? 1.0 : h / w) / zoom;
    // static_cast<int> truncates toward zero, as the heading comment states; y is subtracted from
    // the pan so that larger world y moves up the picture.
    return QPoint(static_cast<int>((x + center.x()) / xr * w + w / 2),
                  static_cast<int>((center.y() - y) / yr * h + h / 2));
}

// Raw bit pattern of a double, so comparisons are exact: QCOMPARE on two doubles tolerates small
// differences, while comparing these integers does not.
std::uint64_t bits(double value)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// A JSON number written by the program, read back exactly; false unless the whole text is one.
bool readNumber(const QByteArray &text, double &value)
{
    const char *end = text.constData() + text.size();
    // from_chars rounds correctly, so text printed with enough digits reads back as the very same
    // double; it accepts no leading spaces or '+'.
    const std::from_chars_result result = std::from_chars(text.constData(), end, value);
    // Any trailing character, including a space after the number, makes the whole text fail.
    return result.ec == std::errc() && result.ptr == end;
}

bool readNumbers(const QByteArray &list, std::vector<double> &values)
{
    // values is cleared first, so a false return leaves only the numbers read before the bad item.
    values.clear();
    // An empty list, as in "[]", is read as no numbers rather than as one empty item that
    // from_chars would refuse.
    if (list.isEmpty())
        return true;
    // Splitting "1,,2" yields an empty item, which readNumber rejects, so a stray comma fails the
    // line.
    for (const QByteArray &item : list.split(',')) {
        double v = 0;
        if (!readNumber(item, v))
            return false;
        values.push_back(v);
    }
    return true;
}

// The lines of a JSON Lines file, each checked to be one JSON object.
QList<QByteArray> jsonLines(const QString &path, bool *ok)
{
    // ok is false when the file cannot be opened, when non-empty contents do not end in a line
    // feed, or when any non-empty line is not one JSON object; the lines found are returned either
    // way.
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    QList<QByteArray> lines;
    if (!*ok)
        return lines;
    // A missing final line feed is caught here, since the split below would hide it.
    const QByteArray all = file.readAll();
    *ok = all.isEmpty() || all.endsWith('\n');
    for (const QByteArray &line : all.split('\n')) {
        // The empty piece after the final line feed is skipped, and so is any blank line between
        // records.
        if (line.isEmpty())
            continue;
        *ok = *ok && QJsonDocument::fromJson(line).isObject();
        lines << line;
    }
    return lines;
}

// One shape line as parsed; after a failed parse the defaults (kind -1, colour all -1, chunk -2)
// may still be in place.
struct ShapeLine {
    int kind = -1;
    std::vector<double> geometry;
    bool hasFill = false;
    bool fill = false;
    int color[4] = {-1, -1, -1, -1};
    int chunk = -2;
};

// The pattern fixes the exact key order and allows no spaces, so output with reordered keys or
// extra whitespace fails the test even though it is valid JSON.
bool parseShapeLine(const QByteArray &line, ShapeLine &shape)
{
    // Static, so the expression is compiled once for all lines; group 3 is the whole optional fill
    // member and group 4 its value.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{\"kind\":(\\d+),\"geometry\":\\[([^\\]]*)\\](,\"fill\":(true|false))?,"
        "\"color\":\\[(\\d+),(\\d+),(\\d+),(\\d+)\\],\"chunk\":(-?\\d+)\\}$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return false;
    shape.kind = m.captured(1).toInt();
    // A present fill member makes group 3 non-empty; without it the captured length is 0 and fill
    // stays false.
    shape.hasFill = m.capturedLength(3) > 0;
    shape.fill = m.captured(4) == QLatin1String("true");
    for (int i = 0; i < 4; ++i)
        shape.color[i] = m.captured(5 + i).toInt();
    shape.chunk = m.captured(9).toInt();
    // Geometry is read last, so the other fields are already set when a bad number makes the
    // result false.
    return readNumbers(m.captured(2).toLatin1(), shape.geometry);
}

struct AnalysisLine {
    int chunk = -1;
    std::vector<double> entry;
    double level = -1;
};

// The level may be any text up to the closing brace; readNumber then insists it is one plain
// number, so null or NaN spellings fail.
bool parseAnalysisLine(const QByteArray &line, AnalysisLine &parsed)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{\"chunk\":(\\d+),\"entry\":\\[([^\\]]*)\\],\"level\":([^}]*)\\}$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return false;
    parsed.chunk = m.captured(1).toInt();
    // Both the entry and the level must read as exact numbers for the line to count.
    return readNumbers(m.captured(2).toLatin1(), parsed.entry) && readNumber(m.captured(3).toLatin1(), parsed.level);
}

// The file's analysis as the core computes it.
bool analyse(const QString &path, int n, FrequencyList &entries, std::vector<double> &levels)
{
    // Only AnalysisOutcome::Done counts; the callers then compare entries and levels, one item per
    // whole chunk, with the program's lines.
    return analyseFile(path, n, entries, levels) == AnalysisOutcome::Done;
}

struct DrawnShape {
    ShapeRecord record;
    int chunk; // the chunk that drew it, as its list's stamp names it
};

// The records the brush draws for that analysis, selected afresh on an empty picture.
std::vector<DrawnShape> drawnByBrush(int algorithm, std::uint64_t seed, const FrequencyList &entries,
                                     const std::vector<double> &levels)
{
    // A fresh easel on every call gives an empty picture and the algorithm's starting state, the
    // condition the program promises for each input.
    BrushEasel easel;
    easel.select(algorithm);
    // The seed is set before the run is bound and before any drawing; shapeLines passes the same 7
    // that it gives the program as --seed.
    easel.brush.seedRandom(seed);
    easel.brush.bindRun(std::make_shared<FrequencyList>(entries));
    // Each chunk is drawn in order with its index and level, so levels must hold at least
    // entries.size() items; analyse supplies equal counts.
    for (size_t i = 0; i < entries.size(); ++i)
        easel.brush.draw(entries[i], static_cast<int>(i), levels[i]);
    std::vector<DrawnShape> drawn;
    for (const ShapeRecord &record : easel.records())
        drawn.push_back({record, easel.rl.stampOf(record).chunk});
    return drawn;
}

// Empty on a failed open, which callers cannot tell from an empty file; seeds relies on a rendered
// shape list never being empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Algorithm a has name algorithmNames[a - 1]; listAlgorithms checks that the program lists them in
// this order.
const QStringList algorithmNames{
    QStringLiteral("Frequency Dots"),    QStringLiteral("Dynamite"),          QStringLiteral("Ball of Yarn"),
    QStringLiteral("3-D Symmetry"),      QStringLiteral("Spirograph"),        QStringLiteral("Colorful Void"),
    QStringLiteral("Vortex"),            QStringLiteral("Illuminate Snake"),  QStringLiteral("Triangle Stacker"),
    QStringLiteral("Spiraling Circles"), QStringLiteral("Circulating Squares"), QStringLiteral("Sporadic Squares")};

} // namespace

class TestRenderCommand : public QObject {
    Q_OBJECT

private:
    // Every fixture and run folder lives under this directory, which QTemporaryDir removes when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_dots;     // stepped tones, 6 chunks of 1024 and 100 frames over
    QString m_long;     // stepped tones, 6 chunks of 16384
    QString m_other;    // stepped tones, 12 chunks of 16384 on other bins
    QString m_bursts;   // 10 s of silence with a 1 kHz burst at 3 s and a 2.5 kHz burst at 7 s
    QString m_text;     // not a WAV file
    // Counter behind freshFolder's names run1, run2 and so on; it only grows, so no two rows share
    // a folder.
    int m_folders = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A fresh, empty folder for one test row.
    QString freshFolder()
    {
        const QString folder = path(QStringLiteral("run%1").arg(++m_folders));
        // Parent folders are made as needed; the result is not checked.
        QDir().mkpath(folder);
        return folder;
    }
    // Turns the placeholders of the data rows into real paths, replaced in the order dots, long,
    // text, dir; "%dir/picture" becomes the temporary folder's path followed by "/picture".
    QStringList expand(QStringList arguments) const
    {
        for (QString &a : arguments) {
            a.replace(QLatin1String("%dots"), m_dots);
            a.replace(QLatin1String("%long"), m_long);
            a.replace(QLatin1String("%text"), m_text);
            a.replace(QLatin1String("%dir"), m_dir.path());
        }
        return arguments;
    }

private slots:
    void initTestCase();

    void frequencyDotsPicture_data();
    void frequencyDotsPicture();
    void imageFormats_data();
    void imageFormats();
    void analysisLines_data();
    void analysisLines();
    void shapeLines_data();
    void shapeLines();
    void shapeAtPixel_data();
    void shapeAtPixel();
    void seeds_data();
    void seeds();
    void severalInputs_data();
    void severalInputs();
    void eachInputDrawnAfresh();
    void failures_data();
    void failures();
    void failedRunKeepsEarlierImage();
    void specialInputs_data();
    void specialInputs();
    void overwrites_data();
    void overwrites();
    void fullDisk_data();
    void fullDisk();
    void listAlgorithms();
    void helpAndVersion_data();
    void helpAndVersion();
    void listFormats();
    void recipeRepaints_data();
    void recipeRepaints();
    void recipeInputFound_data();
    void recipeInputFound();
    void loadsNoSoundSystem();
    void nonRegularOutputs_data();
    void nonRegularOutputs();
    void recipeFilesAreInputs_data();
    void recipeFilesAreInputs();
    void recipeReadingIsBounded_data();
    void recipeReadingIsBounded();
    void opaqueRepaintsATransparentRecipe_data();
    void opaqueRepaintsATransparentRecipe();
    void anyPlatformRunsHeadless_data();
    void anyPlatformRunsHeadless();
    void signalsRemoveTheTemporaryFile_data();
    void signalsRemoveTheTemporaryFile();
    void centreFarAway_data();
    void centreFarAway();
};

void TestRenderCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program must be in place and executable before any row runs; the failure message names
    // the path looked at.
    QVERIFY2(QFileInfo(renderBinary).isExecutable(), qPrintable(renderBinary));
    m_dots = path(QStringLiteral("dots.wav"));
    m_long = path(QStringLiteral("long.wav"));
    m_other = path(QStringLiteral("other.wav"));
    m_text = path(QStringLiteral("notes.wav"));
    // dots.wav: 6 chunks of 1024 frames plus 100, 6244 frames in all, so chunk size 1024 gives 6
    // whole chunks with 100 frames left over.
    QVERIFY(writeWav(m_dots, steppedTones(1024, 6, 100)));
    QVERIFY(writeWav(m_long, steppedTones(16384, 6, 0)));
    // other.wav starts on bins 30 and 50 instead of 8 and 20, so its pictures differ from
    // long.wav's; at twelve chunks of 16384 it is also the longest input here.
    QVERIFY(writeWav(m_other, steppedTones(16384, 12, 0, 30, 50)));
    QVERIFY(writeFile(m_text, "These are not the samples you are looking for.\n"));
    m_bursts = path(QStringLiteral("bursts.wav"));
    QVERIFY(writeWav(m_bursts, burstsInSilence(10, {{1000, 3.0, 1.0}, {2500, 7.0, 1.0}})));
}

// Frequency Dots: dot i of n at world x = 2i/n - 1 and y = mean/2000 - 0.5, radius 0.01, red.
void TestRenderCommand::frequencyDotsPicture_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<QColor>("background");

    // With no options: 1200 x 800, zoom 1, no pan, white background.
    QTest::newRow("defaults") << QStringList() << QSize(1200, 800) << 1.0 << QPointF(0, 0) << QColor(Qt::white);
    QTest::newRow("wide canvas") << QStringList{"--size", "600x400"} << QSize(600, 400) << 1.0 << QPointF(0, 0)
                                 << QColor(Qt::white);
    QTest::newRow("tall canvas") << QStringList{"--size", "300x500"} << QSize(300, 500) << 1.0 << QPointF(0, 0)
                                 << QColor(Qt::white);
    QTest::newRow("zoomed and panned")
        << QStringList{"--size", "600x400", "--zoom", "2.5", "--center", "0.3,-0.15"} << QSize(600, 400) << 2.5
        << QPointF(0.3, -0.15) << QColor(Qt::white);
    // "-0.4,0.2" after --center is taken as the option's value, not as an option of its own;
    // --size=500x500 covers the joined form.
    QTest::newRow("negative pan as separate value")
        << QStringList{"--size=500x500", "--center", "-0.4,0.2"} << QSize(500, 500) << 1.0 << QPointF(-0.4, 0.2)
        << QColor(Qt::white);
    // Expected colours are those the name and the hex give: navy is 0, 0, 128.
    QTest::newRow("named background") << QStringList{"--size", "600x400", "--background", "navy"} << QSize(600, 400)
                                      << 1.0 << QPointF(0, 0) << QColor(0, 0, 128);
    QTest::newRow("hex background") << QStringList{"--size", "600x400", "--background", "#336699"}
                                    << QSize(600, 400) << 1.0 << QPointF(0, 0) << QColor(0x33, 0x66, 0x99);
}

void TestRenderCommand::frequencyDotsPicture()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(QPointF, center);
    QFETCH(QColor, background);

    // Each row writes to the top temporary folder under its data tag with spaces made underscores,
    // e.g. zoomed_and_panned.png.
    const QString image = path(QStringLiteral("%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    // The options follow the input, so the program must accept options after file names.
    const Run run = render(QStringList{"-a", "1", "-c", "1024", "-o", image, m_dots} + options);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // The picture is the only product: nothing may appear on stdout.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.isEmpty(), run.err.constData()); // no progress line when stderr is no terminal

    QImage picture(image);
    QCOMPARE(picture.size(), size);
    const QRgb red = qRgba(255, 0, 0, 255);
    const QRgb black = qRgba(0, 0, 0, 255);
    // Two opposite corners must be black, while the middle column two rows from the top shows the
    // background colour.
    QCOMPARE(picture.pixel(0, 0), black);
    QCOMPARE(picture.pixel(size.width() - 1, size.height() - 1), black);
    QCOMPARE(picture.pixel(size.width() / 2, 2), background.rgba());

    // dots.wav has 6 whole chunks at chunk size 1024, hence 6 dots.
    const int n = 6;
    // World radius 0.01 scaled as in canvasPixel, half the shorter side per world unit, times
    // zoom. Default canvas: 0.01 × 800 / 2 = 4 px; the zoomed 600 x 400 row: 0.01 × 400 × 2.5 / 2
    // = 5 px.
    const double radius = 0.01 * std::min(size.width(), size.height()) * zoom / 2; // in pixels
    std::vector<QPoint> dots;
    int inside = 0;
    for (int i = 0; i < n; ++i) {
        const double mean = (leftPeak(1024, i) + rightPeak(1024, i)) / 2;
        // Dot i of 6 sits at x = 2i/6 - 1, from -1 to 2/3; its y is the mean of the chunk's two
        // peak frequencies over 2000, minus 0.5.
        const QPoint p = canvasPixel(size, zoom, center, 2.0 * i / n - 1, mean / 2000 - 0.5);
        dots.push_back(p);
        // Dots within radius + 2 pixels of an edge are not sampled, as the edge may cover or clip
        // them; they still count in the scan for stray red below.
        if (p.x() < radius + 2 || p.y() < radius + 2 || p.x() > size.width() - radius - 3 ||
            p.y() > size.height() - radius - 3)
            continue; // on or beyond the border
        ++inside;
        QVERIFY2(picture.pixel(p) == red, qPrintable(QStringLiteral("dot %1 at (%2, %3)").arg(i).arg(p.x()).arg(p.y())));
    }
    // At least three sampled dots keep the test from passing with nearly every dot off the canvas,
    // as a pan could cause.
    QVERIFY(inside >= 3);

    // Red only where a dot was drawn.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Full scan: every pure red pixel must lie within radius + 2 pixels of some expected
            // dot centre, in x and in y alike.
            if (picture.pixel(x, y) != red)
                continue;
            const bool nearDot = std::any_of(dots.begin(), dots.end(), [&](const QPoint &d) {
                return std::abs(d.x() - x) <= radius + 2 && std::abs(d.y() - y) <= radius + 2;
            });
            QVERIFY2(nearDot, qPrintable(QStringLiteral("stray red pixel at (%1, %2)").arg(x).arg(y)));
        }
}

void TestRenderCommand::imageFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    // Each row's bytes are how every file of that format begins.
    QTest::newRow("png") << "picture.png" << QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("jpg") << "picture.jpg" << QByteArray("\xff\xd8\xff", 3);
    QTest::newRow("jpeg") << "picture.jpeg" << QByteArray("\xff\xd8\xff", 3);
    QTest::newRow("bmp") << "picture.bmp" << QByteArray("BM", 2);
    // The suffix is matched without regard to case.
    QTest::newRow("suffix in capitals") << "PICTURE.PNG" << QByteArray("\x89PNG\r\n\x1a\n", 8);
}

void TestRenderCommand::imageFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    // Each row writes into its own folder, so a file left by an earlier row cannot satisfy the
    // checks.
    const QString image = QDir(freshFolder()).filePath(name);
    const Run run = render({"-c", "1024", "--size", "320x240", "-o", image, m_dots});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // The contents decide the format, not only the name: the file must start with the row's bytes
    // and also load at 320 x 240.
    QVERIFY(readAll(image).startsWith(magic));
    QCOMPARE(QImage(image).size(), QSize(320, 240));
}

// The analysis lines equal the core's chunk analysis of the file, bit for bit.
void TestRenderCommand::analysisLines_data()
{
    QTest::addColumn<WavFixture>("fixture");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("chunks");

    // 9 × 1024 + 300 frames give 9 whole chunks; from frame 7168, the start of chunk 7, the right
    // channel sings at 10 kHz, so chunks 7 and 8 meet the frequency cap.
    QTest::newRow("stereo off-bin tones, capped at the end") << offBinTones(1024 * 9 + 300, 1024 * 7) << 1024 << 9;
    // 4 chunks of 2048 and 17 frames over; the leftover frames must produce no line.
    QTest::newRow("stepped tones") << steppedTones(2048, 4, 17) << 2048 << 4;

    WavFixture mono8;
    mono8.bitsPerSample = 8;
    // One channel of 8-bit samples, three chunks of 4096, one tone on bin 50.
    mono8.frames = generateFrames(4096 * 3, 1, [](qint64 i, int) { return toneOnBin(i, 4096, 50, 90, 128); });
    QTest::newRow("mono 8-bit") << mono8 << 4096 << 3;

    WavFixture three24;
    three24.channels = 3;
    three24.bitsPerSample = 24;
    three24.sampleRate = 48000;
    // Three channels on bins 7, 18 and 29, each plus a term i × 7919 mod 613, between 0 and 612,
    // so no channel is a pure tone.
    three24.frames = generateFrames(1024 * 5, 3, [](qint64 i, int c) {
        return toneOnBin(i, 1024, 7 + 11 * c, 2000000.0 / (c + 1), 1000 * c) + (i * 7919 % 613);
    });
    QTest::newRow("three channels 24-bit at 48 kHz") << three24 << 1024 << 5;

    // 16383 frames, one short of a chunk of 16384: no chunk at all, so both dump files must exist
    // and be empty, which jsonLines accepts.
    QTest::newRow("shorter than one chunk") << steppedTones(16384, 0, 16383) << 16384 << 0;
}

void TestRenderCommand::analysisLines()
{
    QFETCH(WavFixture, fixture);
    QFETCH(int, chunk);
    QFETCH(int, chunks);

    // Each row's files go in their own folder, so a dump from an earlier row cannot pass for this
    // one.
    const QString folder = freshFolder();
    const QString wav = QDir(folder).filePath(QStringLiteral("input.wav"));
    const QString analysisFile = QDir(folder).filePath(QStringLiteral("analysis.jsonl"));
    const QString shapesFile = QDir(folder).filePath(QStringLiteral("shapes.jsonl"));
    QVERIFY(writeWav(wav, fixture));
    // The image is written alongside the two dumps; the run fails this test if any of the three is
    // missing.
    const Run run = render({"-c", QString::number(chunk), "--analysis", analysisFile, "--shapes", shapesFile,
                            "-o", QDir(folder).filePath(QStringLiteral("input.png")), wav});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("input.png"))));

    FrequencyList entries;
    std::vector<double> levels;
    // The expected values come from the same core analysis of the same file; its chunk count must
    // match the row's figure.
    QVERIFY(analyse(wav, chunk, entries, levels));
    QCOMPARE(static_cast<int>(entries.size()), chunks);

    bool ok = false;
    const QList<QByteArray> lines = jsonLines(analysisFile, &ok);
    QVERIFY(ok);
    QCOMPARE(lines.size(), chunks);
    for (int i = 0; i < chunks; ++i) {
        AnalysisLine line;
        // The raw line is the failure message, so a mismatch shows exactly what was written.
        QVERIFY2(parseAnalysisLine(lines[i], line), lines[i].constData());
        // Lines come in chunk order, numbered from 0.
        QCOMPARE(line.chunk, i);
        const FreqEntry &expected = entries[static_cast<size_t>(i)];
        QCOMPARE(line.entry.size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c)
            QCOMPARE(bits(line.entry[c]), bits(expected[c]));
        QCOMPARE(bits(line.level), bits(levels[static_cast<size_t>(i)]));
    }

    // One Frequency Dots circle per chunk.
    QCOMPARE(jsonLines(shapesFile, &ok).size(), chunks);
    QVERIFY(ok);
}

// The shape lines are the records that the brush draws from the same analysis: kind, geometry
// bit for bit in the kind's field order, fill for the kinds that have one, 8-bit colour.
void TestRenderCommand::shapeLines_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("chunk");

    // One row per algorithm number at chunk 16384, which every algorithm offers; long.wav then has
    // 6 chunks.
    for (int a = 1; a <= 12; ++a)
        QTest::newRow(qPrintable(algorithmNames[a - 1])) << QString::number(a) << a << 16384;
    // Names are matched without regard to case; on long.wav chunk 32768 gives 3 chunks and 4096
    // gives 24.
    QTest::newRow("by name in lower case") << QStringLiteral("triangle stacker") << 9 << 32768;
    QTest::newRow("by name in capitals") << QStringLiteral("SPIRALING CIRCLES") << 10 << 4096;
}

void TestRenderCommand::shapeLines()
{
    QFETCH(QString, algorithm);
    QFETCH(int, number);
    QFETCH(int, chunk);

    const QString folder = freshFolder();
    const QString shapesFile = QDir(folder).filePath(QStringLiteral("shapes.jsonl"));
    // Seed 7 on the command line is the seed drawnByBrush gets below, so even the random
    // algorithms must agree record for record.
    const Run run = render({"-a", algorithm, "-c", QString::number(chunk), "--seed", "7", "--shapes", shapesFile,
                            "-o", QDir(folder).filePath(QStringLiteral("picture.png")), m_long});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));

    FrequencyList entries;
    std::vector<double> levels;
    QVERIFY(analyse(m_long, chunk, entries, levels));
    const std::vector<DrawnShape> expected = drawnByBrush(number, 7, entries, levels);
    // An empty expectation would make the comparison below vacuous.
    QVERIFY(!expected.empty());

    bool ok = false;
    const QList<QByteArray> lines = jsonLines(shapesFile, &ok);
    QVERIFY(ok);
    QCOMPARE(static_cast<size_t>(lines.size()), expected.size());
    // Indexed by kind, which the QVERIFY on Point to Triangle guards before use; a circle's three
    // values are x, y and radius, as the Frequency Dots check below shows.
    const int fieldCount[] = {2, 4, 3, 4, 6}; // point, line, circle, rectangle, triangle
    for (int i = 0; i < lines.size(); ++i) {
        ShapeLine shape;
        QVERIFY2(parseShapeLine(lines[i], shape), lines[i].constData());
        const ShapeRecord &record = expected[static_cast<size_t>(i)].record;
        QCOMPARE(shape.kind, record.kind);
        QVERIFY(shape.kind >= Point && shape.kind <= Triangle);
        QCOMPARE(static_cast<int>(shape.geometry.size()), fieldCount[shape.kind]);
        for (size_t g = 0; g < shape.geometry.size(); ++g)
            QCOMPARE(bits(shape.geometry[g]), bits(record.geometry[g]));
        // Circles, rectangles and triangles carry a fill member; points and lines never do.
        QCOMPARE(shape.hasFill, shape.kind >= Circle);
        if (shape.hasFill)
            QCOMPARE(shape.fill, record.fill);
        // The colour is compared as QRgb, so each channel, alpha included, is checked as an 8-bit
        // value.
        QCOMPARE(QColor(shape.color[0], shape.color[1], shape.color[2], shape.color[3]).rgba(), record.colour().rgba());
        QCOMPARE(shape.chunk, expected[static_cast<size_t>(i)].chunk);
    }

    if (number == 1) { // worked out on its own as well
        for (int i = 0; i < lines.size(); ++i) {
            ShapeLine shape;
            QVERIFY(parseShapeLine(lines[i], shape));
            // For chunk 16384 and i = 0 the mean is (8 + 20) / 2 × 44100 / 16384 ≈ 37.683 Hz, so y
            // ≈ -0.48116.
            const double mean = (leftPeak(chunk, i) + rightPeak(chunk, i)) / 2;
            QCOMPARE(shape.kind, static_cast<int>(Circle));
            // lines.size() is the chunk count, since Frequency Dots draws one circle per chunk.
            QCOMPARE(shape.geometry[0], 2.0 * i / lines.size() - 1);
            QCOMPARE(shape.geometry[1], mean / 2000 - 0.5);
            QCOMPARE(shape.geometry[2], 0.01);
            QVERIFY(shape.fill);
            QCOMPARE(QColor(shape.color[0], shape.color[1], shape.color[2], shape.color[3]), QColor(255, 0, 0, 255));
            QCOMPARE(shape.chunk, i);
        }
    }
}

void TestRenderCommand::shapeAtPixel_data()
{
    QTest::addColumn<double>("frequency"); // Hz; 0: a pixel no shape covers
    QTest::addColumn<double>("start");     // seconds

    QTest::newRow("1 kHz burst at 3 s") << 1000.0 << 3.0;
    QTest::newRow("2.5 kHz burst at 7 s") << 2500.0 << 7.0;
    QTest::newRow("no shape") << 0.0 << 0.0;
}

// --at on the dot Frequency Dots draws for the chunk in which a burst starts: that chunk, a time
// range holding the burst's start, the burst's frequency within one bin, the run's settings.
void TestRenderCommand::shapeAtPixel()
{
    QFETCH(double, frequency);
    QFETCH(double, start);

    const int chunk = 16384;
    // 441000 frames over 16384 give 26 whole chunks, 26.9 truncated.
    const int chunks = 441000 / chunk;
    // The chunk holding the burst's first frame: 132300 / 16384 = 8 for 3 s, and 308700 / 16384 =
    // 18 for 7 s.
    const int burstChunk = static_cast<int>(start * 44100) / chunk;
    // The dot's centre on the default 1200 x 800 picture (see canvasPixel above).
    const QPoint pixel =
        frequency > 0
            ? canvasPixel(QSize(1200, 800), 1, QPointF(0, 0), 2.0 * burstChunk / chunks - 1, frequency / 2000 - 0.5)
            : QPoint(5, 5);
    const QString folder = freshFolder();
    // The 1 kHz row aims at x = 2 × 8 / 26 - 1 ≈ -0.385, y = 0, pixel (446, 400); the 2.5 kHz row
    // at x ≈ 0.385, y = 0.75, pixel (753, 100); the no-shape row at (5, 5), near the corner.
    const Run run = render({"-c", QString::number(chunk), "--at", QStringLiteral("%1,%2").arg(pixel.x()).arg(pixel.y()),
                            "-o", QDir(folder).filePath(QStringLiteral("picture.png")), m_bursts});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // Exactly one line on stdout, ended by a line feed, holding one JSON object.
    QVERIFY(run.out.endsWith('\n'));
    QCOMPARE(run.out.count('\n'), 1);
    const QJsonObject told = QJsonDocument::fromJson(run.out).object();
    // The pixel asked for is echoed back as [x, y].
    QCOMPARE(told.value("at").toArray(), QJsonArray({pixel.x(), pixel.y()}));
    // Off every shape: shape is null and no chunk details are given.
    if (frequency == 0) {
        QVERIFY(told.value("shape").isNull());
        QVERIFY(!told.contains("chunk"));
        return;
    }
    const QJsonObject shape = told.value("shape").toObject();
    QCOMPARE(shape.value("kind").toString(), QStringLiteral("Circle"));
    QCOMPARE(shape.value("color").toString(), QStringLiteral("#ff0000"));
    QCOMPARE(shape.value("record").toInt(), burstChunk);
    QCOMPARE(told.value("chunk").toInt(), burstChunk);
    // The chunk's time range must hold the burst's start.
    QVERIFY(told.value("start").toDouble() <= start && start < told.value("end").toDouble());
    // Span of one chunk: 16384 / 44100 ≈ 0.3715 s; QCOMPARE allows tiny rounding here.
    QCOMPARE(told.value("end").toDouble() - told.value("start").toDouble(), chunk / 44100.0);
    const QJsonArray frequencies = told.value("frequencies").toArray();
    QCOMPARE(frequencies.size(), 1);
    // Within one bin width, 44100 / 16384 ≈ 2.69 Hz, of the burst's frequency.
    QVERIFY2(std::abs(frequencies[0].toDouble() - frequency) <= 44100.0 / chunk,
             qPrintable(QString::number(frequencies[0].toDouble())));
    QVERIFY(told.value("level").toDouble() > 0);
    QCOMPARE(told.value("algorithm").toInt(), 1);
    QCOMPARE(told.value("algorithmName").toString(), QStringLiteral("Frequency Dots"));
    QCOMPARE(told.value("chunkSize").toInt(), chunk);
    // Only the file's name is reported, not its path.
    QCOMPARE(told.value("source").toString(), QStringLiteral("bursts.wav"));
    // The time field must be the start and the end in clockTime's form, joined by " to ".
    QCOMPARE(told.value("time").toString(), clockTime(told.value("start").toDouble()) + QStringLiteral(" to ") +
                                                clockTime(told.value("end").toDouble()));
}

// The algorithms that scatter at random repeat a picture under one seed and only then.
void TestRenderCommand::seeds_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("chunk");
    // Chosen by name at 16384, which gives long.wav 6 chunks.
    QTest::newRow("Sporadic Squares") << QStringLiteral("Sporadic Squares") << QStringLiteral("16384");
    // Chosen by number 12 at 1024, which gives long.wav 96 chunks.
    QTest::newRow("Sporadic Squares, small chunks") << QStringLiteral("12") << QStringLiteral("1024");
}

void TestRenderCommand::seeds()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, chunk);
    const QString folder = freshFolder();
    // Renders long.wav with the given seed arguments and returns the shape list; a failed run
    // yields an empty array, which the loop below rejects.
    const auto shapes = [&](const QString &name, const QStringList &seed) {
        const QString file = QDir(folder).filePath(name + QStringLiteral(".jsonl"));
        const Run run = render(QStringList{"-a", algorithm, "-c", chunk, "--shapes", file, "-o",
                                           QDir(folder).filePath(name + QStringLiteral(".png")), m_long} +
                               seed);
        return run.finished && run.exitCode == 0 ? readAll(file) : QByteArray();
    };
    const QByteArray first = shapes(QStringLiteral("first"), {"--seed", "42"});
    const QByteArray again = shapes(QStringLiteral("again"), {"--seed", "42"});
    const QByteArray other = shapes(QStringLiteral("other"), {"--seed", "43"});
    // The largest 64-bit seed, 2^64 - 1, must be accepted and give a picture of its own.
    const QByteArray largest = shapes(QStringLiteral("largest"), {"--seed", "18446744073709551615"});
    // No --seed: two such runs must differ, so the program picks a seed of its own each time.
    const QByteArray unseeded1 = shapes(QStringLiteral("unseeded1"), {});
    const QByteArray unseeded2 = shapes(QStringLiteral("unseeded2"), {});
    for (const QByteArray *s : {&first, &again, &other, &largest, &unseeded1, &unseeded2})
        QVERIFY(!s->isEmpty());
    // The same seed gives the same bytes of shape list.
    QCOMPARE(again, first);
    QVERIFY(other != first);
    QVERIFY(largest != first);
    QVERIFY(unseeded1 != unseeded2);
    // The pictures of the two seed-42 runs must also match pixel for pixel.
    QCOMPARE(QImage(QDir(folder).filePath(QStringLiteral("again.png"))),
             QImage(QDir(folder).filePath(QStringLiteral("first.png"))));
}

// Where the images of several inputs go, and what one failing input does to the others.
void TestRenderCommand::severalInputs_data()
{
    QTest::addColumn<QStringList>("arguments"); // %a, %b, %bad: inputs; %out: the row's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("written");   // under %out
    QTest::addColumn<QStringList>("notWritten");
    QTest::addColumn<QString>("message");

    // Missing folders are created, and only an input's last suffix is replaced: b.tone.wav becomes
    // b.tone.png.
    QTest::newRow("folder created") << QStringList{"-o", "%out/pictures/deeper", "%a", "%b"} << 0
                                    << QStringList{"pictures/deeper/a.png", "pictures/deeper/b.tone.png"}
                                    << QStringList() << QString();
    QTest::newRow("existing folder, one input") << QStringList{"-o", "%out", "%a"} << 0 << QStringList{"a.png"}
                                                << QStringList() << QString();
    // A trailing slash makes -o a folder even for one input and even when the folder does not yet
    // exist.
    QTest::newRow("folder by trailing slash") << QStringList{"%a", "-o", "%out/new/"} << 0
                                              << QStringList{"new/a.png"} << QStringList() << QString();
    // render's working folder is the row's folder, so images without -o land there.
    QTest::newRow("no -o: current folder") << QStringList{"%a", "%b"} << 0 << QStringList{"a.png", "b.tone.png"}
                                           << QStringList() << QString();
    // bad.wav holds only "RIFF": its load fails with exit 1, yet the inputs on either side of it
    // are still rendered.
    QTest::newRow("unreadable among readable")
        << QStringList{"-o", "%out/pictures", "%a", "%bad", "%b"} << 1
        << QStringList{"pictures/a.png", "pictures/b.tone.png"} << QStringList{"pictures/bad.png"}
        << QStringLiteral("The file %bad could not be loaded: it is in no sound format known here.");
    // a.wav is a regular file, so no folder can be made under it, and nothing is written for
    // either input.
    QTest::newRow("output folder over a file")
        << QStringList{"-o", "%out/a.wav/pictures", "%a", "%b"} << 1 << QStringList()
        << QStringList{"a.png", "b.tone.png"} << QStringLiteral("The folder %out/a.wav/pictures could not be created.");
}

void TestRenderCommand::severalInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, written);
    QFETCH(QStringList, notWritten);
    QFETCH(QString, message);

    // The row's folder is both %out and the working folder of the run.
    const QString out = freshFolder();
    const QString a = QDir(out).filePath(QStringLiteral("a.wav"));
    const QString b = QDir(out).filePath(QStringLiteral("b.tone.wav"));
    const QString bad = QDir(out).filePath(QStringLiteral("bad.wav"));
    QVERIFY(QFile::copy(m_dots, a));
    QVERIFY(QFile::copy(m_dots, b));
    QVERIFY(writeFile(bad, "RIFF"));
    // %bad is replaced before %b, since %b is a prefix of it; the other order would turn %bad into
    // b's path followed by "ad".
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("%bad"), bad)
            .replace(QLatin1String("%a"), a)
            .replace(QLatin1String("%b"), b)
            .replace(QLatin1String("%out"), out);
    };
    for (QString &argument : arguments)
        argument = fill(argument);

    // A small 200 x 100 canvas for every row; each written image must have exactly that size.
    const Run run = render(QStringList{"-c", "1024", "--size", "200x100"} + arguments, out);
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, exitCode);
    // stderr is empty on success and otherwise exactly the row's message followed by a line feed.
    QCOMPARE(QString::fromLocal8Bit(run.err), message.isEmpty() ? QString() : fill(message) + QLatin1Char('\n'));
    for (const QString &name : written)
        QCOMPARE(QImage(QDir(out).filePath(name)).size(), QSize(200, 100));
    for (const QString &name : notWritten)
        QVERIFY2(!QFileInfo::exists(QDir(out).filePath(name)), qPrintable(name));
}

// Every input starts from the algorithm's initial state on an empty picture: rendered after
// another input, it looks as it does alone.
void TestRenderCommand::eachInputDrawnAfresh()
{
    const QString folder = freshFolder();
    // With two inputs, -o names a folder, which receives long.png and other.png.
    for (const char *algorithm : {"Vortex", "Colorful Void"}) {
        const QString together = QDir(folder).filePath(QLatin1String(algorithm) + QStringLiteral(" together"));
        const QString alone = QDir(folder).filePath(QLatin1String(algorithm) + QStringLiteral(" other alone.png"));
        Run run = render({"-a", algorithm, "--size", "400x300", "-o", together, m_long, m_other});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
        run = render({"-a", algorithm, "--size", "400x300", "-o", alone, m_other});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));

        const QImage first(QDir(together).filePath(QStringLiteral("long.png")));
        const QImage second(QDir(together).filePath(QStringLiteral("other.png")));
        // other.wav drawn second must match other.wav drawn alone, so nothing from long.wav
        // carries over.
        QCOMPARE(second, QImage(alone));
        QVERIFY(!first.isNull());
        // The two images must differ, or the match above would prove nothing.
        QVERIFY(first != second);
    }
}

// Usage errors (2) write nothing and show the usage; failures (1) say what failed in one line.
void TestRenderCommand::failures_data()
{
    QTest::addColumn<QStringList>("arguments"); // %dots, %long, %text, %dir
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the whole of stderr for exit 1, the reason given for exit 2

    // Adds a usage-error row: exit 2, and a message holding only the reason, which failures wraps
    // in the program's prefix and suffix.
    const auto usage = [](const char *name, QStringList arguments, const char *reason) {
        QTest::newRow(name) << arguments << 2 << QString::fromUtf8(reason);
    };
    usage("no input", {}, "No input file given.");
    usage("only options", {"-a", "2", "--size", "100x100"}, "No input file given.");
    usage("unknown option", {"--bogus", "%dots"}, "Unknown option 'bogus'.");
    usage("unknown short option", {"-q", "%dots"}, "Unknown option 'q'.");
    usage("option without its value", {"%dots", "--algorithm"}, "Missing value after '--algorithm'.");
    usage("unknown algorithm name", {"-a", "Fireworks", "%dots"},
          "Unknown algorithm \"Fireworks\"; see --list-algorithms.");
    usage("algorithm 0", {"-a", "0", "%dots"}, "Unknown algorithm \"0\"; see --list-algorithms.");
    usage("algorithm 13", {"-a", "13", "%dots"}, "Unknown algorithm \"13\"; see --list-algorithms.");
    // Colorful Void and Triangle Stacker offer only 16384 and up, the same lists listAlgorithms
    // expects.
    usage("chunk not offered for Colorful Void", {"-a", "Colorful Void", "-c", "1024", "%long"},
          "Chunk size 1024 is not offered for Colorful Void; choose one of 16384, 32768, 65536, 131072.");
    usage("chunk not offered for Triangle Stacker", {"-a", "9", "-c", "8192", "%long"},
          "Chunk size 8192 is not offered for Triangle Stacker; choose one of 16384, 32768, 65536, 131072.");
    // A chunk size must be one of the listed powers of two from 1024 to 131072; 1000, 262144 and
    // words are refused alike.
    usage("chunk not a power of two", {"-c", "1000", "%dots"},
          "Chunk size 1000 is not offered for Frequency Dots; choose one of 1024, 2048, 4096, 8192, 16384, 32768, "
          "65536, 131072.");
    usage("chunk above the list", {"-c", "262144", "%dots"},
          "Chunk size 262144 is not offered for Frequency Dots; choose one of 1024, 2048, 4096, 8192, 16384, 32768, "
          "65536, 131072.");
    usage("chunk not a number", {"-c", "big", "%dots"},
          "Chunk size big is not offered for Frequency Dots; choose one of 1024, 2048, 4096, 8192, 16384, 32768, "
          "65536, 131072.");
    // Each side must be a whole number from 1 to 65535.
    usage("size without height", {"--size", "800", "%dots"},
          "--size takes WxH, each side a whole number from 1 to 65535, not \"800\".");
    usage("size of zero", {"--size", "0x600", "%dots"},
          "--size takes WxH, each side a whole number from 1 to 65535, not \"0x600\".");
    usage("size negative", {"--size", "800x-1", "%dots"},
          "--size takes WxH, each side a whole number from 1 to 65535, not \"800x-1\".");
    usage("size too large", {"--size", "100000x10", "%dots"},
          "--size takes WxH, each side a whole number from 1 to 65535, not \"100000x10\".");
    usage("size not numbers", {"--size", "wxh", "%dots"},
          "--size takes WxH, each side a whole number from 1 to 65535, not \"wxh\".");
    usage("center of one number", {"--center", "1", "%dots"}, "--center takes two numbers X,Y, not \"1\".");
    usage("center of three numbers", {"--center", "1,2,3", "%dots"}, "--center takes two numbers X,Y, not \"1,2,3\".");
    usage("center not numbers", {"--center", "a,b", "%dots"}, "--center takes two numbers X,Y, not \"a,b\".");
    // Non-finite numbers are refused like words.
    usage("center not finite", {"--center", "inf,0", "%dots"}, "--center takes two numbers X,Y, not \"inf,0\".");
    usage("background unknown", {"--background", "notacolour", "%dots"},
          "--background takes #rrggbb or a colour name, not \"notacolour\".");
    usage("background short hex", {"--background", "#12345", "%dots"},
          "--background takes #rrggbb or a colour name, not \"#12345\".");
    usage("zoom below 1", {"--zoom", "0.5", "%dots"}, "--zoom takes a number from 1 to 1000, not \"0.5\".");
    usage("zoom above 1000", {"--zoom", "1000.5", "%dots"}, "--zoom takes a number from 1 to 1000, not \"1000.5\".");
    usage("zoom not a number", {"--zoom", "close", "%dots"}, "--zoom takes a number from 1 to 1000, not \"close\".");
    usage("seed negative", {"--seed", "-1", "%dots"},
          "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\".");
    usage("seed beyond 64 bits", {"--seed", "18446744073709551616", "%dots"},
          "--seed takes a whole number from 0 to 18446744073709551615, not \"18446744073709551616\".");
    usage("seed not a number", {"--seed", "abc", "%dots"},
          "--seed takes a whole number from 0 to 18446744073709551615, not \"abc\".");
    usage("image suffix unknown", {"-o", "%dir/picture.xyz", "%dots"},
          "%dir/picture.xyz does not end in the suffix of a picture format (png, jpg, bmp, svg, pdf).");
    usage("image without suffix", {"-o", "%dir/picture", "%dots"},
          "%dir/picture does not end in the suffix of a picture format (png, jpg, bmp, svg, pdf).");
    usage("shapes with several inputs", {"--shapes", "%dir/s.jsonl", "%dots", "%long"},
          "--shapes takes a single input.");
    usage("at with several inputs", {"--at", "1,1", "%dots", "%long"}, "--at takes a single input.");
    // Pixels run from 0 to width - 1 and from 0 to height - 1, so x = 1200 on the default 1200 x
    // 800 and y = 200 on 300 x 200 both lie outside.
    usage("at outside the picture", {"--at", "1200,0", "%dots"}, "--at 1200,0 lies outside the 1200x800 picture.");
    usage("at outside a given size", {"--size", "300x200", "--at", "10,200", "%dots"},
          "--at 10,200 lies outside the 300x200 picture.");
    usage("at not whole numbers", {"--at", "1.5,2", "%dots"}, "--at takes two whole numbers X,Y, not \"1.5,2\".");
    usage("at of one number", {"--at", "7", "%dots"}, "--at takes two whole numbers X,Y, not \"7\".");
    usage("at with a video", {"--video", "%dir/v.mp4", "--at", "1,1", "%dots"}, "--video is the only output; drop --at.");
    usage("analysis with several inputs", {"--analysis", "%dir/a.jsonl", "%dots", "%long"},
          "--analysis takes a single input.");
    // The expected message is the suffix one, so the suffix is checked before any clash with the
    // input.
    usage("image named like its input", {"-o", "%dir/dots.wav", "%dots"},
          "%dir/dots.wav does not end in the suffix of a picture format (png, jpg, bmp, svg, pdf).");

    usage("no jobs", {"-j", "0", "%dots"}, "-j takes a whole number from 1 to 1024, not \"0\".");
    usage("jobs not a number", {"--jobs", "many", "%dots"}, "-j takes a whole number from 1 to 1024, not \"many\".");
    usage("status without a path", {"--status=", "%dots"}, "--status needs a path.");
    usage("shapes of a folder", {"--shapes", "%dir/s.jsonl", "%dir"}, "--shapes takes a single input.");
    usage("update with shapes", {"--update", "--shapes", "%dir/s.jsonl", "%dots"},
          "--update keeps images only; drop --shapes.");
    for (const char *shard : {"3/3", "1/0", "-1/2", "1/2/3", "one/two"})
        QTest::newRow(qPrintable(QStringLiteral("shard %1").arg(QLatin1String(shard))))
            << QStringList{"--shard", shard, "%dots"} << 2
            << QStringLiteral("--shard takes I/N, whole numbers with 0 <= I < N, not \"%1\".").arg(QLatin1String(shard));
    usage("at of a folder", {"--at", "1,1", "%dir"}, "--at takes a single input.");
    usage("update with at", {"--update", "--at", "1,1", "%dots"}, "--update keeps images only; drop --at.");
    usage("video of a folder", {"--video", "%dir/v.mp4", "%dir"}, "--video takes a single input.");

    // Exit 1 rows: the whole of stderr is the message and a line feed, with no prefix.
    QTest::newRow("input not a sound file")
        << QStringList{"%text"} << 1
        << QStringLiteral("The file %text could not be loaded: it is in no sound format known here.");
    QTest::newRow("input missing") << QStringList{"%dir/missing.wav"} << 1
                                   << QStringLiteral("The file %dir/missing.wav could not be loaded.");
    QTest::newRow("image in a missing folder")
        << QStringList{"-c", "1024", "-o", "%dir/no/such/picture.png", "%dots"} << 1
        << QStringLiteral("The file %dir/no/such/picture.png could not be saved.");
    QTest::newRow("shapes in a missing folder")
        << QStringList{"-c", "1024", "-o", "%dir/shapes-fail.png", "--shapes", "%dir/no/such/s.jsonl", "%dots"} << 1
        << QStringLiteral("The file %dir/no/such/s.jsonl could not be saved.");
    // JPEG and BMP have no transparency, so --transparent is a usage error for them.
    usage("transparent JPEG", {"--transparent", "-o", "%dir/t.jpg", "%dots"},
          "%dir/t.jpg cannot have a transparent background; PNG, SVG and PDF can.");
    usage("transparent BMP", {"--transparent", "-o", "%dir/t.bmp", "%dots"},
          "%dir/t.bmp cannot have a transparent background; PNG, SVG and PDF can.");
    usage("recipe with several inputs", {"--recipe", "%dir/r.json", "%dots", "%long"},
          "--recipe takes a single input.");
    usage("from a recipe with several inputs", {"--from-recipe", "%dir/r.json", "%dots", "%long"},
          "--from-recipe takes a single input.");
    // 20000 × 20000 is 400 megapixels, over the 100 megapixels allowed for a raster picture.
    QTest::newRow("raster over the pixel limit")
        << QStringList{"-c", "1024", "--size", "20000x20000", "-o", "%dir/huge.png", "%dots"} << 1
        << QStringLiteral("A PNG picture of 20000x20000 pixels is larger than the 100 megapixels a raster picture "
                          "may have; SVG and PDF have no such limit.");
    // --from-recipe may stand without an input; the unreadable recipe is then what is reported.
    QTest::newRow("recipe missing") << QStringList{"--from-recipe", "%dir/none.json"} << 1
                                    << QStringLiteral("The recipe %dir/none.json could not be used: it cannot be read.");
    QTest::newRow("recipe not JSON") << QStringList{"--from-recipe", "%text", "%dots"} << 1
                                     << QStringLiteral("The recipe %text could not be used: it is not a JSON object.");
    // A folder named as the analysis output is a failure with exit 1, not a usage error.
    QTest::newRow("analysis over a folder")
        << QStringList{"-c", "1024", "-o", "%dir/analysis-fail.png", "--analysis", "%dir", "%dots"} << 1
        << QStringLiteral("The analysis %dir is not a regular file; only regular files are replaced.");
    usage("transparent and opaque", {"--transparent", "--opaque", "%dots"},
          "--transparent and --opaque exclude each other.");
    // A line feed in a name is written out, so every message stays one line.
    usage("image name with a line feed", {"-o", "%dir/a\nb.xyz", "%dots"},
          "%dir/a\\nb.xyz does not end in the suffix of a picture format (png, jpg, bmp, svg, pdf).");
    // The tab is written as \x09, like the line feed as \n, so the message stays on one line.
    QTest::newRow("input name with a line feed and a tab")
        << QStringList{"%dir/no\nsuch\t.wav"} << 1 << QStringLiteral("The file %dir/no\\nsuch\\x09.wav could not be loaded.");
    // Sizes the format or the encoders cannot take are refused before the input is even read.
    QTest::newRow("JPEG wider than JPEG allows")
        << QStringList{"--size", "65501x10", "-o", "%dir/wide.jpg", "%text"} << 1
        << QStringLiteral("A JPEG picture's sides are at most 65500 pixels; 65501x10 is larger.");
    // 10000 x 10000 is 100 megapixels, over the encoders' 35.7; 2 x 16386 is small in area, but
    // its 16386-pixel side exceeds 16384.
    QTest::newRow("video beyond the encoders' frame")
        << QStringList{"--video", "%dir/big.mp4", "--size", "10000x10000", "%text"} << 1
        << QStringLiteral("A video of 10000x10000 pixels is larger than the encoders take: at most 35.7 megapixels "
                          "(8192x4352), 16384 pixels a side.");
    QTest::newRow("video side beyond the encoders'")
        << QStringList{"--video", "%dir/tall.mp4", "--size", "2x16386", "%text"} << 1
        << QStringLiteral("A video of 2x16386 pixels is larger than the encoders take: at most 35.7 megapixels "
                          "(8192x4352), 16384 pixels a side.");
}

void TestRenderCommand::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString workingFolder = freshFolder();
    // Each row runs in a fresh, empty folder, so the emptiness check below sees any file a usage
    // error leaves behind.
    const Run run = render(expand(arguments), workingFolder);
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromLocal8Bit(run.err);
    // Usage errors: one line with the program's name, the reason and the pointer to --help.
    if (exitCode == 2) {
        // One line: the reason, and where the usage is.
        QCOMPARE(err, QStringLiteral("sonoquill-render: ") + expand({message}).constFirst() +
                          QStringLiteral(" See --help.\n"));
        // Nothing at all may appear in the working folder, not even a default image.
        QVERIFY(QDir(workingFolder).isEmpty());
    } else {
        QCOMPARE(err, expand({message}).constFirst() + QLatin1Char('\n'));
    }
}

// A run that fails leaves an image already at the output path as it was.
void TestRenderCommand::failedRunKeepsEarlierImage()
{
    // The old "image" is plain text, not a picture; it must survive byte for byte.
    const QString image = QDir(freshFolder()).filePath(QStringLiteral("kept.png"));
    QVERIFY(writeFile(image, "earlier picture"));
    // notes.wav is no sound file, so the run ends with exit 1 and must leave kept.png untouched.
    const Run run = render({"-o", image, m_text});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(readAll(image), QByteArray("earlier picture"));
}

void TestRenderCommand::specialInputs_data()
{
    QTest::addColumn<QString>("kind");
    // A folder stands for the sound files under it (see the folder tests).
    for (const QString &kind : specialFileKinds())
        if (kind != QLatin1String("folder"))
            QTest::newRow(qPrintable(kind)) << kind;
}

// An input that is no regular file is refused at once with the one-line message; the inputs
// after it are still rendered.
void TestRenderCommand::specialInputs()
{
    QFETCH(QString, kind);
    const QString folder = freshFolder();
    // makeSpecialFile creates the kind in the row's folder and returns its path; an empty path
    // fails the row.
    const QString input = makeSpecialFile(folder, kind);
    QVERIFY(!input.isEmpty());
    // The special input comes first and dots.wav after it, so the test sees whether rendering goes
    // on past the refusal.
    const Run run = render({"-c", "1024", "-o", folder + QStringLiteral("/out"), input, m_dots}, folder);
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(run.err), QStringLiteral("The file %1 could not be loaded.\n").arg(input));
    // dots.png must be in the out folder despite the earlier failure.
    QVERIFY(QFileInfo(folder + QStringLiteral("/out/dots.png")).isFile());
}

void TestRenderCommand::overwrites_data()
{
    QTest::addColumn<QStringList>("links"); // pairs: link name in %run, what it points to
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Rows that need no links use this empty list.
    const QStringList none;
    QTest::newRow("analysis over the input")
        << none << QStringList{"-o", "%run/a.png", "--analysis", "%dots", "%dots"}
        << "The analysis %dots would overwrite the input %dots.";
    QTest::newRow("shapes over the input")
        << none << QStringList{"-o", "%run/a.png", "--shapes", "%dots", "%dots"}
        << "The shape list %dots would overwrite the input %dots.";
    QTest::newRow("analysis over the image")
        << none << QStringList{"-o", "%run/same.png", "--analysis", "%run/same.png", "%dots"}
        << "The analysis %run/same.png would overwrite the image %run/same.png.";
    QTest::newRow("the two dumps on one file")
        << none << QStringList{"-o", "%run/a.png", "--shapes", "%run/d.jsonl", "--analysis", "%run/d.jsonl", "%dots"}
        << "The analysis %run/d.jsonl would overwrite the shape list %run/d.jsonl.";
    QTest::newRow("recipe over the input")
        << none << QStringList{"-o", "%run/a.png", "--recipe", "%dots", "%dots"}
        << "The recipe %dots would overwrite the input %dots.";
    QTest::newRow("recipe over the image")
        << none << QStringList{"-o", "%run/same.png", "--recipe", "%run/same.png", "%dots"}
        << "The recipe %run/same.png would overwrite the image %run/same.png.";
    // alias.mp4 is a link to dots.wav: the output's text differs from the input's, but both name
    // the same file.
    QTest::newRow("video through a link to the input")
        << QStringList{"alias.mp4", "%dots"} << QStringList{"--video", "%run/alias.mp4", "%dots"}
        << "The video %run/alias.mp4 would overwrite the input %dots.";
    // No -o: both inputs are named dots.wav, so both images would be dots.png in the working
    // folder. Nothing creates %dir/sub, so the expected clash must be found before that input is
    // read.
    QTest::newRow("two inputs, one image name")
        << none << QStringList{"%dots", "%dir/sub/dots.wav"} << "The image dots.png would overwrite the image dots.png.";
    QTest::newRow("image through a link to the input")
        << QStringList{"alias.png", "%dots"} << QStringList{"-o", "%run/alias.png", "%dots"}
        << "The image %run/alias.png would overwrite the input %dots.";
    QTest::newRow("analysis through a link to the input")
        << QStringList{"alias.jsonl", "%dots"} << QStringList{"-o", "%run/a.png", "--analysis", "%run/alias.jsonl", "%dots"}
        << "The analysis %run/alias.jsonl would overwrite the input %dots.";
    // linked points to the temporary folder, so %run/linked/dots.wav is dots.wav itself.
    QTest::newRow("input through a linked folder")
        << QStringList{"linked", "%dir"} << QStringList{"-o", "%run/a.png", "--shapes", "%run/linked/dots.wav", "%dots"}
        << "The shape list %run/linked/dots.wav would overwrite the input %dots.";
    // %run/.. is the temporary folder, which holds dots.wav.
    QTest::newRow("input by a path with ..")
        << none << QStringList{"-o", "%run/a.png", "--analysis", "%run/../dots.wav", "%dots"}
        << "The analysis %run/../dots.wav would overwrite the input %dots.";
    // "far" is a link to the run's own folder, so far/.. is the folder above it for the kernel,
    // wherever cleaning the text would take it.
    for (const auto &[option, what] : {std::pair{"--analysis", "analysis"}, std::pair{"--shapes", "shape list"},
                                       std::pair{"--recipe", "recipe"}})
        QTest::newRow(qPrintable(QStringLiteral("%1 through a link and ..").arg(QLatin1String(what))))
            << QStringList{"far", "%run"} << QStringList{"-o", "%run/a.png", option, "%run/far/../dots.wav", "%dots"}
            << QStringLiteral("The %1 %run/far/../dots.wav would overwrite the input %dots.").arg(QLatin1String(what));
    // Through far, %run/far/../runN is the run folder again, so the image path is %run/x.png, the
    // same file as the shape list.
    QTest::newRow("image through a link and ..")
        << QStringList{"far", "%run"} << QStringList{"-o", "%run/far/../%runname/x.png", "--shapes", "%run/x.png", "%dots"}
        << "The shape list %run/x.png would overwrite the image %run/far/../%runname/x.png.";
    // song.mp4 links to dots.wav, and the video path resolves through far to %run/song.mp4.
    QTest::newRow("video through a link and ..")
        << QStringList{"far", "%run", "song.mp4", "%dots"}
        << QStringList{"--video", "%run/far/../%runname/song.mp4", "%dots"}
        << "The video %run/far/../%runname/song.mp4 would overwrite the input %dots.";
    // pic.png links to dump.jsonl, which does not exist yet; the clash is still found through the
    // link's target.
    QTest::newRow("image through a link to the analysis")
        << QStringList{"pic.png", "%run/dump.jsonl"}
        << QStringList{"-o", "%run/pic.png", "--analysis", "%run/dump.jsonl", "%dots"}
        << "The analysis %run/dump.jsonl would overwrite the image %run/pic.png.";
}

// An output naming an input or another output, directly, through links or through "..", is
// refused before anything is rendered: exit 1, one line, no file written, the input unchanged.
void TestRenderCommand::overwrites()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString folder = freshFolder();
    // %runname is replaced first, since %run is a prefix of it; expand then fills %dots and %dir.
    const auto here = [&](QStringList texts) {
        for (QString &t : texts)
            t.replace(QLatin1String("%runname"), QFileInfo(folder).fileName()).replace(QLatin1String("%run"), folder);
        return expand(texts);
    };
    // Each pair makes a link in the run folder pointing to the expanded target, e.g. far pointing
    // to the run folder itself.
    for (int i = 0; i + 1 < links.size(); i += 2)
        QVERIFY(QFile::link(here({links[i + 1]}).constFirst(), QDir(folder).filePath(links[i])));
    // The listing before the run, links included, must be the same afterwards: no file, link or
    // temporary may appear.
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // The input's bytes are kept to prove the refused run did not touch it.
    const QByteArray input = readAll(m_dots);

    const Run run = render(here(arguments), folder);
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(run.err), here({message}).constFirst() + QLatin1Char('\n'));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entriesBefore);
    QCOMPARE(readAll(m_dots), input);
}

void TestRenderCommand::fullDisk_data()
{
    QTest::addColumn<QString>("output"); // the option that writes the old file's name, or -o
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "-o" << "old.png";
    QTest::newRow("JPEG") << "-o" << "old.jpg";
    QTest::newRow("BMP") << "-o" << "old.bmp";
    QTest::newRow("analysis") << "--analysis" << "old.jsonl";
    QTest::newRow("shapes") << "--shapes" << "old.jsonl";
}

// On a full disk (files limited to 2 KiB) a save fails with exit 1 and exactly one line, the
// program's own, and the good old file keeps its bytes. A one-pixel image fits, so the dumps'
// rows fail on the dump alone.
void TestRenderCommand::fullDisk()
{
    QFETCH(QString, output);
    QFETCH(QString, name);
    const QString folder = freshFolder();
    const QString old = QDir(folder).filePath(name);
    // The old file, 5000 bytes, is already larger than the 2048-byte limit; after the failed save
    // it must still read back unchanged.
    const QByteArray oldBytes(5000, 'g');
    QVERIFY(writeFile(old, oldBytes));
    // A 1 x 1 image fits under the limit, so in the dump rows only the dump fails.
    QStringList arguments{"-c", "1024", "--size", "1x1"};
    // For -o rows the output is the old file itself, and the 600 x 400 picture of long.wav is the
    // save expected to fail.
    if (output == QLatin1String("-o"))
        arguments = QStringList{"-c", "1024", "--size", "600x400", "-o", old};
    else
        arguments << "-o" << QDir(folder).filePath(QStringLiteral("small.png")) << output << old;
    arguments << m_long;

    // Run in the row's folder with a 2048-byte limit on the child's files.
    const Run run = render(arguments, folder, 2048);
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    // Only the program's own line, and no other message.
    QCOMPARE(QString::fromLocal8Bit(run.err), QStringLiteral("The file %1 could not be saved.\n").arg(old));
    QCOMPARE(readAll(old), oldBytes);
    // Hidden files count too: for -o rows only the old file may remain, for dump rows the old file
    // and small.png, so no temporary copy is left.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.size() == (output == QLatin1String("-o") ? 1 : 2), qPrintable(left.join(QLatin1Char(' '))));
}

void TestRenderCommand::listAlgorithms()
{
    const Run run = render({"--list-algorithms"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY(run.err.isEmpty());
    // Empty parts are dropped, so the final line feed does not make a thirteenth line.
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 12);
    const QString longList = QStringLiteral("1024 2048 4096 8192 16384 32768 65536 131072");
    const QString shortList = QStringLiteral("16384 32768 65536 131072");
    for (int i = 0; i < 12; ++i) {
        // Each line has three tab-separated fields: number, name, and the offered chunk sizes
        // separated by spaces.
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], QString::number(i + 1));
        QCOMPARE(fields[1], algorithmNames[i]);
        // Indices 5 and 8 are algorithms 6 and 9, Colorful Void and Triangle Stacker.
        QCOMPARE(fields[2], i == 5 || i == 8 ? shortList : longList);
    }
}

void TestRenderCommand::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("version");
    QTest::newRow("--help") << QStringLiteral("--help") << false;
    QTest::newRow("-h") << QStringLiteral("-h") << false;
    QTest::newRow("--version") << QStringLiteral("--version") << true;
    QTest::newRow("-v") << QStringLiteral("-v") << true;
}

void TestRenderCommand::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(bool, version);
    const QString folder = freshFolder();
    // Inputs after them are not rendered.
    const Run run = render({option, m_dots}, folder);
    // dots.wav after the option must be ignored, so the working folder stays empty.
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    QVERIFY(run.err.isEmpty());
    QVERIFY(QDir(folder).isEmpty());
    const QString out = QString::fromUtf8(run.out);
    if (version) {
        // The expected version is fixed at build time and joined to the literal by the compiler.
        QCOMPARE(out, QStringLiteral("sonoquill-render " SONOQUILL_EXPECTED_VERSION "\n"));
        return;
    }
    // The help starts with "Usage:" and must name each long option in the list.
    QVERIFY(out.startsWith(QLatin1String("Usage:")));
    for (const char *name : {"--algorithm", "--chunk", "--output", "--size", "--zoom", "--center", "--background",
                             "--transparent", "--opaque", "--seed", "--shapes", "--analysis", "--recipe", "--from-recipe",
                             "--list-algorithms", "--list-formats", "--help", "--version"})
        QVERIFY2(out.contains(QLatin1String(name)), name);
}

void TestRenderCommand::listFormats()
{
    const Run run = render({"--list-formats"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // The exact text: per line the format's name, its suffixes and what it serves for, separated
    // by tabs.
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("PNG\tpng\traster, transparent background\n"
                                                        "JPEG\tjpg jpeg\traster\n"
                                                        "BMP\tbmp\traster\n"
                                                        "SVG\tsvg\tvector, transparent background\n"
                                                        "PDF\tpdf\tvector, transparent background\n"
                                                        "WAV\twav\tsound in: integer PCM as stored; extensible and "
                                                        "float WAV decoded\n"
                                                        "FLAC\tflac\tsound in, lossless: its own samples\n"
                                                        "ALAC\tm4a\tsound in, lossless: its own samples\n"
                                                        "AIFF\taif aiff\tsound in, lossless: its own samples\n"
                                                        "WavPack\twv\tsound in, lossless: its own samples\n"
                                                        "MP3\tmp3\tsound in, lossy: 16-bit, gapless\n"
                                                        "AAC\tm4a aac\tsound in, lossy: 16-bit\n"
                                                        "Vorbis\togg oga\tsound in, lossy: 16-bit\n"
                                                        "Opus\topus ogg\tsound in, lossy: 16-bit, 48000 Hz\n"
                                                        "other\t*\tsound in: whatever FFmpeg decodes, found by "
                                                        "content, its first audio stream\n"));
}

// A picture painted with a seed drawn at random is painted again pixel for pixel from its recipe,
// whichever file carries the recipe; options given with --from-recipe win over it.
void TestRenderCommand::recipeRepaints_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("carrier"); // png: the picture itself; svg: an SVG of it; json: --recipe
    QTest::addColumn<QStringList>("options"); // first render
    QTest::addColumn<QStringList>("overrides"); // with --from-recipe
    QTest::addColumn<QSize>("repaintedSize");

    // Every algorithm without options, the PNG carrying its own recipe.
    for (int a = 1; a <= 12; ++a)
        QTest::newRow(qPrintable(algorithmNames[a - 1])) << a << "png" << QStringList() << QStringList()
                                                         << QSize(240, 160);
    // Zoom, pan, background and transparency together, which the recipe must also carry; used with
    // algorithms 9 and 12 only.
    const QStringList view{"--zoom", "1.5", "--center", "0.25,-0.125", "--background", "#203040", "--transparent"};
    for (int a : {9, 12}) {
        const QString name = algorithmNames[a - 1];
        QTest::newRow(qPrintable(name + ", SVG carries it")) << a << "svg" << view << QStringList() << QSize(240, 160);
        QTest::newRow(qPrintable(name + ", recipe file")) << a << "json" << view << QStringList() << QSize(240, 160);
        // A size given with --from-recipe wins over the recipe's 240 x 160.
        QTest::newRow(qPrintable(name + ", size given")) << a << "png" << view << QStringList{"--size", "120x80"}
                                                         << QSize(120, 80);
    }
}

void TestRenderCommand::recipeRepaints()
{
    QFETCH(int, algorithm);
    QFETCH(QString, carrier);
    QFETCH(QStringList, options);
    QFETCH(QStringList, overrides);
    QFETCH(QSize, repaintedSize);

    const QDir folder(freshFolder());
    // Algorithms 6 and 9 offer no chunk below 16384, so they paint long.wav; the others paint
    // dots.wav at 1024.
    const QString input = (algorithm == 6 || algorithm == 9) ? m_long : m_dots;
    const QString chunk = (algorithm == 6 || algorithm == 9) ? QStringLiteral("16384") : QStringLiteral("1024");
    const QString first = folder.filePath(QStringLiteral("first.png"));
    const QString recipeFile = folder.filePath(QStringLiteral("recipe.json"));
    const QString svg = folder.filePath(QStringLiteral("first.svg"));
    const QStringList common = QStringList{"-a", QString::number(algorithm), "-c", chunk, "--size", "240x160"} + options;
    // No --seed, so the seed is the program's own choice and only the recipe can bring it back.
    Run run = render(common + QStringList{"-o", first, "--recipe", recipeFile, input});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // png: the picture written first; json: the --recipe file; svg: an SVG painted from that
    // recipe just below.
    const QString carrierFile = carrier == QLatin1String("png") ? first
                                : carrier == QLatin1String("json") ? recipeFile
                                                                   : svg;
    if (carrier == QLatin1String("svg")) {
        // The SVG of the same recipe: its seed taken from the recipe file.
        run = render({"--from-recipe", recipeFile, "-o", svg, input});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    }

    const QString again = folder.filePath(QStringLiteral("again.png"));
    run = render(QStringList{"--from-recipe", carrierFile, "-o", again} + overrides + QStringList{input});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QImage repainted(again);
    QCOMPARE(repainted.size(), repaintedSize);
    if (overrides.isEmpty()) {
        // Same pixels, and the same Description text in both PNGs.
        QCOMPARE(repainted, QImage(first));
        QCOMPARE(QImageReader(again).text(QStringLiteral("Description")),
                 QImageReader(first).text(QStringLiteral("Description")));
    }
    // The recipe names the run.
    const QJsonObject recipe = QJsonDocument::fromJson(readAll(recipeFile)).object();
    QCOMPARE(recipe.value(QStringLiteral("algorithm")).toInt(), algorithm);
    QCOMPARE(recipe.value(QStringLiteral("algorithmName")).toString(), algorithmNames[algorithm - 1]);
    QCOMPARE(recipe.value(QStringLiteral("chunkSize")).toInt(), chunk.toInt());
    QCOMPARE(recipe.value(QStringLiteral("source")).toString(), QFileInfo(input).fileName());
    // The source is named by file name only and pinned by its SHA-256, as sha256sumOf computes it.
    QCOMPARE(recipe.value(QStringLiteral("sha256")).toString().toLatin1(), sha256sumOf(input));
    QCOMPARE(recipe.value(QStringLiteral("version")).toString(), QStringLiteral(SONOQUILL_EXPECTED_VERSION));
    // transparent must be true exactly in the rows whose options hold --transparent.
    QCOMPARE(recipe.value(QStringLiteral("transparent")).toBool(), options.contains(QStringLiteral("--transparent")));
}

// Without an input the recipe's is used, found beside the recipe or in the current folder; an input
// whose contents differ from the recipe's is refused.
void TestRenderCommand::recipeInputFound_data()
{
    QTest::addColumn<QString>("placement"); // beside: input next to the recipe; current: in the working folder
    QTest::addColumn<bool>("changed");      // a byte of the input changed after the recipe was made
    QTest::addColumn<bool>("inputGiven");   // the input named on the command line
    QTest::addColumn<int>("exitCode");

    QTest::newRow("beside the recipe") << "beside" << false << false << 0;
    QTest::newRow("in the current folder") << "current" << false << false << 0;
    QTest::newRow("changed input beside the recipe") << "beside" << true << false << 1;
    QTest::newRow("changed input given") << "current" << true << true << 1;
    QTest::newRow("same input given") << "current" << false << true << 0;
}

void TestRenderCommand::recipeInputFound()
{
    QFETCH(QString, placement);
    QFETCH(bool, changed);
    QFETCH(bool, inputGiven);
    QFETCH(int, exitCode);

    // work is the working folder of the repaint; recipes holds the recipe and the first picture.
    const QDir work(freshFolder());
    const QDir recipes(freshFolder());
    const QDir inputs = placement == QLatin1String("beside") ? recipes : work;
    const QString input = inputs.filePath(QStringLiteral("tune.wav"));
    QVERIFY(QFile::copy(m_dots, input));
    const QString recipe = recipes.filePath(QStringLiteral("tune.json"));
    // Sporadic Squares with no --seed, so a repaint matches only if the recipe's seed is used.
    Run run = render({"-a", "12", "-c", "1024", "--size", "100x80", "-o", recipes.filePath("tune.png"), "--recipe",
                      recipe, input});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    if (changed) {
        QByteArray contents = readAll(input);
        // Flipping the lowest bit of the last byte changes the SHA-256 while keeping the length.
        contents[contents.size() - 1] = static_cast<char>(contents.back() ^ 1);
        QVERIFY(writeFile(input, contents));
    }
    QStringList arguments{"--from-recipe", recipe, "-o", work.filePath(QStringLiteral("again.png"))};
    // Without the input on the command line, the program has to find it beside the recipe or in
    // the working folder.
    if (inputGiven)
        arguments << input;
    run = render(arguments, work.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(QImage(work.filePath(QStringLiteral("again.png"))), QImage(recipes.filePath(QStringLiteral("tune.png"))));
    } else {
        // Found beside the recipe, the input is named by its full path; in the working folder, by
        // the bare name tune.wav; given on the command line, as given.
        const QString shown = placement == QLatin1String("beside") ? input : QStringLiteral("tune.wav");
        QCOMPARE(QString::fromLocal8Bit(run.err),
                 QStringLiteral("The file %1 is not the one the recipe was painted from: its SHA-256 differs.\n")
                     .arg(inputGiven ? input : shown));
        // A refused input leaves no image.
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("again.png"))));
    }
}

// The renderer never plays or records, so it loads no sound system: neither PortAudio nor what
// PortAudio would bring (JACK, ALSA) nor the sound server's client library, directly or through
// another library.
void TestRenderCommand::loadsNoSoundSystem()
{
    // ldd lists every shared library the program would load, including those pulled in by other
    // libraries.
    const ProgramRun ldd = runProgram(QStringLiteral("ldd"), {renderBinary});
    QCOMPARE(ldd.exitCode, 0);
    // Qt's GUI library must appear, so an empty or failed listing cannot pass.
    QVERIFY(ldd.out.contains(QStringLiteral("libQt5Gui")));
    for (const char *library : {"libportaudio", "libjack", "libasound", "libpulse"})
        QVERIFY2(!ldd.out.contains(QLatin1String(library)), library);
}

// An output that exists and is no regular file (nor a link to one) is refused before anything is
// rendered: a save would put a regular file in its place.
void TestRenderCommand::nonRegularOutputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("suffix");
    // Five outputs, each with its option, the name messages give it, and its suffix.
    const QList<std::tuple<const char *, const char *, const char *>> outputs{
        {"-o", "image", "png"},         {"--analysis", "analysis", "jsonl"}, {"--shapes", "shape list", "jsonl"},
        {"--recipe", "recipe", "json"}, {"--video", "video", "mp4"}};
    // Four kinds of non-regular target times five outputs: twenty rows.
    for (const char *kind : {"FIFO", "link to a FIFO", "link to standard output", "link to a device"})
        for (const auto &[option, what, suffix] : outputs)
            QTest::newRow(qPrintable(QStringLiteral("%1 as %2").arg(QLatin1String(kind), QLatin1String(what))))
                << kind << option << what << suffix;
}

void TestRenderCommand::nonRegularOutputs()
{
    QFETCH(QString, kind);
    QFETCH(QString, option);
    QFETCH(QString, what);
    QFETCH(QString, suffix);
    const QDir folder(freshFolder());
    const QString output = folder.filePath(QStringLiteral("out.") + suffix);
    const QByteArray name = QFile::encodeName(output);
    const QString fifo = folder.filePath(QStringLiteral("target.fifo"));
    // For links, the FIFO target.fifo lies beside the output; /proc/self/fd/1 is, for whichever
    // process opens it, its own standard output.
    if (kind == QLatin1String("FIFO"))
        QCOMPARE(mkfifo(name.constData(), 0644), 0);
    else if (kind == QLatin1String("link to a FIFO"))
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 && QFile::link(fifo, output));
    else if (kind == QLatin1String("link to standard output"))
        QVERIFY(QFile::link(QStringLiteral("/proc/self/fd/1"), output));
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), output));
    // lstat does not follow links, so before and after describe the output entry itself, link or
    // FIFO.
    struct stat before {};
    QCOMPARE(lstat(name.constData(), &before), 0);

    QStringList arguments{"-c", "1024", "--size", "64x48", option, output, m_dots};
    // Outputs other than image and video also get an image path; --video stands alone as the only
    // output.
    if (option != QLatin1String("-o") && option != QLatin1String("--video"))
        arguments << "-o" << folder.filePath(QStringLiteral("picture.png"));
    const Run run = render(arguments, folder.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(run.err),
             QStringLiteral("The %1 %2 is not a regular file; only regular files are replaced.\n").arg(what, output));
    struct stat after {};
    QCOMPARE(lstat(name.constData(), &after), 0);
    // Same type and mode after the run: nothing was put in the entry's place.
    QCOMPARE(after.st_mode, before.st_mode);
    // No image was written, so the refusal came before any painting.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("picture.png"))));
}

// The file --from-recipe reads is an input like the sound: no output may replace it, the image
// named after the input included. A video checks the input against the recipe as a picture does.
void TestRenderCommand::recipeFilesAreInputs_data()
{
    QTest::addColumn<QStringList>("arguments"); // run in a folder holding dots.wav, dots.png and dots.json
    QTest::addColumn<QString>("message");
    // With no input the recipe's dots.wav is used, and its default image dots.png is the recipe
    // picture itself.
    QTest::newRow("image named after the input over the recipe picture")
        << QStringList{"--from-recipe", "dots.png"} << "The image dots.png would overwrite the recipe dots.png.";
    QTest::newRow("image over the recipe picture")
        << QStringList{"--from-recipe", "dots.png", "-o", "./dots.png"}
        << "The image ./dots.png would overwrite the recipe dots.png.";
    QTest::newRow("shapes over the recipe file")
        << QStringList{"--from-recipe", "dots.json", "-o", "again.png", "--shapes", "dots.json"}
        << "The shape list dots.json would overwrite the recipe dots.json.";
    QTest::newRow("analysis over the recipe picture")
        << QStringList{"--from-recipe", "dots.png", "-o", "again.png", "--analysis", "dots.png"}
        << "The analysis dots.png would overwrite the recipe dots.png.";
    QTest::newRow("recipe over the recipe read")
        << QStringList{"--from-recipe", "dots.json", "-o", "again.png", "--recipe", "dots.json"}
        << "The recipe dots.json would overwrite the recipe dots.json.";
    // long.wav differs from the recipe's dots.wav, so a video from the recipe is refused as a
    // picture would be.
    QTest::newRow("video of another input")
        << QStringList{"--from-recipe", "dots.json", "--video", "again.mp4", "%long"}
        << "The file %long is not the one the recipe was painted from: its SHA-256 differs.";
}

void TestRenderCommand::recipeFilesAreInputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QDir folder(freshFolder());
    QVERIFY(QFile::copy(m_dots, folder.filePath(QStringLiteral("dots.wav"))));
    // The first run, in the row's folder with relative paths, makes dots.png and dots.json from
    // dots.wav.
    Run run = render({"-c", "1024", "--size", "64x48", "-o", "dots.png", "--recipe", "dots.json", "dots.wav"},
                     folder.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // Hidden entries count, so a leftover temporary file fails the comparison after the refused
    // run.
    const QStringList entriesBefore = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QByteArray picture = readAll(folder.filePath(QStringLiteral("dots.png")));
    const QByteArray recipe = readAll(folder.filePath(QStringLiteral("dots.json")));

    run = render(expand(arguments), folder.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(run.err), expand({message}).constFirst() + QLatin1Char('\n'));
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entriesBefore);
    QCOMPARE(readAll(folder.filePath(QStringLiteral("dots.png"))), picture);
    QCOMPARE(readAll(folder.filePath(QStringLiteral("dots.json"))), recipe);
}

// A recipe is read only from a regular file, only as far as a recipe can reach, and never by
// allocating what a length field claims. An empty reason: the recipe is read and repaints.
void TestRenderCommand::recipeReadingIsBounded_data()
{
    QTest::addColumn<QString>("name"); // in the run folder; "/dev/zero" as it is
    QTest::addColumn<QByteArray>("contents"); // "fifo": a FIFO; "recipe.svg": an SVG carrying the recipe
    QTest::addColumn<QString>("reason");

    // The PNG file signature, shared by the rows built as PNG files.
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    const QByteArray header = QByteArray::fromHex("0000000d494844520000000100000001080600000001f3ff61"); // IHDR 1x1
    QTest::newRow("a character device") << "/dev/zero" << QByteArray() << "it is not a regular file";
    QTest::newRow("a FIFO") << "r.json" << QByteArray("fifo") << "it is not a regular file";
    // 70000 spaces before "{}" is valid JSON but too long for a recipe, so the size cap lies below
    // 70002 bytes.
    QTest::newRow("a JSON file longer than a recipe")
        << "r.json" << QByteArray(70000, ' ') + "{}" << "it is too large for a recipe";
    QTest::newRow("a PNG whose text claims 2 GiB")
        << "r.png" << signature + header + QByteArray::fromHex("7fffffff7a545874") + "Description" << "it is not a readable PNG file";
    // The header is cut after its first 10 bytes.
    QTest::newRow("a PNG cut inside its header") << "r.png" << signature + header.left(10) << "it is not a readable PNG file";
    QTest::newRow("a PNG without a recipe")
        << "r.png" << signature + header + QByteArray::fromHex("0000000049454e44ae426082") << "it carries no recipe";
    QTest::newRow("an SVG without a recipe") << "r.svg" << QByteArray("<svg><metadata>{}</metadata></svg>")
                                            << "it carries no recipe";
    QTest::newRow("an SVG that is none") << "r.svg" << QByteArray("just words") << "it is not a readable SVG file";
    // Built by the test itself: a real recipe inside an SVG whose root has 40000 attributes; it
    // must still be read and repaint.
    QTest::newRow("an SVG with 40000 attributes") << "r.svg" << QByteArray("recipe.svg") << "";
}

void TestRenderCommand::recipeReadingIsBounded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QDir folder(freshFolder());
    // Relative names are placed in the row's folder; /dev/zero is used as it is.
    const QString file = name.startsWith(QLatin1Char('/')) ? name : folder.filePath(name);
    if (contents == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    } else if (contents == "recipe.svg") {
        const QString recipe = folder.filePath(QStringLiteral("r.json"));
        // A real recipe from a first render, so the SVG carries one that matches dots.wav and
        // first.png.
        const Run made = render({"-c", "1024", "--size", "64x48", "-o", folder.filePath("first.png"), "--recipe",
                                 recipe, m_dots});
        QVERIFY2(made.finished && made.exitCode == 0, qPrintable(describe(made)));
        // 40000 attributes, a0="0" to a39999="39999", on the root element before the metadata.
        QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\"");
        for (int i = 0; i < 40000; ++i)
            svg += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        // The recipe's JSON, trimmed of surrounding whitespace, goes in a metadata element with id
        // sonoquill-recipe.
        svg += "><metadata id=\"sonoquill-recipe\">" + readAll(recipe).trimmed() + "</metadata></svg>";
        QVERIFY(writeFile(file, svg));
    } else if (!contents.isEmpty()) {
        QVERIFY(writeFile(file, contents));
    }
    const QString again = folder.filePath(QStringLiteral("again.png"));
    const Run run = render({"--from-recipe", file, "-o", again, m_dots}, folder.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    // An empty reason: the recipe must be read and repaint first.png exactly.
    if (reason.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(describe(run)));
        QCOMPARE(QImage(again), QImage(folder.filePath(QStringLiteral("first.png"))));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    // A failure names the recipe path and the row's reason in one line.
    QCOMPARE(QString::fromLocal8Bit(run.err), QStringLiteral("The recipe %1 could not be used: %2.\n").arg(file, reason));
}

// --opaque paints the background a transparent recipe leaves out, so the recipe repaints in
// formats without transparency and as a video.
void TestRenderCommand::opaqueRepaintsATransparentRecipe_data()
{
    QTest::addColumn<QString>("output");
    for (const char *output : {"again.jpg", "again.bmp", "again.png", "again.mp4"})
        QTest::newRow(output) << output;
}

void TestRenderCommand::opaqueRepaintsATransparentRecipe()
{
    QFETCH(QString, output);
    const QDir folder(freshFolder());
    const QString recipe = folder.filePath(QStringLiteral("r.json"));
    // The first picture is a transparent PNG with background #204060; the repaint below gets that
    // colour back from the recipe.
    Run run = render({"-c", "1024", "--size", "64x48", "--background", "#204060", "--transparent", "-o",
                      folder.filePath("first.png"), "--recipe", recipe, m_dots});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));

    const QString again = folder.filePath(output);
    const bool video = output.endsWith(QLatin1String(".mp4"));
    // --opaque lets the transparent recipe go to JPEG and BMP, which failures_data shows refuse
    // transparency, and to a video.
    run = render({"--from-recipe", recipe, "--opaque", video ? "--video" : "-o", again, m_dots});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    if (video) {
        // For a video, only that the file has content is checked.
        QVERIFY(QFileInfo(again).size() > 0);
        return;
    }
    // Pixel (3, 3) must show the background, fully opaque.
    const QColor corner = QImage(again).pixelColor(3, 3);
    QCOMPARE(corner.alpha(), 255);
    // JPEG's chroma comes within a few steps of the colour.
    QVERIFY2(qAbs(corner.red() - 0x20) <= 20 && qAbs(corner.green() - 0x40) <= 20 && qAbs(corner.blue() - 0x60) <= 20,
             qPrintable(corner.name()));
}

// The renderer paints without a screen whatever platform its surroundings name.
void TestRenderCommand::anyPlatformRunsHeadless_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("xcb") << "xcb";
    QTest::newRow("wayland") << "wayland";
}

void TestRenderCommand::anyPlatformRunsHeadless()
{
    QFETCH(QString, platform);
    // DISPLAY and WAYLAND_DISPLAY are set but empty, while QT_QPA_PLATFORM names a platform that
    // needs a display server.
    QProcessEnvironment noScreen;
    noScreen.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    noScreen.insert(QStringLiteral("DISPLAY"), QString());
    noScreen.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    const QString image = QDir(freshFolder()).filePath(QStringLiteral("p.png"));
    // Default working folder, no file limit, and noScreen merged over the inherited environment.
    const Run run = render({"-c", "1024", "--size", "64x48", "-o", image, m_dots}, QString(), -1, noScreen);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    // No warnings either: stderr must be empty.
    QVERIFY(run.err.isEmpty());
    QCOMPARE(QImage(image).size(), QSize(64, 48));
}

// Interrupted while a video is written, the renderer removes its temporary file and ends by the
// signal; nothing is left beside the output.
void TestRenderCommand::signalsRemoveTheTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestRenderCommand::signalsRemoveTheTemporaryFile()
{
    QFETCH(int, signal);
    const QDir folder(freshFolder());
    const QString video = folder.filePath(QStringLiteral("v.mp4"));
    // A plain QProcess instead of render, since the test must signal the program while it runs.
    QProcess process;
    // A 1920 x 1080 video of the longest input, other.wav.
    process.start(renderBinary, {"--size", "1920x1080", "--video", video, m_other});
    QVERIFY(process.waitForStarted(-1));
    // Name pattern of the program's hidden temporary file beside the output.
    const QStringList temporary{QStringLiteral(".sonoquill-*.part")};
    // The temporary file appears once the sound is analysed and the encoding begins.
    bool writing = false;
    // Polls the folder every 5 ms until the temporary file shows or the program ends; if it ends
    // first, the check below fails.
    while (!writing && process.state() == QProcess::Running) {
        writing = !folder.entryList(temporary, QDir::Files | QDir::Hidden).isEmpty();
        if (!writing)
            QTest::qWait(5);
    }
    QVERIFY2(writing, "the video was written before a temporary file was seen");
    // The signal goes straight to the program's process id.
    QCOMPARE(kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(-1));
    // CrashExit: the program ended by the signal rather than by exit.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // Nothing remains at all: no temporary file and no partial v.mp4.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// A centre far beyond any picture puts every shape off it, without a pixel coordinate that
// overflows an int on the way.
void TestRenderCommand::centreFarAway_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("center");
    // Odd algorithm numbers use 1e308,-1e308 and even ones -1.7e308,1e300: values near the largest
    // double, far beyond int range once scaled to pixels.
    for (int a = 1; a <= 12; ++a)
        QTest::newRow(qPrintable(algorithmNames[a - 1])) << a << (a % 2 ? "1e308,-1e308" : "-1.7e308,1e300");
}

void TestRenderCommand::centreFarAway()
{
    QFETCH(int, algorithm);
    QFETCH(QString, center);
    const QString image = QDir(freshFolder()).filePath(QStringLiteral("far.png"));
    // Algorithms 6 and 9 need 16384; the rest take 1024, which gives long.wav 96 chunks.
    const QString chunk = algorithm == 6 || algorithm == 9 ? QStringLiteral("16384") : QStringLiteral("1024");
    const Run run = render({"-a", QString::number(algorithm), "-c", chunk, "--size", "64x48", "--center", center,
                            "--background", "#204060", "-o", image, m_long});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QImage picture(image);
    // Every pixel but the outermost ring must be the background, so no shape reached the picture.
    for (int y = 1; y < 47; ++y)
        for (int x = 1; x < 63; ++x)
            QVERIFY2(picture.pixelColor(x, y) == QColor(0x20, 0x40, 0x60),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(picture.pixelColor(x, y).name(QColor::HexArgb))));
}

// The test itself creates a QCoreApplication, not a GUI one, so it needs no screen.
QTEST_GUILESS_MAIN(TestRenderCommand)
#include "test_render_command.moc"
