// The installation: `cmake --install` of this build tree into a temporary DESTDIR, then the installed
// files as the desktop reads them (desktop-file-validate, appstreamcli, man), the installed
// sonoquill-render rendering a generated file, and the installed window opening its icons from
// another working directory (watched with strace).

#include "support/InstalledFiles.h"
#include "support/ProgramRun.h"
#include "support/WavFixtures.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

#include <signal.h>
#include <sys/types.h>

namespace {

const QString sourceDir = QStringLiteral(SONOQUILL_SOURCE_DIR);
const QString buildDir = QStringLiteral(SONOQUILL_BUILD_DIR);
const QString appId = QStringLiteral(SONOQUILL_APP_ID);
const QString version = QStringLiteral(SONOQUILL_EXPECTED_VERSION);

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The files under `root`, as paths relative to it.
QSet<QString> filesUnder(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

// Copies the files under `from` whose relative path starts with one of `parts` to the same places
// under `to`, keeping their permissions.
bool copyTree(const QString &from, const QString &to, const QStringList &parts)
{
    for (const QString &relative : filesUnder(from)) {
        if (std::none_of(parts.begin(), parts.end(), [&](const QString &p) { return relative.startsWith(p); }))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(QDir(from).filePath(relative), target))
            return false;
    }
    return true;
}

// The lines of a "Key=Value" desktop entry, as a map.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QMap<QString, QString> entry;
    for (const QString &line : readText(path).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    return entry;
}

// The texts of every element named `name` in an XML file.
QStringList elementTexts(const QString &path, const QString &name, const QString &attribute = QString())
{
    QStringList texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != name)
            continue;
        texts << (attribute.isEmpty() ? xml.readElementText(QXmlStreamReader::IncludeChildElements)
                                      : xml.attributes().value(attribute).toString());
    }
    return texts;
}

// A section of a man page as `man` prints it: from its heading to the next heading.
QString manSection(const QString &page, const QString &heading)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    QString section;
    bool inside = false;
    for (const QString &line : lines) {
        const bool isHeading = !line.isEmpty() && !line.front().isSpace();
        if (isHeading)
            inside = line.trimmed() == heading;
        else if (inside)
            section += line + QLatin1Char('\n');
    }
    return section;
}

QProcessEnvironment environmentWith(const QList<QPair<QString, QString>> &variables)
{
    QProcessEnvironment environment;
    for (const auto &variable : variables)
        environment.insert(variable.first, variable.second);
    return environment;
}

// The man pages as a reader sees them: plain text at 80 columns, groff's warnings on.
ProgramRun readManPage(const QString &path)
{
    return runProgram(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), path},
                      environmentWith({{QStringLiteral("MANWIDTH"), QStringLiteral("80")},
                                       {QStringLiteral("MANPAGER"), QStringLiteral("cat")},
                                       {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}}));
}

// The icons the window opens as it starts, relative to its icons folder, as the source tree holds
// them: the window icon and the menu and toolbar icons. The record button's other face is loaded
// only while recording.
QStringList windowIcons()
{
    const QDir icons(QDir(sourceDir).filePath(QStringLiteral("icons")));
    QStringList names = icons.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &name : QDir(icons.filePath(QStringLiteral("48x48"))).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        if (name != QLatin1String("Record-Stop.png"))
            names << QStringLiteral("48x48/") + name;
    return names;
}

// One file open of a traced program: the path as the program named it, and whether it succeeded.
struct OpenCall {
    QString path;
    bool opened = false;
};

// What an `strace -f -e trace=openat,open -o LOG` log shows so far.
struct OpenTrace {
    qint64 programPid = 0;   // the program strace started: the first process in the log; 0 before any line
    QVector<OpenCall> opens; // in the order they returned
    QString programEnd;      // as strace puts it: "exited with 0", "killed by SIGTERM"; empty while it runs
};

// Reads the complete lines of the log; a call another thread interrupted ("... <unfinished ...>",
// later "<... openat resumed>) = 5") is joined again.
OpenTrace readOpenTrace(const QString &log)
{
    QFile file(log);
    OpenTrace trace;
    if (!file.open(QIODevice::ReadOnly))
        return trace;
    QString text = QString::fromUtf8(file.readAll());
    text.truncate(text.lastIndexOf(QLatin1Char('\n')) + 1);
    static const QRegularExpression lineForm(QStringLiteral("^(\\d+) +(.*)$"));
    static const QRegularExpression callForm(
        QStringLiteral("^open(?:at)?\\((?:[^,\"]*, )?\"((?:[^\"\\\\]|\\\\.)*)\", .*\\) = (-?\\d+)"));
    const QLatin1String unfinished(" <unfinished ...>");
    const QLatin1String resumed("resumed>");
    QHash<qint64, QString> interrupted;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = lineForm.match(line);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        QString call = match.captured(2);
        if (trace.programPid == 0)
            trace.programPid = pid;
        if (pid == trace.programPid && call.startsWith(QLatin1String("+++ ")) && call.endsWith(QLatin1String(" +++"))) {
            trace.programEnd = call.mid(4, call.size() - 8);
            continue;
        }
        if (call.endsWith(unfinished)) {
            interrupted.insert(pid, call.chopped(unfinished.size()));
            continue;
        }
        if (call.startsWith(QLatin1String("<... ")))
            call = interrupted.take(pid) + call.mid(call.indexOf(resumed) + resumed.size());
        const QRegularExpressionMatch open = callForm.match(call);
        if (open.hasMatch())
            trace.opens.push_back({open.captured(1), open.captured(2).toInt() >= 0});
    }
    return trace;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void nothingElseInstalled();
    void validators_data();
    void validators();
    void desktopEntryAndMetainfoPointAtInstalledFiles();
    void screenshotsComeFromDocs();
    void manPages_data();
    void manPages();
    void everyRenderOptionInItsManPage();
    void installedRenderer();
    void installedWindowFindsItsIcons_data();
    void installedWindowFindsItsIcons();

private:
    QTemporaryDir destdir;
    QString prefix; // destdir + /usr
    QString installed(const QString &relative) const { return QDir(prefix).filePath(relative); }
};

void TestInstall::initTestCase()
{
    QVERIFY(destdir.isValid());
    prefix = QDir(destdir.path()).filePath(QStringLiteral("usr"));
    const ProgramRun install = runProgram(
        QStringLiteral(SONOQUILL_CMAKE), {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), QStringLiteral("/usr")},
        environmentWith({{QStringLiteral("DESTDIR"), destdir.path()}}));
    QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.out + install.err));
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("side");
    for (const InstalledFile &file : expectedInstalledFiles(sourceDir, appId))
        QTest::newRow(qPrintable(file.path)) << file.path << int(file.kind) << file.side;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(int, side);

    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    QVERIFY(info.size() > 0);
    switch (InstalledFile::Kind(kind)) {
    case InstalledFile::Program:
        QVERIFY(info.isExecutable());
        break;
    case InstalledFile::Png: {
        const QImage image(info.filePath(), "PNG");
        QVERIFY(!image.isNull());
        if (side > 0)
            QCOMPARE(image.size(), QSize(side, side));
        break;
    }
    case InstalledFile::Svg: {
        QFile file(info.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
        const QStringList box = xml.attributes().value(QStringLiteral("viewBox")).toString().split(QLatin1Char(' '));
        QCOMPARE(box.size(), 4);
        QCOMPARE(box[2], box[3]);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        break;
    }
    case InstalledFile::ManPage: {
        QFile file(info.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("\x1f\x8b"));
        break;
    }
    case InstalledFile::Text:
        break;
    }
}

// Nothing lands in the installation that the list above does not name (a test program, a build
// file, the application icons among the window's own icons).
void TestInstall::nothingElseInstalled()
{
    QSet<QString> expected;
    for (const InstalledFile &file : expectedInstalledFiles(sourceDir, appId))
        expected.insert(QStringLiteral("usr/") + file.path);
    const QSet<QString> found = filesUnder(destdir.path());
    QStringList extra = (found - expected).values();
    extra.sort();
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1Char(' '))));
}

void TestInstall::validators_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("desktop entry") << "desktop-file-validate"
                                   << QStringList{QStringLiteral("share/applications/%1.desktop").arg(appId)};
    QTest::newRow("metainfo") << "appstreamcli"
                              << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId)};
    // The metainfo together with the desktop entry and the icons it finds beside it.
    QTest::newRow("installed tree") << "appstreamcli"
                                    << QStringList{QStringLiteral("validate-tree"), QStringLiteral("--no-net"), QStringLiteral(".")};
}

// Each validator passes with neither an error nor a warning; hints and pedantic notes may stay.
void TestInstall::validators()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);

    const ProgramRun run = runProgram(tool, arguments, QProcessEnvironment(), prefix);
    const QString output = run.out + run.err;
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(output));
    static const QRegularExpression complaint(QStringLiteral("(^|\\n)(E|W): |error: |warning: "));
    QVERIFY2(!complaint.match(output).hasMatch(), qPrintable(output));
}

void TestInstall::desktopEntryAndMetainfoPointAtInstalledFiles()
{
    const QString desktopFile = QStringLiteral("%1.desktop").arg(appId);
    const QMap<QString, QString> entry = desktopEntry(installed(QStringLiteral("share/applications/") + desktopFile));
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + entry.value(QStringLiteral("Exec")))).isExecutable());
    QVERIFY(!entry.value(QStringLiteral("Comment")).isEmpty());
    QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;Graphics;"));
    const QString icon = entry.value(QStringLiteral("Icon"));
    for (int side : applicationIconSizes())
        QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(icon))));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));

    const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId));
    QCOMPARE(elementTexts(metainfo, QStringLiteral("id")), QStringList{appId});
    QCOMPARE(elementTexts(metainfo, QStringLiteral("launchable")), QStringList{desktopFile});
    QCOMPARE(elementTexts(metainfo, QStringLiteral("release"), QStringLiteral("version")), QStringList{version});
    const QStringList binaries = elementTexts(metainfo, QStringLiteral("binary"));
    QCOMPARE(binaries, (QStringList{QStringLiteral("sonoquill"), QStringLiteral("sonoquill-render")}));
    for (const QString &binary : binaries)
        QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + binary)).isExecutable(), qPrintable(binary));
}

// Each screenshot's address ends in a file under docs/, and its stated size is that file's size.
void TestInstall::screenshotsComeFromDocs()
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId));
    const QStringList urls = elementTexts(metainfo, QStringLiteral("image"));
    const QStringList widths = elementTexts(metainfo, QStringLiteral("image"), QStringLiteral("width"));
    const QStringList heights = elementTexts(metainfo, QStringLiteral("image"), QStringLiteral("height"));
    QVERIFY(!urls.isEmpty());
    for (int i = 0; i < urls.size(); ++i) {
        const QUrl url(urls[i].trimmed());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        const int docs = url.path().indexOf(QStringLiteral("/docs/"));
        QVERIFY2(docs >= 0, qPrintable(urls[i]));
        const QString file = QDir(sourceDir).filePath(url.path().mid(docs + 1));
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QCOMPARE(image.size(), QSize(widths[i].toInt(), heights[i].toInt()));
    }
}

void TestInstall::manPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("sonoquill") << "sonoquill.1";
    QTest::newRow("sonoquill-render") << "sonoquill-render.1";
}

// Both pages render without a warning, from the source with groff and installed with man, and
// hold the sections a reader looks for.
void TestInstall::manPages()
{
    QFETCH(QString, page);

    const ProgramRun groff = runProgram(QStringLiteral("groff"),
                                        {QStringLiteral("-ww"), QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                                         QDir(sourceDir).filePath(QStringLiteral("docs/man/") + page)});
    QVERIFY2(groff.finished && groff.exitCode == 0, qPrintable(groff.err));
    QVERIFY2(groff.err.isEmpty(), qPrintable(groff.err));

    const ProgramRun man = readManPage(installed(QStringLiteral("share/man/man1/") + page + QStringLiteral(".gz")));
    QVERIFY2(man.finished && man.exitCode == 0, qPrintable(man.err));
    QVERIFY2(man.err.isEmpty(), qPrintable(man.err));
    for (const char *heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
                                "EXAMPLES", "SEE ALSO"})
        QVERIFY2(!manSection(man.out, QLatin1String(heading)).trimmed().isEmpty(), heading);
}

// Each option the installed renderer's --help lists has its entry in the man page's OPTIONS.
void TestInstall::everyRenderOptionInItsManPage()
{
    const ProgramRun help = runProgram(installed(QStringLiteral("bin/sonoquill-render")), {QStringLiteral("--help")});
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.err));
    const ProgramRun man = readManPage(installed(QStringLiteral("share/man/man1/sonoquill-render.1.gz")));
    QVERIFY2(man.finished && man.exitCode == 0, qPrintable(man.err));
    const QString options = manSection(man.out, QStringLiteral("OPTIONS"));

    static const QRegularExpression longOption(QStringLiteral("^\\s+(?:-\\S+, )?(--[a-z][a-z-]*)"),
                                               QRegularExpression::MultilineOption);
    QStringList listed;
    for (auto it = longOption.globalMatch(help.out); it.hasNext();)
        listed << it.next().captured(1);
    QVERIFY2(listed.size() >= 10, qPrintable(help.out));
    QStringList undocumented;
    for (const QString &option : listed) {
        const QRegularExpression entry(QStringLiteral("(^|[ ,])%1([=, ]|$)").arg(QRegularExpression::escape(option)),
                                       QRegularExpression::MultilineOption);
        if (!entry.match(options).hasMatch())
            undocumented << option;
    }
    QVERIFY2(undocumented.isEmpty(), qPrintable(undocumented.join(QLatin1Char(' '))));
}

// The installed renderer states the project's version and renders a file from another folder.
void TestInstall::installedRenderer()
{
    const QString renderer = installed(QStringLiteral("bin/sonoquill-render"));
    const ProgramRun versionRun = runProgram(renderer, {QStringLiteral("--version")});
    QVERIFY(versionRun.finished);
    QCOMPARE(versionRun.exitCode, 0);
    QCOMPARE(versionRun.out, QStringLiteral("sonoquill-render %1\n").arg(version));

    QTemporaryDir work;
    QVERIFY(work.isValid());
    // Eight chunks of 1024 frames of a tone that rises from chunk to chunk, so the picture has dots.
    WavFixtures::WavFixture tone;
    tone.channels = 2;
    tone.frames = WavFixtures::generateFrames(8 * 1024, 2, [](qint64 i, int channel) {
        return WavFixtures::toneOnBin(i % 1024, 1024, 10 + int(i / 1024) + 3 * channel, 12000);
    });
    QVERIFY(WavFixtures::writeWav(QDir(work.path()).filePath(QStringLiteral("tone.wav")), tone));

    const ProgramRun render = runProgram(renderer,
                                         {QStringLiteral("-c"), QStringLiteral("1024"), QStringLiteral("--size"),
                                          QStringLiteral("160x120"), QStringLiteral("tone.wav")},
                                         QProcessEnvironment(), work.path());
    QVERIFY2(render.finished && render.exitCode == 0, qPrintable(render.err));
    const QImage picture(QDir(work.path()).filePath(QStringLiteral("tone.png")));
    QCOMPARE(picture.size(), QSize(160, 120));
    const QRgb background = picture.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x)
            drawn = picture.pixel(x, y) != background;
    QVERIFY2(drawn, "the picture holds nothing but its background");
}

void TestInstall::installedWindowFindsItsIcons_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("iconsInWorkingDirectory");
    QTest::addColumn<QString>("expectedFolder"); // "prefix": the installation's; "cwd": the working directory's
    QTest::addColumn<bool>("expectOpened");      // whether the opens there succeed

    QTest::newRow("installed") << "installed" << false << "prefix" << true;
    // The installation's own icons win over any the working directory holds.
    QTest::newRow("working directory has icons too") << "installed" << true << "prefix" << true;
    // Moved as a whole, the installation still finds its data beside its programs.
    QTest::newRow("moved to another prefix") << "moved" << false << "prefix" << true;
    // Nothing installed to find: the window falls back to the working directory, which has no icons.
    QTest::newRow("program without its data") << "bare" << false << "cwd" << false;
}

// The installed window, watched from outside: started under the offscreen platform from another
// working directory with strace logging its file opens, it must open every icon of its toolbar,
// menus and window from one folder and from no other, and still be running once it has.
void TestInstall::installedWindowFindsItsIcons()
{
    QFETCH(QString, layout);
    QFETCH(bool, iconsInWorkingDirectory);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, expectOpened);

    const QStringList icons = windowIcons();
    QVERIFY(icons.size() > 10);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = QDir(scratch.path()).canonicalPath();
    QString where = prefix;
    if (layout != QLatin1String("installed")) {
        where = root + QStringLiteral("/opt/sonoquill");
        const QStringList parts = layout == QLatin1String("moved")
                                      ? QStringList{QStringLiteral("bin/"), QStringLiteral("share/")}
                                      : QStringList{QStringLiteral("bin/sonoquill")};
        QVERIFY(copyTree(prefix, where, parts));
    }
    const QString cwd = root + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(cwd));
    if (iconsInWorkingDirectory)
        QVERIFY(copyTree(QDir(prefix).filePath(QStringLiteral("share/sonoquill")), cwd, {QStringLiteral("icons/")}));
    const QString folder = expectedFolder == QLatin1String("prefix")
                               ? QDir::cleanPath(QDir(where).filePath(QStringLiteral("share/sonoquill/icons")))
                               : cwd + QStringLiteral("/icons");

    const QString log = root + QStringLiteral("/opens.log");
    QProcess traced;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    traced.setProcessEnvironment(environment);
    traced.setWorkingDirectory(cwd);
    traced.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    traced.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=openat,open"),
                                            QStringLiteral("-o"), log, QStringLiteral("--"),
                                            QDir(where).filePath(QStringLiteral("bin/sonoquill"))});
    QVERIFY2(traced.waitForStarted(-1), qPrintable(traced.errorString()));

    // Polls the log until each icon's open shows in it, the program ends, or a generous deadline
    // passes on a busy machine.
    const auto notYetSeen = [&](const QVector<OpenCall> &opens) {
        QStringList missing;
        for (const QString &icon : icons) {
            const QString path = folder + QLatin1Char('/') + icon;
            if (std::none_of(opens.begin(), opens.end(),
                             [&](const OpenCall &open) { return open.path == path && open.opened == expectOpened; }))
                missing << icon;
        }
        return missing;
    };
    QStringList missing = icons;
    const QDeadlineTimer deadline(60 * 1000);
    while (!missing.isEmpty() && !deadline.hasExpired() && !traced.waitForFinished(200))
        missing = notYetSeen(readOpenTrace(log).opens);
    const OpenTrace trace = readOpenTrace(log);
    missing = notYetSeen(trace.opens);
    // strace leaves a program it started running when strace itself is terminated, so the
    // program gets the signal.
    if (traced.state() == QProcess::Running && trace.programPid > 0)
        ::kill(pid_t(trace.programPid), SIGTERM);
    if (!traced.waitForFinished(30 * 1000))
        traced.kill();
    traced.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(traced.readAllStandardError());
    const OpenTrace whole = readOpenTrace(log);

    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not %1 in %2: %3\n%4")
                                               .arg(expectOpened ? QStringLiteral("opened") : QStringLiteral("tried"),
                                                    folder, missing.join(QLatin1Char(' ')), errors)));
    // Ended by the signal, so it was running when the icons had been opened.
    QVERIFY2(whole.programEnd == QLatin1String("killed by SIGTERM"), qPrintable(whole.programEnd + QLatin1Char('\n') + errors));
    // No icon opened from anywhere else: not the working directory's copies, not the source tree's.
    QStringList elsewhere;
    for (const OpenCall &open : whole.opens)
        if (open.opened && !open.path.startsWith(folder + QLatin1Char('/'))
            && std::any_of(icons.begin(), icons.end(), [&](const QString &icon) { return open.path.endsWith(QLatin1Char('/') + icon); }))
            elsewhere << open.path;
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestInstall)
#include "test_install.moc"
