// sonoquill-render over folders: the mirrored output tree, inputs whose images clash, several
// inputs at once giving the same pictures, status records, the summary, and runs stopped by a signal.

#include "support/FfmpegTool.h"
#include "output/VideoEncoder.h"
#include "support/ProgramRun.h"
#include "support/Unprivileged.h"
#include "support/VideoProbe.h"
#include "support/WavFixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <signal.h>

using namespace WavFixtures;

namespace {

// Runs the sonoquill-render program as a separate process over small folder trees and checks what
// it leaves behind. Each test takes a fresh numbered folder under one temporary directory, fills
// it with makeTree (tones, text files, links, converted sound files), runs the program there
// through render() or its own QProcess, and then compares the exit code, the standard-error lines,
// the files under the output folder (filesUnder) and the JSON-lines status file (outcomes). The
// only state the tests share is that directory and its folder counter, so each test and data row
// sees only files it made itself.
const QString renderBinary = QStringLiteral(SONOQUILL_RENDER_BINARY);
// Small pictures from short files keep each render quick.
const QStringList quick{"-c", "1024", "--size", "90x60", "-a", "12", "--seed", "7"};

// A tone on bin `bin` of a 1024-point chunk, 2 to 9 chunks long as the bin decides, so that
// neighbouring bins give pictures of their own even where an algorithm draws only on the count of chunks.
QByteArray toneWav(int bin)
{
    // The length is 1024 * (2 + bin % 8) frames. makeTree starts at bin 10 and adds 7 before each
    // use, so its first three sound files get bins 17, 24 and 31: 3, 2 and 9 chunks long.
    WavFixture fixture;
    fixture.frames = generateFrames(1024 * (2 + bin % 8), 1, [bin](qint64 i, int) { return toneOnBin(i, 1024, bin, 9000); });
    return buildWav(fixture);
}

// Writes files under root: "name" a sound file of its own tone, "name=text" a file of that text,
// "name->target" a symbolic link. A sound file named .wav or .wave is a WAV file, one named .png
// a small picture (a file FFmpeg opens that holds no sound), any other is made by the ffmpeg tool
// from a WAV file of the tone in the format its suffix names.
bool makeTree(const QString &root, const QStringList &entries)
{
    const QDir dir(root);
    int bin = 10;
    for (const QString &entry : entries) {
        // The name is what comes before the first "=" or "->". So "real/loop->.." names
        // "real/loop", and "Album/cover.flac=fLaC then no sound" names "Album/cover.flac".
        const QString name = entry.section(QRegularExpression(QStringLiteral("=|->")), 0, 0);
        const QString path = dir.filePath(name);
        // The parent folders of every entry are made first, so nested names need no entries of
        // their own; a failure returns at once and leaves the entries made so far in place.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        // The suffix is lowered, so "04 Song.MP3" takes the same branch as ".mp3" and is converted
        // rather than written as WAV.
        const QString suffix = QFileInfo(name).suffix().toLower();
        bool made = false;
        // The "->" test comes before the "=" test, so an entry holding both is made as a link; the
        // text after "->" becomes the link's target as written.
        if (entry.contains(QLatin1String("->"))) {
            made = QFile::link(entry.section(QLatin1String("->"), 1), path);
        } else if (entry.contains(QLatin1Char('='))) {
            made = writeFile(path, entry.section(QLatin1Char('='), 1).toUtf8());
        } else if (suffix == QLatin1String("wav") || suffix == QLatin1String("wave")) {
            // Bumping the bin before each sound file gives every file in one call a tone and a
            // length of its own.
            made = writeFile(path, toneWav(bin += 7));
        } else if (suffix == QLatin1String("png")) {
            // An 8x8 picture: a file that opens but holds no sound, so the program has to pass it
            // over by what it holds, not by its name.
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            made = picture.save(path, "PNG");
        } else {
            // The WAV source is written beside the target under an extra ".source.wav" suffix,
            // converted, and then removed, so only the converted file is left in the tree.
            const QString source = path + QStringLiteral(".source.wav");
            made = writeFile(source, toneWav(bin += 7));
            // ffmpegConvert returns an empty string on success and a complaint otherwise; no
            // conversion is tried when the source could not be written.
            const QString complaint = made ? ffmpegConvert(source, {}, path) : QString();
            if (!complaint.isEmpty()) {
                qWarning("%s", qPrintable(complaint));
                made = false;
            }
            // The remove is evaluated first, so the source is deleted even after a failed
            // conversion, and the entry counts as made only when both steps worked.
            made = QFile::remove(source) && made;
        }
        if (!made)
            return false;
    }
    return true;
}

// Every file under root, relative to it, in name order.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    // QDir::Hidden lets dot files show up too. Without the FollowSymlinks flag, the iterator does
    // not descend into linked folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorting makes the result independent of directory order, so it can be compared directly with
    // the expected lists.
    files.sort();
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, which then fails any comparison with
    // real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList lines(const QString &text)
{
    // SkipEmptyParts drops the empty piece after the final newline, so "a\nb\n" gives two lines,
    // not three.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

ProgramRun render(const QStringList &arguments, const QString &workingDirectory)
{
    // The program runs in workingDirectory, so relative inputs, -o and --status all resolve inside
    // the test's folder.
    return runProgram(renderBinary, arguments, QProcessEnvironment(), workingDirectory);
}

// What --list-inputs prints, split at its NUL bytes; a line on standard error when the run fails.
QStringList listedInputs(const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(renderBinary, QStringList{"--list-inputs"} + arguments);
    // The run is given 60 seconds. A timeout, crash or non-zero exit gives an empty list, which
    // fails the comparison that follows.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("--list-inputs failed: %s", process.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = process.readAllStandardOutput();
    // A missing final NUL is only warned about; the pieces are still split and returned.
    if (!out.isEmpty() && !out.endsWith('\0'))
        qWarning("--list-inputs: the last input is not ended by a NUL byte");
    QStringList inputs;
    // Splitting "a\0b\0" gives "a", "b" and a trailing empty piece; empty pieces are dropped.
    // decodeName turns each piece back from the local file-name encoding.
    for (const QByteArray &input : out.split('\0'))
        if (!input.isEmpty())
            inputs << QFile::decodeName(input);
    return inputs;
}

// The outcome of each input of a --status file, by input.
QMap<QString, QString> outcomes(const QString &statusFile)
{
    QFile file(statusFile);
    QMap<QString, QString> byInput;
    if (!file.open(QIODevice::ReadOnly))
        return byInput;
    for (const QString &line : lines(QString::fromUtf8(file.readAll()))) {
        // A line that is not JSON gives an empty object, which is stored under an empty input with
        // an empty outcome and so shows up as an extra key.
        const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
        byInput.insert(record.value(QStringLiteral("input")).toString(), record.value(QStringLiteral("outcome")).toString());
    }
    return byInput;
}

QString describe(const ProgramRun &run)
{
    // Used as the failure message of checks on a run, so a failed check shows the exit code and
    // everything the program wrote to standard error.
    return QStringLiteral("exit %1, stderr: %2").arg(run.exitCode).arg(run.err);
}

} // namespace

class TestRenderBatch : public QObject {
    Q_OBJECT

private slots:
    void mirroredTree_data();
    void mirroredTree();
    void unreadableFolder();
    void samePicturesWhateverJobs();
    void statusRecords();
    void damagedSoundWarns_data();
    void damagedSoundWarns();
    void updateKeepsUnchanged_data();
    void updateKeepsUnchanged();
    void shardsSplitTheRun_data();
    void shardsSplitTheRun();
    void signalStopsRun_data();
    void signalStopsRun();
    void videoFolder_data();
    void videoFolder();
    void videosSameWhateverJobsAndShards();
    void videoUpdate_data();
    void videoUpdate();
    void listInputs_data();
    void listInputs();
    void listedShardsAreRendered();

private:
    QString freshFolder()
    {
        // The counter is raised before use, so the first folder is "1"; an empty string comes back
        // when the folder could not be made.
        const QString folder = m_dir.filePath(QString::number(++m_folders));
        return QDir().mkpath(folder) ? folder : QString();
    }

    // Every folder the tests make lives under this directory, which QTemporaryDir removes with its
    // contents when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_folders = 0;
};

void TestRenderBatch::mirroredTree_data()
{
    QTest::addColumn<QStringList>("tree");       // under lib/, as makeTree() takes it
    QTest::addColumn<QStringList>("inputs");     // relative to the working folder
    QTest::addColumn<QString>("outputFolder");   // -o, relative to the working folder
    QTest::addColumn<QStringList>("images");     // every file in the output folder afterwards
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QStringList>("errorLines"); // before the summary line

    // notes.wav and cover.jpg hold only text, so both are passed over with no error line and exit
    // 0; images mirror the tree below lib with ".png" in place of each suffix.
    QTest::newRow("nested folders, other files passed over")
        << QStringList{"Artist/Album/03 Song.wav", "Artist/Album/cover.jpg=not sound", "Artist/01 Intro.wav",
                       "notes.wav=not sound either", "top.wav"}
        << QStringList{"lib"} << "out"
        << QStringList{"Artist/01 Intro.png", "Artist/Album/03 Song.png", "top.png"} << 0 << QStringList();
    // Each of these files is converted from a tone by FFmpeg, so only their content, not their
    // suffix or its case, makes them sound.
    QTest::newRow("FLAC and MP3 files found by their content")
        << QStringList{"Album/01 Song.flac", "Album/02 Song.mp3", "Album/03 Song.wav", "Album/04 Song.MP3"}
        << QStringList{"lib"} << "out"
        << QStringList{"Album/01 Song.png", "Album/02 Song.png", "Album/03 Song.png", "Album/04 Song.png"} << 0
        << QStringList();
    // The picture, the text that starts like a FLAC file and the playlist are all passed over;
    // only the converted Ogg file gives an image.
    QTest::newRow("files holding no sound passed over, whatever their name")
        << QStringList{"Album/cover.png", "Album/cover.flac=fLaC then no sound", "Album/playlist.m3u=01 Song.ogg",
                       "Album/01 Song.ogg"}
        << QStringList{"lib"} << "out" << QStringList{"Album/01 Song.png"} << 0 << QStringList();
    // The output folder sits inside lib, and the expected list shows it holds only the two
    // mirrored images when the run ends.
    QTest::newRow("output folder inside the walked folder")
        << QStringList{"a/x.wav", "b/y.wav"} << QStringList{"lib"} << "lib/pictures"
        << QStringList{"a/x.png", "b/y.png"} << 0 << QStringList();
    // real/loop points back to lib, so following it would reach real again; the expected images
    // show x.wav rendered once, under alias/, and no image for a path through the loop.
    QTest::newRow("links followed, a loop walked once")
        << QStringList{"real/x.wav", "real/loop->..", "alias->real", "other/y.wav"} << QStringList{"lib"} << "out"
        << QStringList{"alias/x.png", "other/y.png"} << 0 << QStringList();
    // "01 Song.wav" and "01 Song.wave" both map to "01 Song.png". Both are refused, each line
    // naming the other, the run exits 1, and "02 Other" is still rendered.
    QTest::newRow("two inputs, one image: both fail, the rest is rendered")
        << QStringList{"A/01 Song.wav", "A/01 Song.wave", "A/02 Other.wav"} << QStringList{"lib"} << "out"
        << QStringList{"A/02 Other.png"} << 1
        << QStringList{"The file lib/A/01 Song.wav would give the same output out/A/01 Song.png as lib/A/01 Song.wave.",
                       "The file lib/A/01 Song.wave would give the same output out/A/01 Song.png as lib/A/01 Song.wav."};
    // Each named folder is mirrored onto the top of out, so one/x.wav and two/x.wav both map to
    // out/x.png and clash, while y.wav is rendered.
    QTest::newRow("two folders mirrored onto one tree")
        << QStringList{"one/x.wav", "two/x.wav", "two/y.wav"} << QStringList{"lib/one", "lib/two"} << "out"
        << QStringList{"y.png"} << 1
        << QStringList{"The file lib/one/x.wav would give the same output out/x.png as lib/two/x.wav.",
                       "The file lib/two/x.wav would give the same output out/x.png as lib/one/x.wav."};
    // A named folder's files are placed relative to that folder (deeper/x.png, not
    // sub/deeper/x.png), and a file named on its own goes to the top of out.
    QTest::newRow("a folder and a file named on its own")
        << QStringList{"sub/deeper/x.wav", "y.wav"} << QStringList{"lib/sub", "lib/y.wav"} << "out"
        << QStringList{"deeper/x.png", "y.png"} << 0 << QStringList();
    // A folder with no sound still ends with exit 0 and a summary line; filesUnder gives an empty
    // list whether or not out was made.
    QTest::newRow("an empty folder renders nothing")
        << QStringList{"empty/none.txt=text"} << QStringList{"lib/empty"} << "out" << QStringList() << 0
        << QStringList();
}

void TestRenderBatch::mirroredTree()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, inputs);
    QFETCH(QString, outputFolder);
    QFETCH(QStringList, images);
    QFETCH(int, expectedExit);
    QFETCH(QStringList, errorLines);

    const QDir work(freshFolder());
    QVERIFY(makeTree(work.filePath(QStringLiteral("lib")), tree));
    // "-j 2" lets two inputs render at once, so the order in which failure lines appear is not
    // fixed.
    const ProgramRun run = render(quick + QStringList{"-j", "2", "-o", outputFolder} + inputs, work.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, expectedExit);
    // Failures come as their inputs end, in any order; the summary comes last.
    QStringList err = lines(run.err);
    // takeLast removes the summary, which must be the last line, and sorting the remaining failure
    // lines puts them in the order errorLines lists them.
    QVERIFY2(!err.isEmpty() && err.takeLast().contains(QLatin1String(" failed, in ")), qPrintable(run.err));
    err.sort();
    QCOMPARE(err, errorLines);

    QCOMPARE(filesUnder(work.filePath(outputFolder)), images);
    // Each image must have the 90x60 size that quick asks for through --size.
    for (const QString &image : images)
        QCOMPARE(QImage(QDir(work.filePath(outputFolder)).filePath(image)).size(), QSize(90, 60));
}

// A folder that cannot be read gives one line; everything else is rendered, and the run fails.
void TestRenderBatch::unreadableFolder()
{
    const QDir work(freshFolder());
    QVERIFY(makeTree(work.filePath(QStringLiteral("lib")), {"open/x.wav", "shut/y.wav"}));
    // An empty permission set takes every access right from lib/shut, so the program cannot list
    // that folder.
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("lib/shut")), QFileDevice::Permissions()));
    // Open to the ordinary user a root run becomes.
    for (const QString &folder : {m_dir.path(), work.path()})
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    ProgramRun run;
    {
        // The render runs while `user` is in scope. Where the permissions do not bind, the shut
        // folder would be readable anyway, so the test is skipped.
        const Unprivileged user;
        if (!user.permissionsBind())
            QSKIP("permissions do not bind for this user");
        run = render(quick + QStringList{"-o", "out", "lib"}, work.path());
    }
    // The owner and user rights come back before any check can end the test, so the temporary
    // directory can be listed and removed at teardown.
    QFile::setPermissions(work.filePath(QStringLiteral("lib/shut")), QFileDevice::Permissions(0x7700));
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    // The folder's line comes first in standard error, ahead of the summary line.
    QCOMPARE(lines(run.err).constFirst(), QStringLiteral("The folder lib/shut could not be read."));
    QCOMPARE(filesUnder(work.filePath(QStringLiteral("out"))), QStringList{"open/x.png"});
}

// Every picture is the one a run of its file alone gives, however many inputs are rendered at
// once and in whatever order they are named.
void TestRenderBatch::samePicturesWhateverJobs()
{
    const QDir work(freshFolder());
    const QStringList tree{"a/1.wav", "a/2.wav", "b/3.wav", "b/c/4.wav", "5.wav"};
    QVERIFY(makeTree(work.filePath(QStringLiteral("lib")), tree));
    QStringList alone;
    // Each tree file is rendered alone to its own .png file; these pictures are the references for
    // every batch below.
    for (int i = 0; i < tree.size(); ++i) {
        alone << work.filePath(QStringLiteral("alone%1.png").arg(i));
        const ProgramRun run = render(quick + QStringList{"-o", alone.back(), QStringLiteral("lib/") + tree[i]}, work.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    }
    QVERIFY(QImage(alone[0]) != QImage(alone[1])); // a picture in the wrong place would show
    const struct {
        QStringList arguments;
        QStringList images; // in the order of the tree
    } batches[] = {
        {{"-j", "1", "-o", "one", "lib"}, {"one/a/1.png", "one/a/2.png", "one/b/3.png", "one/b/c/4.png", "one/5.png"}},
        {{"-j", "3", "-o", "three", "lib"},
         {"three/a/1.png", "three/a/2.png", "three/b/3.png", "three/b/c/4.png", "three/5.png"}},
        // Each folder's own tree is mirrored; a file named on its own goes to the top.
        {{"-j", "4", "-o", "back", "lib/b", "lib/a", "lib/5.wav"},
         {"back/1.png", "back/2.png", "back/3.png", "back/c/4.png", "back/5.png"}},
    };
    // The same tree is rendered with 1, 3 and 4 jobs, and the last batch names the folders in
    // reverse order along with a loose file.
    for (const auto &batch : batches) {
        const ProgramRun run = render(quick + batch.arguments, work.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
        for (int i = 0; i < tree.size(); ++i) {
            const QImage expected(alone[i]);
            QVERIFY(!expected.isNull());
            // QImage equality compares the pixels, so any difference in rendering or any picture
            // written to the wrong path fails here.
            QCOMPARE(QImage(work.filePath(batch.images[i])), expected);
        }
    }
}

// One record per input as it ends, failures with their reason, and the summary; a status file
// that cannot be written stops the run before anything is rendered.
void TestRenderBatch::statusRecords()
{
    const QDir work(freshFolder());
    // This time the tree is made at the work root, so the inputs are "lib" and "notes.wav", both
    // relative to the working folder.
    QVERIFY(makeTree(work.path(), {"lib/a/x.wav", "lib/b/y.wav", "notes.wav=not sound"}));
    ProgramRun run = render(quick + QStringList{"-o", "out", "--status", "status.jsonl", "lib", "notes.wav"},
                            work.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    // Exactly two lines: one failure line for notes.wav and then the summary.
    QCOMPARE(lines(run.err).size(), 2);
    QCOMPARE(lines(run.err).constFirst(), QStringLiteral("The file notes.wav could not be loaded: it is in no sound format known here."));
    // The summary counts all inputs, then the rendered, kept and failed ones, and ends with the
    // elapsed time as minutes and two-digit seconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^3 inputs: 2 rendered, 0 kept, 1 failed, in \\d+:\\d\\d\\.$"))
                 .match(lines(run.err).constLast())
                 .hasMatch(),
             qPrintable(run.err));

    QFile status(work.filePath(QStringLiteral("status.jsonl")));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QMap<QString, QJsonObject> records;
    for (const QString &line : lines(QString::fromUtf8(status.readAll()))) {
        const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
        QVERIFY2(record.value(QStringLiteral("seconds")).toDouble(-1) >= 0, qPrintable(line));
        records.insert(record.value(QStringLiteral("input")).toString(), record);
    }
    // QMap keys come out sorted, so this also checks that there are no records beyond the three
    // inputs.
    QCOMPARE(records.keys(), (QStringList{"lib/a/x.wav", "lib/b/y.wav", "notes.wav"}));
    const struct {
        const char *input;
        const char *output;
        const char *outcome;
        const char *reason; // none for an input rendered
    } expected[] = {{"lib/a/x.wav", "out/a/x.png", "rendered", nullptr},
                    {"lib/b/y.wav", "out/b/y.png", "rendered", nullptr},
                    {"notes.wav", "out/notes.png", "failed", "The file notes.wav could not be loaded: it is in no sound format known here."}};
    for (const auto &e : expected) {
        const QJsonObject record = records.value(QLatin1String(e.input));
        QCOMPARE(record.value(QStringLiteral("output")).toString(), QLatin1String(e.output));
        QCOMPARE(record.value(QStringLiteral("outcome")).toString(), QLatin1String(e.outcome));
        // A record has a "reason" field only when its input failed, and then the reason matches
        // the standard-error line word for word.
        QCOMPARE(record.contains(QStringLiteral("reason")), e.reason != nullptr);
        if (e.reason)
            QCOMPARE(record.value(QStringLiteral("reason")).toString(), QLatin1String(e.reason));
    }

    // A status file in a folder that does not exist must stop the run with that single line and
    // exit 1, before any image is written to "again".
    run = render(quick + QStringList{"-o", "again", "--status", "no/such/status.jsonl", "lib"}, work.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("The file no/such/status.jsonl could not be saved.\n"));
    QCOMPARE(filesUnder(work.filePath(QStringLiteral("again"))), QStringList());
}

void TestRenderBatch::damagedSoundWarns_data()
{
    QTest::addColumn<QStringList>("arguments"); // besides the quick settings, -o out --status status.jsonl lib
    QTest::newRow("one at a time") << QStringList{"-j", "1"};
    QTest::newRow("two at once") << QStringList{"-j", "2"};
}

// A FLAC file scratched in the middle is told in one warning line, recorded with its input, and
// still rendered: the run succeeds.
void TestRenderBatch::damagedSoundWarns()
{
    QFETCH(QStringList, arguments);
    const QDir work(freshFolder());
    QVERIFY(makeTree(work.path(), {"lib/a/x.wav"}));
    WavFixture fixture;
    // A two-second-long mono tone on bin 40, encoded below as FLAC so it can then be scratched in
    // its middle.
    fixture.frames = generateFrames(2 * 44100, 1, [](qint64 i, int) { return toneOnBin(i, 1024, 40, 9000); });
    const QString source = work.filePath(QStringLiteral("source.wav"));
    const QString flac = work.filePath(QStringLiteral("lib/b/scratched.flac"));
    QVERIFY(writeFile(source, buildWav(fixture)));
    QVERIFY(QDir().mkpath(QFileInfo(flac).path()));
    // "-c:a flac" selects FFmpeg's FLAC encoder for the converted file.
    QCOMPARE(ffmpegConvert(source, {QStringLiteral("-c:a"), QStringLiteral("flac")}, flac), QString());
    QVERIFY(scratchMiddle(flac));

    const ProgramRun run =
        render(quick + arguments + QStringList{"-o", "out", "--status", "status.jsonl", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QStringList err = lines(run.err);
    // Exactly two lines: the damage warning, then the summary; the damaged file still counts as
    // rendered, and the run exits 0.
    QCOMPARE(err.size(), 2);
    const QRegularExpression warning(QStringLiteral(
        "^The file lib/b/scratched\\.flac is damaged at \\d+:\\d\\d\\.\\d{3}: what did not decode was skipped\\.$"));
    QVERIFY2(warning.match(err[0]).hasMatch(), qPrintable(err[0]));
    QVERIFY2(err[1].startsWith(QLatin1String("2 inputs: 2 rendered, 0 kept, 0 failed, in ")), qPrintable(err[1]));
    QCOMPARE(filesUnder(work.filePath(QStringLiteral("out"))), (QStringList{"a/x.png", "b/scratched.png"}));

    QFile status(work.filePath(QStringLiteral("status.jsonl")));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QMap<QString, QJsonObject> records;
    for (const QString &line : lines(QString::fromUtf8(status.readAll()))) {
        const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
        records.insert(record.value(QStringLiteral("input")).toString(), record);
    }
    QCOMPARE(records.keys(), (QStringList{"lib/a/x.wav", "lib/b/scratched.flac"}));
    for (const QJsonObject &record : records)
        QCOMPARE(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("rendered"));
    QVERIFY(!records.value(QStringLiteral("lib/a/x.wav")).contains(QStringLiteral("warning")));
    // The status record carries the same warning text as standard error; the undamaged input has
    // no "warning" field at all.
    QCOMPARE(records.value(QStringLiteral("lib/b/scratched.flac")).value(QStringLiteral("warning")).toString(), err[0]);
}

void TestRenderBatch::updateKeepsUnchanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("arguments"); // of the second run, besides -o out --update lib
    QTest::addColumn<QStringList>("rendered");  // inputs rendered again; the others are kept

    const QStringList same = quick;
    QStringList otherSize = quick;
    // In each variant exactly one setting of quick differs: here the size, which becomes 80x60.
    otherSize.replace(otherSize.indexOf(QStringLiteral("90x60")), QStringLiteral("80x60"));
    QStringList otherSeed = quick;
    // "7" is matched as a whole list element, and only the seed's value equals it in quick.
    otherSeed.replace(otherSeed.indexOf(QStringLiteral("7")), QStringLiteral("8"));
    QStringList anySeed = quick;
    // The value is removed first, while the index of "--seed" still points in front of it;
    // removing the flag first would shift that index.
    anySeed.removeAt(anySeed.indexOf(QStringLiteral("--seed")) + 1);
    anySeed.removeOne(QStringLiteral("--seed"));
    const QStringList all{"lib/a/x.wav", "lib/b/y.wav", "lib/z.wav"};

    QTest::newRow("nothing changed") << "" << same << QStringList();
    // Leaving out --seed still keeps all three images: the seed recorded by the first run is taken
    // as standing.
    QTest::newRow("no seed given: the one drawn before stands") << "" << anySeed << QStringList();
    // y.wav first got bin 24 from makeTree (2 chunks); toneWav(3) rewrites it with a 5-chunk tone,
    // so only y is rendered again.
    QTest::newRow("an input's sound changed") << "sound" << same << QStringList{"lib/b/y.wav"};
    QTest::newRow("an image removed") << "removed" << same << QStringList{"lib/b/y.wav"};
    // A white 90x60 picture has the right size and name but no recipe, so it is rendered again.
    QTest::newRow("an image without a recipe") << "plain" << same << QStringList{"lib/b/y.wav"};
    QTest::newRow("another size") << "" << otherSize << all;
    QTest::newRow("another seed") << "" << otherSeed << all;
    // A change of size, seed or background makes every image differ from its recipe, so all three
    // inputs are rendered again.
    QTest::newRow("another background") << "" << same + QStringList{"--background", "navy"} << all;
}

// A second run with --update renders only what a first one did not leave as this render.
void TestRenderBatch::updateKeepsUnchanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rendered);

    const QDir work(freshFolder());
    QVERIFY(makeTree(work.path(), {"lib/a/x.wav", "lib/b/y.wav", "lib/z.wav"}));
    ProgramRun run = render(quick + QStringList{"-o", "out", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QString image = work.filePath(QStringLiteral("out/b/y.png"));
    if (change == QLatin1String("sound"))
        QVERIFY(writeFile(work.filePath(QStringLiteral("lib/b/y.wav")), toneWav(3)));
    else if (change == QLatin1String("removed"))
        QVERIFY(QFile::remove(image));
    else if (change == QLatin1String("plain")) {
        QImage plain(90, 60, QImage::Format_RGB32);
        plain.fill(Qt::white);
        QVERIFY(plain.save(image));
    }

    // `arguments` takes the place of quick in this second run rather than being added to it, so
    // each row's settings are the only ones given.
    run = render(arguments + QStringList{"--update", "--status", "status.jsonl", "-o", "out", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QMap<QString, QString> ended = outcomes(work.filePath(QStringLiteral("status.jsonl")));
    // Every input gets one record, whether kept or rendered.
    QCOMPARE(ended.size(), 3);
    QStringList renderedAgain;
    for (auto it = ended.begin(); it != ended.end(); ++it) {
        QVERIFY2(it.value() == QLatin1String("rendered") || it.value() == QLatin1String("kept"), qPrintable(it.value()));
        if (it.value() == QLatin1String("rendered"))
            renderedAgain << it.key();
    }
    // renderedAgain follows QMap key order, which is sorted like each row's list.
    QCOMPARE(renderedAgain, rendered);
}

void TestRenderBatch::shardsSplitTheRun_data()
{
    QTest::addColumn<int>("shards");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("more shards than files") << 12;
}

// The shards of a run render every input exactly once between them, each image the one a whole run
// gives; a file added later takes its own shard and moves no other file.
void TestRenderBatch::shardsSplitTheRun()
{
    QFETCH(int, shards);
    const QDir work(freshFolder());
    QStringList tree;
    for (int i = 0; i < 8; ++i)
        tree << QStringLiteral("lib/%1/t%2.wav").arg(i % 3).arg(i);
    tree.sort();
    QVERIFY(makeTree(work.path(), tree));
    ProgramRun run = render(quick + QStringList{"-o", "whole", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));

    // Each shard i of n runs with --update into one shared output folder and its own status file,
    // and the map records which shard reported each input. qWarning is used because QVERIFY's bare
    // return does not fit a lambda that returns a map.
    const auto renderShards = [&](const QString &output) {
        QMap<QString, int> shardOf; // input → the shard that rendered it
        for (int i = 0; i < shards; ++i) {
            const QString status = work.filePath(QStringLiteral("%1-%2.jsonl").arg(output).arg(i));
            const ProgramRun shard = render(
                quick + QStringList{"--update", "-o", output, "--status", status, "--shard",
                                    QStringLiteral("%1/%2").arg(i).arg(shards), "lib"},
                work.path());
            if (!shard.finished || shard.exitCode != 0)
                qWarning("%s", qPrintable(describe(shard)));
            const QMap<QString, QString> ended = outcomes(status);
            for (auto it = ended.begin(); it != ended.end(); ++it) {
                if (shardOf.contains(it.key()))
                    qWarning("%s is in two shards", qPrintable(it.key()));
                shardOf.insert(it.key(), i);
            }
        }
        return shardOf;
    };
    const QMap<QString, int> before = renderShards(QStringLiteral("split"));
    // The keys must equal the sorted tree, so every input was rendered by at least one shard.
    QCOMPARE(before.keys(), tree);
    const QList<int> used = before.values();
    if (shards <= 3) // these eight paths fall into every one of up to three shards
        QCOMPARE(QSet<int>(used.begin(), used.end()).size(), shards);
    for (const QString &input : tree) {
        // An input path maps to its image by dropping "lib/" and swapping the suffix:
        // "lib/0/t3.wav" becomes "0/t3.png".
        const QString image = QString(input).replace(QLatin1String("lib/"), QString()).replace(QLatin1String(".wav"), QLatin1String(".png"));
        QCOMPARE(QImage(work.filePath(QStringLiteral("split/") + image)), QImage(work.filePath(QStringLiteral("whole/") + image)));
    }

    // One file is added, and every shard is rendered again into the fresh folder "grown".
    QVERIFY(makeTree(work.path(), {"lib/new/added.wav"}));
    const QMap<QString, int> after = renderShards(QStringLiteral("grown"));
    // Nine records in all: the eight old inputs and the added one.
    QCOMPARE(after.size(), tree.size() + 1);
    for (const QString &input : tree)
        QCOMPARE(after.value(input), before.value(input));
}

void TestRenderBatch::signalStopsRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("expectedExit");
    // 130 and 143 are 128 plus the signal numbers 2 and 15. Together with the NormalExit check
    // below, this means the program handles the signal and exits with that code rather than being
    // killed by it.
    QTest::newRow("SIGINT") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 143;
}

// A signal stops the start of new inputs; the one under way is finished, and only whole images
// are left, each with its record.
void TestRenderBatch::signalStopsRun()
{
    QFETCH(int, signal);
    QFETCH(int, expectedExit);
    const QDir work(freshFolder());
    QStringList tree;
    // Sixty files in six folders of ten, enough that the run is still going when the signal
    // arrives.
    for (int i = 0; i < 60; ++i)
        tree << QStringLiteral("lib/%1/track%2.wav").arg(i / 10).arg(i);
    QVERIFY(makeTree(work.path(), tree));

    QProcess process;
    process.setWorkingDirectory(work.path());
    // With "-j 1" only one input is under way at a time.
    process.start(renderBinary, quick + QStringList{"-j", "1", "-o", "out", "--status", "status.jsonl", "lib"});
    QVERIFY(process.waitForStarted());
    QFile status(work.filePath(QStringLiteral("status.jsonl")));
    // The signal is sent only once the status file holds something, that is, after at least one
    // input has ended.
    QTRY_VERIFY_WITH_TIMEOUT(status.size() > 0, 60000);
    // The POSIX kill call takes the process id as a pid_t; 0 means the signal was delivered.
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), expectedExit);

    QVERIFY(status.open(QIODevice::ReadOnly));
    const QStringList records = lines(QString::fromUtf8(status.readAll()));
    // Fewer records than inputs shows that no new input was started after the signal.
    QVERIFY2(records.size() < tree.size(), "the run went on to the end");
    const QStringList images = filesUnder(work.filePath(QStringLiteral("out")));
    // One whole 90x60 image per record: a stop leaves no partial image and no image without its
    // record.
    QCOMPARE(images.size(), records.size());
    for (const QString &image : images)
        QCOMPARE(QImage(work.filePath(QStringLiteral("out/") + image)).size(), QSize(90, 60));

    // Run again with --update: what was finished is kept, the rest rendered.
    const ProgramRun resumed =
        render(quick + QStringList{"--update", "-o", "out", "--status", "resumed.jsonl", "lib"}, work.path());
    QVERIFY2(resumed.finished && resumed.exitCode == 0, qPrintable(describe(resumed)));
    const QStringList ended = outcomes(work.filePath(QStringLiteral("resumed.jsonl"))).values();
    // The resumed run keeps exactly the inputs the stopped run finished and renders all the rest.
    QCOMPARE(ended.count(QStringLiteral("kept")), records.size());
    QCOMPARE(ended.count(QStringLiteral("rendered")), tree.size() - records.size());
    QCOMPARE(filesUnder(work.filePath(QStringLiteral("out"))).size(), tree.size());
}

// Short videos: a handful of small frames each.
const QStringList quickVideo{"-c", "1024", "--size", "32x24", "--fps", "4", "-a", "12", "--seed", "7"};

void TestRenderBatch::videoFolder_data()
{
    // The trailing slash of "videos/" asks for a folder; the "existing" row names, without a
    // slash, a folder made at the start of the test.
    QTest::addColumn<QStringList>("tree");       // under lib/
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("videoFolder");    // --video
    QTest::addColumn<QStringList>("videos");     // every file in the video folder afterwards
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QStringList>("errorLines"); // before the summary line

    // As with images, the text file is passed over and the FLAC file, converted from a tone, gives
    // a video.
    QTest::newRow("a tree mirrored, one video per sound file")
        << QStringList{"Artist/Album/03 Song.wav", "Artist/Album/cover.jpg=not sound", "Artist/01 Intro.flac", "top.wav"}
        << QStringList{"lib"} << "videos/"
        << QStringList{"Artist/01 Intro.mp4", "Artist/Album/03 Song.mp4", "top.mp4"} << 0 << QStringList();
    QTest::newRow("an existing folder without a slash, and files named on their own")
        << QStringList{"a.wav", "b.wav"} << QStringList{"lib/a.wav", "lib/b.wav"} << "existing"
        << QStringList{"a.mp4", "b.mp4"} << 0 << QStringList();
    QTest::newRow("two inputs, one video: both fail, the rest is rendered")
        << QStringList{"A/01 Song.wav", "A/01 Song.wave", "A/02 Other.wav"} << QStringList{"lib"} << "videos/"
        << QStringList{"A/02 Other.mp4"} << 1
        << QStringList{
               "The file lib/A/01 Song.wav would give the same output videos/A/01 Song.mp4 as lib/A/01 Song.wave.",
               "The file lib/A/01 Song.wave would give the same output videos/A/01 Song.mp4 as lib/A/01 Song.wav."};
    // "RIFF and nothing" starts like a WAV file but holds nothing more. Its expected line loses
    // its final period through chopped(1), so "could not be loaded" also matches "could not be
    // loaded: " followed by any reason.
    QTest::newRow("a file that is no sound fails alone")
        << QStringList{"bad.wav=RIFF and nothing", "good.wav"} << QStringList{"lib/bad.wav", "lib/good.wav"}
        << "videos/" << QStringList{"good.mp4"} << 1 << QStringList{"The file lib/bad.wav could not be loaded."};
}

// --video FOLDER/ gives each input a whole video with its sound under the folder, mirrored and
// checked for clashes as images are, each carrying the recipe that made it.
void TestRenderBatch::videoFolder()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, inputs);
    QFETCH(QString, videoFolder);
    QFETCH(QStringList, videos);
    QFETCH(int, expectedExit);
    QFETCH(QStringList, errorLines);

    const QDir work(freshFolder());
    QVERIFY(makeTree(work.filePath(QStringLiteral("lib")), tree));
    // Made before the run so that the "existing" row points at a folder that is already there.
    QVERIFY(work.mkpath(QStringLiteral("existing")));
    const ProgramRun run = render(quickVideo + QStringList{"-j", "2", "--video", videoFolder} + inputs, work.path());
    QVERIFY2(run.finished, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, expectedExit);
    QStringList err = lines(run.err);
    QVERIFY2(!err.isEmpty() && err.takeLast().contains(QLatin1String(" failed, in ")), qPrintable(run.err));
    err.sort();
    QCOMPARE(err.size(), errorLines.size());
    for (int i = 0; i < err.size(); ++i) // a refusal's reason after the colon depends on the decoder
        QVERIFY2(err[i].startsWith(errorLines[i].chopped(1)), qPrintable(err[i]));

    const QDir out(work.filePath(videoFolder));
    QCOMPARE(filesUnder(out.path()), videos);
    for (const QString &video : videos) {
        const std::optional<VideoProbe> probe = probeVideo(out.filePath(video), false);
        // Each video must hold one video stream and one audio stream and have the 32x24 size
        // quickVideo asks for.
        QVERIFY2(probe && probe->videoStreams == 1 && probe->audioStreams == 1, qPrintable(video));
        QCOMPARE(probe->size, QSize(32, 24));
        // A video without a comment gives an empty array, and fromJson of that gives an empty
        // object, so the recipe checks below fail.
        const QJsonObject recipe =
            QJsonDocument::fromJson(VideoEncoder::readComment(out.filePath(video)).value_or(QByteArray())).object();
        QCOMPARE(recipe.value(QStringLiteral("fps")).toInt(), 4);
        // The recipe stores the seed as the string "7", not as a number.
        QCOMPARE(recipe.value(QStringLiteral("seed")).toString(), QStringLiteral("7"));
        // The recipe's source has the same base name as the video, e.g. "03 Song" for "03
        // Song.mp4".
        QCOMPARE(QFileInfo(recipe.value(QStringLiteral("source")).toString()).completeBaseName(),
                 QFileInfo(video).completeBaseName());
    }
}

// With a fixed seed every video is the same file whatever -j, and the shards of a run give the
// whole run's videos between them.
void TestRenderBatch::videosSameWhateverJobsAndShards()
{
    const QDir work(freshFolder());
    QStringList tree;
    // Five files in two folders, rendered once with one job, once with three, and once as two
    // shards writing into one folder.
    for (int i = 0; i < 5; ++i)
        tree << QStringLiteral("lib/%1/t%2.wav").arg(i % 2).arg(i);
    QVERIFY(makeTree(work.path(), tree));
    ProgramRun run = render(quickVideo + QStringList{"-j", "1", "--video", "one/", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    run = render(quickVideo + QStringList{"-j", "3", "--video", "three/", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    for (const QString &shard : {QStringLiteral("0/2"), QStringLiteral("1/2")}) {
        run = render(quickVideo + QStringList{"--shard", shard, "--video", "shards/", "lib"}, work.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    }
    const QStringList videos = filesUnder(work.filePath(QStringLiteral("one")));
    QCOMPARE(videos.size(), tree.size());
    for (const QString &other : {QStringLiteral("three"), QStringLiteral("shards")}) {
        QCOMPARE(filesUnder(work.filePath(other)), videos);
        for (const QString &video : videos)
            QVERIFY2(readFile(work.filePath(QStringLiteral("one/") + video)) ==
                         readFile(work.filePath(other + QLatin1Char('/') + video)),
                     qPrintable(other + QLatin1Char('/') + video));
    }
}

void TestRenderBatch::videoUpdate_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("arguments"); // of the second run, besides --video out/ --update lib
    QTest::addColumn<QStringList>("rendered");  // inputs rendered again; the others are kept

    const QStringList all{"lib/a/x.wav", "lib/z.wav"};
    QStringList otherFps = quickVideo;
    // The first list element equal to "4" is the value of --fps, so the rate becomes 5.
    otherFps.replace(otherFps.indexOf(QStringLiteral("4")), QStringLiteral("5"));
    QStringList anySeed = quickVideo;
    anySeed.removeAt(anySeed.indexOf(QStringLiteral("--seed")) + 1);
    anySeed.removeOne(QStringLiteral("--seed"));

    QTest::newRow("nothing changed") << "" << quickVideo << QStringList();
    QTest::newRow("no seed given: the one in the video stands") << "" << anySeed << QStringList();
    // z.wav first got bin 24 (2 chunks); toneWav(3) gives a 5-chunk tone instead, so only z is
    // rendered again.
    QTest::newRow("an input's sound changed") << "sound" << quickVideo << QStringList{"lib/z.wav"};
    QTest::newRow("a video removed") << "removed" << quickVideo << QStringList{"lib/z.wav"};
    QTest::newRow("a video without a recipe") << "plain" << quickVideo << QStringList{"lib/z.wav"};
    QTest::newRow("another frame rate") << "" << otherFps << all;
    // Adding "--crf 30" changes the quality setting, and with it every video's recipe.
    QTest::newRow("another quality") << "" << quickVideo + QStringList{"--crf", "30"} << all;
}

// --update keeps a video that carries this very render's recipe, frame rate and quality.
void TestRenderBatch::videoUpdate()
{
    QFETCH(QString, change);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rendered);

    const QDir work(freshFolder());
    QVERIFY(makeTree(work.path(), {"lib/a/x.wav", "lib/z.wav"}));
    ProgramRun run = render(quickVideo + QStringList{"--video", "out/", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QString video = work.filePath(QStringLiteral("out/z.mp4"));
    if (change == QLatin1String("sound"))
        QVERIFY(writeFile(work.filePath(QStringLiteral("lib/z.wav")), toneWav(3)));
    else if (change == QLatin1String("removed"))
        QVERIFY(QFile::remove(video));
    else if (change == QLatin1String("plain"))
        QVERIFY(ffmpegConvert(work.filePath(QStringLiteral("lib/z.wav")), {}, work.filePath(QStringLiteral("plain.mp4"))).isEmpty() &&
                QFile::remove(video) && QFile::rename(work.filePath(QStringLiteral("plain.mp4")), video));

    run = render(arguments + QStringList{"--update", "--status", "status.jsonl", "--video", "out/", "lib"}, work.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QMap<QString, QString> ended = outcomes(work.filePath(QStringLiteral("status.jsonl")));
    // Both inputs get a record; anything not rendered again must be kept.
    QCOMPARE(ended.size(), 2);
    QStringList renderedAgain;
    for (auto it = ended.begin(); it != ended.end(); ++it)
        if (it.value() == QLatin1String("rendered"))
            renderedAgain << it.key();
        else
            QCOMPARE(it.value(), QStringLiteral("kept"));
    QCOMPARE(renderedAgain, rendered);
}

void TestRenderBatch::listInputs_data()
{
    QTest::addColumn<QStringList>("tree");      // under lib/
    QTest::addColumn<QStringList>("arguments"); // besides --list-inputs
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("paths below the folder, other files passed over")
        << QStringList{"A/B/03 Song.wav", "A/cover.jpg=not sound", "A/01 Intro.flac", "top.wav"} << QStringList{"lib"}
        << QStringList{"A/01 Intro.flac", "A/B/03 Song.wav", "top.wav"};
    // This row runs inside lib and names ".", so the listed paths carry no "./"; "-o" plays no
    // part in the listing.
    QTest::newRow("the current folder")
        << QStringList{"A/x.wav", "y.wav"} << QStringList{"-o", "ignored", "."} << QStringList{"A/x.wav", "y.wav"};
    // A folder's inputs are listed relative to that folder, and a file named on its own is listed
    // exactly as it was typed.
    QTest::newRow("a file named on its own as given")
        << QStringList{"A/x.wav", "y.wav"} << QStringList{"lib/A", "lib/y.wav"} << QStringList{"x.wav", "lib/y.wav"};
    // NUL separators let a name hold a line feed or quotes; both names come back whole, in the
    // order shown.
    QTest::newRow("names with line feeds and quotes kept whole")
        << QStringList{"A/two\nlines.wav", "A/it's \"$x\".wav"} << QStringList{"lib"}
        << QStringList{"A/it's \"$x\".wav", "A/two\nlines.wav"};
    QTest::newRow("every shard of one") << QStringList{"x.wav"} << QStringList{"--shard", "0/1", "lib"}
                                        << QStringList{"x.wav"};
}

// --list-inputs prints the inputs a run would render, each ended by a NUL byte, and renders nothing.
void TestRenderBatch::listInputs()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, listed);

    const QDir work(freshFolder());
    QVERIFY(makeTree(work.filePath(QStringLiteral("lib")), tree));
    // When "." is among the arguments the program runs inside lib, so that "." is the tree;
    // otherwise it runs at the work root.
    const QString folder = arguments.contains(QStringLiteral(".")) ? work.filePath(QStringLiteral("lib")) : work.path();
    QCOMPARE(listedInputs(arguments, folder), listed);
    // No picture may appear anywhere under the folder after a listing.
    QCOMPARE(filesUnder(folder).filter(QStringLiteral(".png")), QStringList());
}

// The inputs listed for each shard are the ones that shard renders, and the shards list every input once.
void TestRenderBatch::listedShardsAreRendered()
{
    const QDir work(freshFolder());
    QStringList tree;
    for (int i = 0; i < 7; ++i)
        tree << QStringLiteral("lib/%1/t%2.wav").arg(i % 2).arg(i);
    QVERIFY(makeTree(work.path(), tree));
    QStringList everyListed;
    for (int i = 0; i < 3; ++i) {
        const QString shard = QStringLiteral("%1/3").arg(i);
        // Each shard's listing is taken before that shard is rendered, and the two are compared
        // once "lib/" is stripped from the status inputs.
        QStringList listed = listedInputs({"--shard", shard, "lib"}, work.path());
        const QString status = work.filePath(QStringLiteral("status%1.jsonl").arg(i));
        const ProgramRun run = render(quick + QStringList{"--shard", shard, "--status", status, "-o", "out", "lib"}, work.path());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
        QStringList rendered = outcomes(status).keys();
        for (QString &input : rendered)
            input.remove(0, 4); // "lib/"
        listed.sort();
        QCOMPARE(listed, rendered);
        // Adding all three listings and sorting them must give the whole tree, so each input is
        // listed by exactly one shard.
        everyListed << listed;
    }
    everyListed.sort();
    QStringList whole = tree;
    for (QString &input : whole)
        input.remove(0, 4);
    whole.sort();
    QCOMPARE(everyListed, whole);
}

// The tests open no window: they run the program and only read the files it leaves.
QTEST_GUILESS_MAIN(TestRenderBatch)
#include "test_render_batch.moc"
