// The committed icons are what tools/make_icons draws today: the toolbar glyphs and window logo
// under icons/ and the application icon under packaging/icons/, redrawn into a scratch folder and
// compared pixel for pixel, so an edited drawing cannot ship with stale pictures.

#include "support/ProgramRun.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Root of the source tree, from a compile definition; the committed pictures are read relative to
// it.
const QString sourceDir = QStringLiteral(SONOQUILL_SOURCE_DIR);

// Collects every PNG below root, in any subfolder, as a path relative to root, and sorts the list
// so that two trees compare equal whatever order the iterator visits them in. A root with no PNGs
// gives an empty list.
QStringList pngsUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestIconDrawings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFiles_data();
    void sameFiles();
    void samePixels_data();
    void samePixels();

private:
    QTemporaryDir scratch;
    // The scratch counterpart of a folder or file path that is relative to the source tree, e.g.
    // "icons/x.png" under the scratch directory.
    QString fresh(const QString &folder) const { return QDir(scratch.path()).filePath(folder); }
};

// Draws once for all rows: the tool gets the two scratch output folders as arguments and the
// offscreen platform, so it needs no display. On failure its standard error becomes the message.
void TestIconDrawings::initTestCase()
{
    QVERIFY(scratch.isValid());
    QProcessEnvironment offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun draw = runProgram(QStringLiteral(SONOQUILL_MAKE_ICONS),
                                       {fresh(QStringLiteral("icons")), fresh(QStringLiteral("packaging/icons"))}, offscreen);
    QVERIFY2(draw.finished && draw.exitCode == 0, qPrintable(draw.err));
}

void TestIconDrawings::sameFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("toolbar and window") << "icons";
    QTest::newRow("application") << "packaging/icons";
}

void TestIconDrawings::sameFiles()
{
    QFETCH(QString, folder);
    // Compares name lists, so a drawing that the tool adds or no longer makes fails here;
    // samePixels walks only the committed files and would not notice a new one.
    QCOMPARE(pngsUnder(QDir(sourceDir).filePath(folder)), pngsUnder(fresh(folder)));
}

void TestIconDrawings::samePixels_data()
{
    QTest::addColumn<QString>("file");
    // One row per committed PNG. If the tool no longer draws that file, the drawn image is null
    // and the equality check fails.
    for (const char *folder : {"icons", "packaging/icons"})
        for (const QString &png : pngsUnder(QDir(sourceDir).filePath(QLatin1String(folder))))
            QTest::newRow(qPrintable(png)) << QStringLiteral("%1/%2").arg(QLatin1String(folder), png);
}

void TestIconDrawings::samePixels()
{
    QFETCH(QString, file);
    // Both sides are brought to one pixel format, so the comparison sees colours only and not how
    // each PNG happens to be stored.
    const QImage committed = QImage(QDir(sourceDir).filePath(file)).convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = QImage(fresh(file)).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!committed.isNull());
    QVERIFY2(committed == drawn, "redraw with: QT_QPA_PLATFORM=offscreen build/tools/make_icons icons packaging/icons");
}

QTEST_MAIN(TestIconDrawings)
#include "test_icon_drawings.moc"
