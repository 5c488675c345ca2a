// The Debian package: cpack (the DEB generator) on this build tree, then the package's name, its
// control fields and its file list as dpkg-deb reads them.

#include "support/InstalledFiles.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each value comes from a string macro the build defines when compiling this file; without them it
// does not compile.
const QString sourceDir = QStringLiteral(SONOQUILL_SOURCE_DIR);
const QString buildDir = QStringLiteral(SONOQUILL_BUILD_DIR);
const QString appId = QStringLiteral(SONOQUILL_APP_ID);
const QString version = QStringLiteral(SONOQUILL_EXPECTED_VERSION);

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before the other slots, and if it fails no test function runs,
    // so the others can rely on deb being set.
    void initTestCase();
    void fileName();
    void controlFields_data();
    void controlFields();
    void filesUnderUsr();

private:
    // Holds the built package for the whole run; cpack writes into it and it is removed with the
    // test object.
    QTemporaryDir output;
    QString deb;
    QString field(const QString &name) const;
};

void TestPackage::initTestCase()
{
    QVERIFY(output.isValid());
    // Runs cpack on the build tree's CPackConfig.cmake, with -B sending the package into the
    // temporary folder instead of the build tree.
    const ProgramRun cpack = runProgram(QStringLiteral(SONOQUILL_CPACK),
                                        {QStringLiteral("--config"), QDir(buildDir).filePath(QStringLiteral("CPackConfig.cmake")),
                                         QStringLiteral("-B"), output.path()});
    // Both output streams go into the failure message, since cpack's reasons may be in either.
    QVERIFY2(cpack.finished && cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
    const QStringList debs = QDir(output.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one .deb is expected; more would leave it unclear which package the other tests
    // read.
    QCOMPARE(debs.size(), 1);
    deb = QDir(output.path()).filePath(debs.front());
}

void TestPackage::fileName()
{
    // For a version of 1.2.3 the name must be sonoquill_1.2.3_amd64.deb.
    QCOMPARE(QFileInfo(deb).fileName(), QStringLiteral("sonoquill_%1_amd64.deb").arg(version));
}

QString TestPackage::field(const QString &name) const
{
    const ProgramRun run = runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, name});
    // trimmed drops the newline dpkg-deb prints after the value; a failed or unfinished run gives
    // an empty string.
    return run.finished && run.exitCode == 0 ? run.out.trimmed() : QString();
}

void TestPackage::controlFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // a regular expression the whole field matches

    QTest::newRow("package") << "Package" << "sonoquill";
    // Escaped so each dot in the version matches only a dot.
    QTest::newRow("one version") << "Version" << QRegularExpression::escape(version);
    QTest::newRow("architecture") << "Architecture" << "amd64";
    QTest::newRow("maintainer") << "Maintainer" << ".+ <.+@.+>";
    // Read off the linked libraries by dpkg-shlibdeps, with version bounds, not written by hand.
    for (const char *library : {"libqt5widgets5", "libqt5printsupport5", "libqt5gui5", "libqt5core5a",
                                "libportaudio2", "libfftw3-double3", "libstdc++6", "libc6"})
        QTest::newRow(library) << "Depends"
                               << QStringLiteral("(.*, )?%1 \\(>= [^)]+\\)(,.*| \\|.*)?")
                                      .arg(QRegularExpression::escape(QLatin1String(library)));
}

void TestPackage::controlFields()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const QString value = field(name);
    // Anchoring makes the whole field match, so a Depends of "foo, libc6 (>= 2.34), bar" passes
    // the libc6 row, while a libc6 with no version bound does not.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(expected));
    QVERIFY2(pattern.match(value).hasMatch(), qPrintable(name + QStringLiteral(": ") + value));
}

// The package holds exactly the installation's files, under /usr.
void TestPackage::filesUnderUsr()
{
    const ProgramRun list = runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    QVERIFY2(list.finished && list.exitCode == 0, qPrintable(list.err));

    QSet<QString> files;
    for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The path is the last space-separated field of each dpkg-deb --contents line.
        const QString path = line.section(QLatin1Char(' '), -1);
        if (path == QLatin1String("./"))
            continue;
        QVERIFY2(path.startsWith(QLatin1String("./usr/")), qPrintable(line));
        // Lines starting with d are directories; only other entries are compared, with the ./usr/
        // prefix cut so ./usr/bin/x becomes bin/x.
        if (!line.startsWith(QLatin1Char('d')))
            files.insert(path.mid(QStringLiteral("./usr/").size()));
        // Files in usr/bin must be executable by all and owned by root; the trailing-slash test
        // leaves out the bin directory entry itself.
        if (path.startsWith(QLatin1String("./usr/bin/")) && !path.endsWith(QLatin1Char('/')))
            QVERIFY2(line.startsWith(QLatin1String("-rwxr-xr-x root/root")), qPrintable(line));
    }
    QSet<QString> expected;
    for (const InstalledFile &file : expectedInstalledFiles(sourceDir, appId))
        expected.insert(file.path);
    QStringList missing = (expected - files).values();
    QStringList extra = (files - expected).values();
    // Sorted so the failure message lists paths in a stable order.
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QLatin1Char(' '))));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("extra: ") + extra.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestPackage)
#include "test_package.moc"
