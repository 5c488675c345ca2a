// Image output: Copy Image, Save Image As and its safe writing, the print canvas size, and Print and
// Print Preview printed to real PDF files that are then read back with poppler's tools.

#include "window/ImageOutput.h"
#include "base/SafeFile.h"
#include "support/DialogReplies.h"
#include "support/Unprivileged.h"
#include "window/PictureCanvas.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cfenv>
#include <memory>
#include <optional>

namespace {

// The dialog must offer exactly these filters in this order; the first one is expected to be
// selected when it opens.
const QStringList imageFilters{QStringLiteral("PNG Files (*.png)"), QStringLiteral("JPEG Files (*.jpg)"),
                               QStringLiteral("Bitmap Files (*.bmp)")};

const QColor red(200, 30, 40);
const QColor green(30, 160, 60);

// A filled rectangle that lies wholly inside the zoomed and panned view of `showPicture`, and one
// that the view's right and top edges cut.
void paintPicture(RenderList &rl)
{
    // None of the three colours passes dark(), because each has a channel of 90 or more, so the
    // border scans on a printed page stop only at the black border.
    rl.add(ShapeRecord{Rectangle, {-0.5, 0.1, 0.1, -0.3, 0, 0}, true, red});
    rl.add(ShapeRecord{Rectangle, {0.5, 0.5, 0.9, 0.2, 0, 0}, true, green});
    rl.add(ShapeRecord{Line, {-0.9, -0.5, 0.2, -0.45, 0, 0}, false, QColor(250, 250, 0)});
}

// The on-screen canvas at a fixed size, zoomed in and panned, on a black background.
void showPicture(Sonoquill &window, QSize size, bool withShapes = true)
{
    if (withShapes)
        paintPicture(window.session().picture());
    // A fixed size makes grabs reproducible and fixes the print scale, e.g. 800 pixels wide
    // becomes 2100 dots, 2100 / 800 = 2.625 times.
    window.canvas()->setFixedSize(size);
    window.canvas()->backgroundColor = Qt::black;
    window.canvas()->zoomFactor = 2;
    window.canvas()->center = QPointF(0.3, -0.2);
}

QImage canvasPixels(Sonoquill &window)
{
    // RGB32 drops alpha and storage differences, so grabs, clipboard images and saved files
    // compare pixel for pixel.
    return window.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each channel is checked on its own against the tolerance; alpha is ignored.
bool near(QColor actual, QColor expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The smallest rectangle around the pixels of `image` within `area` whose colour is near `colour`.
QRect regionOf(const QImage &image, QColor colour, QRect area, int tolerance)
{
    // Uniting unit rectangles grows the bounding box. When no pixel matches, the result stays a
    // null rectangle, which callers test with isEmpty.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(QColor(image.pixel(x, y)), colour, tolerance))
                found |= QRect(x, y, 1, 1);
    return found;
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1, %2) %3 × %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// The rectangle that a picture's one-dot black border encloses on a rasterised page, found along
// a row and a column that cross no dark shape inside it.
QRect borderOnPage(const QImage &page, int row, int column)
{
    // The first and last dark pixels along the row give left and right, and those along the column
    // give top and bottom. If a scan meets no dark pixel, its ends stay -1 and the position checks
    // that follow fail.
    int left = -1;
    int right = -1;
    for (int x = 0; x < page.width(); ++x)
        if (dark(page.pixel(x, row))) {
            if (left < 0)
                left = x;
            right = x;
        }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        if (dark(page.pixel(column, y))) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// ---- Reading PDF files with poppler's tools

QString popplerTool(const char *name)
{
    // Empty when the tool is not on the search path; callers fail the test before running it.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QByteArray runTool(const char *name, const QStringList &arguments)
{
    QProcess process;
    process.start(popplerTool(name), arguments);
    // Any timeout, crash or non-zero exit gives empty output. The parsers then yield zero pages,
    // empty sizes or no images, and the comparisons fail.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

struct PdfFacts {
    QString title;
    int pages = 0;
    QSizeF pageSize; // points
};

PdfFacts pdfFacts(const QString &pdf)
{
    PdfFacts facts;
    // pdfinfo prints one "Key: value" per line; MultilineOption makes ^ anchor at each line.
    const QString info = QString::fromUtf8(runTool("pdfinfo", {pdf}));
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("^Title:\\s*(.*)$"),
                                                              QRegularExpression::MultilineOption)
                                              .match(info);
    facts.title = title.captured(1).trimmed();
    facts.pages = QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
                      .match(info)
                      .captured(1)
                      .toInt();
    // Letter prints as "612 x 792 pts" in portrait, optionally followed by a paper name, which the
    // pattern leaves out.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^Page size:\\s*([\\d.]+) x ([\\d.]+) pts"),
                                                             QRegularExpression::MultilineOption)
                                              .match(info);
    facts.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

struct PdfImage {
    QSize pixels;
    int xppi = 0;
    int yppi = 0;
};

// The images placed on the pages, as pdfimages lists them.
QList<PdfImage> pdfImages(const QString &pdf)
{
    QList<PdfImage> images;
    // The first two lines of the listing are the column header and a rule, so mid(2) skips them.
    // Lines with fewer than 14 fields, such as the trailing empty line, are skipped as well.
    const QStringList lines = QString::fromUtf8(runTool("pdfimages", {QStringLiteral("-list"), pdf})).split('\n');
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.simplified().split(' ');
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if (f.size() < 14)
            continue;
        images.append({QSize(f[3].toInt(), f[4].toInt()), f[12].toInt(), f[13].toInt()});
    }
    return images;
}

QImage rasterise(const QString &pdf, int dpi)
{
    // With -singlefile, pdftoppm writes only the first page, to prefix.png without a page number.
    // A failed run leaves no file, and the result is then a null image.
    const QString prefix = pdf + QStringLiteral("-page");
    runTool("pdftoppm", {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// ---- Answering the dialogs

struct PrinterSetUp {
    QString docName;
    int resolution = 0;
    QPageSize::PageSizeId pageSize = QPageSize::Custom;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
};

PrinterSetUp setUpOf(QPrinter *printer)
{
    // Margins are taken in points, so half an inch reads as 36.
    const QPageLayout layout = printer->pageLayout();
    return {printer->docName(), printer->resolution(), layout.pageSize().id(), layout.orientation(),
            layout.margins(QPageLayout::Point)};
}

// What the print dialogs showed, and the answers that send the page to a PDF file.
struct PrintAnswers {
    QString pdf;
    int printDialogs = 0;
    int previewDialogs = 0;
    QWidget *parent = nullptr;
    PrinterSetUp setUp;
    int previewPages = -1;

    // Called for each modal dialog that opens. From a preview, it records the preview's printer
    // set-up and then triggers its Print action, which opens a print dialog nested inside; that
    // dialog is counted and answered like a direct one.
    void answer(QWidget *modal)
    {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
            ++previewDialogs;
            parent = preview->parentWidget();
            setUp = setUpOf(preview->printer());
            if (auto *pages = preview->findChild<QPrintPreviewWidget *>())
                previewPages = pages->pageCount();
            // The user prints from the preview; it asks for a file or a printer in turn.
            for (QAction *action : preview->findChildren<QAction *>())
                if (action->text() == QLatin1String("Print"))
                    action->trigger();
        } else if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            ++printDialogs;
            // A print dialog opened from the preview keeps the set-up recorded from the preview.
            if (!previewDialogs) {
                parent = dialog->parentWidget();
                setUp = setUpOf(dialog->printer());
            }
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            // Without these widgets the dialog is not accepted, so no PDF is written and the
            // existence check fails.
            if (!printers || !file)
                return;
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            file->setText(pdf);
            // QDialog's accept is a public virtual slot, so calling it through the base still runs
            // the dialog's own override.
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->selectFile(pdf); // the preview's "Export to PDF"
            static_cast<QDialog *>(files)->accept();
        }
    }
};

// What the Save Image As dialog showed.
struct SaveDialogSeen {
    int shown = 0;
    QString title;
    QWidget *parent = nullptr;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList nameFilters;
    QString selectedFilterAtOpening;
    bool hiddenListed = false;
};

// Runs Save Image As, typing `name` in `folder` with `filter` selected; cancels when name is empty.
SaveDialogSeen runSave(Sonoquill &window, const QString &folder, const QString &filter, const QString &name,
                       DialogReplies &replies)
{
    // Installs a reply for the one modal that saveAsImage opens, runs the command to its end, then
    // clears the reply. The lambda refers to locals of this function, so leaving it installed
    // would reach dead stack frames.
    SaveDialogSeen seen;
    replies.answerWith([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        ++seen.shown;
        seen.title = dialog->windowTitle();
        seen.parent = dialog->parentWidget();
        seen.acceptMode = dialog->acceptMode();
        seen.nameFilters = dialog->nameFilters();
        seen.selectedFilterAtOpening = dialog->selectedNameFilter();
        // Hidden files must be listed so that a name beginning with a dot can be chosen.
        seen.hiddenListed = dialog->filter().testFlag(QDir::Hidden);
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        dialog->selectNameFilter(filter); // before the name: a new filter rewrites a typed suffix
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept();
    });
    window.saveAsImage();
    replies.answerWith({});
    return seen;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included, so any file left behind by a save, hidden or not,
    // shows up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // Empty when the file cannot be opened; compared with real contents, that fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the floating-point rounding mode for its lifetime.
class RoundingMode {
public:
    // Saves the current mode and restores it in the destructor. Copying is deleted, so the restore
    // happens exactly once.
    explicit RoundingMode(int mode) : saved(std::fegetround()) { std::fesetround(mode); }
    ~RoundingMode() { std::fesetround(saved); }
    RoundingMode(const RoundingMode &) = delete;
    RoundingMode &operator=(const RoundingMode &) = delete;

private:
    int saved;
};

} // namespace

class ImageOutputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void suffixFromNameFilter_data();
    void suffixFromNameFilter();
    void roundHalfEven_data();
    void roundHalfEven();
    void printCanvasSize_data();
    void printCanvasSize();

    void copyImage_data();
    void copyImage();

    void saveImage_data();
    void saveImage();
    void saveCancelled();
    void saveFails_data();
    void saveFails();
    void writeImageRefuses_data();
    void writeImageRefuses();

    void printCommands_data();
    void printCommands();
    void pagePicture_data();
    void pagePicture();

private:
    std::unique_ptr<Sonoquill> window;
    std::optional<QTemporaryDir> folder;
};

void ImageOutputTest::init()
{
    // Each test function, and each data row, starts with a new window and an empty folder.
    window = std::make_unique<Sonoquill>();
    folder.emplace();
    QVERIFY(folder->isValid());
}

void ImageOutputTest::cleanup()
{
    // The window goes before the folder is deleted.
    window.reset();
    folder.reset();
}

void ImageOutputTest::suffixFromNameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << imageFilters[0] << "png";
    QTest::newRow("jpeg") << imageFilters[1] << "jpg";
    QTest::newRow("bitmap") << imageFilters[2] << "bmp";
    // With no filter there is no suffix to add.
    QTest::newRow("no filter") << "" << "";
}

void ImageOutputTest::suffixFromNameFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(ImageOutput::suffixFromNameFilter(filter), suffix);
}

void ImageOutputTest::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("20.5 down to even") << 20.5 << 20.0;
    QTest::newRow("21.5 up to even") << 21.5 << 22.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("1050.5") << 1050.5 << 1050.0;
    // The neighbouring doubles on either side of 20.5 are not halves and must round to the nearer
    // integer.
    QTest::newRow("just below a half") << 20.499999999999996 << 20.0;
    QTest::newRow("just above a half") << 20.500000000000004 << 21.0;
    QTest::newRow("below") << 20.4 << 20.0;
    QTest::newRow("above") << 20.6 << 21.0;
    QTest::newRow("whole") << 2100.0 << 2100.0;
    // Negative halves also go to the even neighbour: -2.5 becomes -2.
    QTest::newRow("negative half") << -2.5 << -2.0;
}

// The same result whatever rounding mode the floating-point environment is in.
void ImageOutputTest::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    // The C library's rint and nearbyint follow the current rounding mode, so each row is checked
    // under all four standard modes.
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        RoundingMode inMode(mode);
        QCOMPARE(ImageOutput::roundHalfEven(value), rounded);
    }
}

void ImageOutputTest::printCanvasSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("print");

    // At 300 dpi the width is always 7 inches, 2100 dots, and the height follows the aspect: 2100
    // × 400 / 800 = 1050.
    QTest::newRow("twice as wide as high") << 300 << QSize(800, 400) << QSize(2100, 1050);
    QTest::newRow("same aspect, other size") << 300 << QSize(1300, 650) << QSize(2100, 1050);
    // 2100 × 600 / 400 = 3150: a tall screen gives a picture taller than wide.
    QTest::newRow("higher than wide") << 300 << QSize(400, 600) << QSize(2100, 3150);
    // 7 inches at 600 dpi is 4200 dots, and 4200 × 400 / 800 = 2100.
    QTest::newRow("600 dpi") << 600 << QSize(800, 400) << QSize(4200, 2100);
    // 7 × 72 = 504 dots wide, and a square stays square.
    QTest::newRow("square") << 72 << QSize(500, 500) << QSize(504, 504);
    // 2100 × 41 / 4200 = 20.5 and 2100 × 43 / 4200 = 21.5: halves go to the even neighbour.
    QTest::newRow("half down to even") << 300 << QSize(4200, 41) << QSize(2100, 20);
    QTest::newRow("half up to even") << 300 << QSize(4200, 43) << QSize(2100, 22);
    // 2100 × 7 / 40 = 367.5, and the even neighbour is 368.
    QTest::newRow("half up to even, 367.5") << 300 << QSize(40, 7) << QSize(2100, 368);
    // 2100 × 269 / 600 = 941.5 exactly, but 2100 × (269 / 600) falls just short of the half; and
    // 2100 × (799 / 600) just passes 2796.5.
    QTest::newRow("product before division, 941.5") << 300 << QSize(600, 269) << QSize(2100, 942);
    QTest::newRow("product before division, 2796.5") << 300 << QSize(600, 799) << QSize(2100, 2796);
    // 2100 × 700 / 900 = 1633.33, which rounds to 1633.
    QTest::newRow("rounds down") << 300 << QSize(900, 700) << QSize(2100, 1633);
    // 2100 × 701 / 951 = 1547.95, which rounds to 1548.
    QTest::newRow("rounds up") << 300 << QSize(951, 701) << QSize(2100, 1548);
}

void ImageOutputTest::printCanvasSize()
{
    QFETCH(int, dpi);
    QFETCH(QSize, screen);
    QFETCH(QSize, print);
    QCOMPARE(ImageOutput::printCanvasSize(dpi, screen), print);
}

void ImageOutputTest::copyImage_data()
{
    QTest::addColumn<bool>("withShapes");
    QTest::addColumn<QColor>("background");

    QTest::newRow("empty, white") << false << QColor(Qt::white);
    QTest::newRow("empty, black") << false << QColor(Qt::black);
    QTest::newRow("picture on black, zoomed and panned") << true << QColor(Qt::black);
}

// The clipboard gets the canvas exactly as on screen: its size, view and background.
void ImageOutputTest::copyImage()
{
    QFETCH(bool, withShapes);
    QFETCH(QColor, background);

    showPicture(*window, QSize(400, 300), withShapes);
    window->canvas()->backgroundColor = background;
    QClipboard *clipboard = QApplication::clipboard();
    // Text is put there first, so the later empty-text check shows the copy replaced everything on
    // the clipboard rather than adding an image beside it.
    clipboard->setText(QStringLiteral("what was there before"));

    window->copyImageToClipboard();

    QVERIFY(clipboard->mimeData()->hasImage());
    QVERIFY(clipboard->text().isEmpty());
    const QImage copied = clipboard->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied.size(), QSize(400, 300));
    // Identical to a fresh grab of the on-screen canvas, shapes, view and background included.
    QCOMPARE(copied, canvasPixels(*window));
    QCOMPARE(QColor(copied.pixel(0, 0)), QColor(Qt::black));     // the border
    QCOMPARE(QColor(copied.pixel(399, 150)), QColor(Qt::black)); // the border
    // A point inside the border, where the background colour is expected whichever row runs.
    QCOMPARE(QColor(copied.pixel(20, 280)), background);
    if (withShapes) // world (-0.2, -0.1) on the zoomed, panned 400 × 300 view
        QCOMPARE(QColor(copied.pixel(210, 165)), red);
}

void ImageOutputTest::saveImage_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");

    // With no suffix typed, the selected filter supplies one; a typed known suffix wins over the
    // filter.
    QTest::newRow("png by filter") << imageFilters[0] << "picture" << "picture.png" << QByteArray("png");
    QTest::newRow("jpeg by filter") << imageFilters[1] << "picture" << "picture.jpg" << QByteArray("jpeg");
    QTest::newRow("bitmap by filter") << imageFilters[2] << "picture" << "picture.bmp" << QByteArray("bmp");
    QTest::newRow("typed bmp, png filter") << imageFilters[0] << "shot.bmp" << "shot.bmp" << QByteArray("bmp");
    QTest::newRow("typed png, jpeg filter") << imageFilters[1] << "shot.png" << "shot.png" << QByteArray("png");
    QTest::newRow("typed jpg, bitmap filter") << imageFilters[2] << "shot.jpg" << "shot.jpg" << QByteArray("jpeg");
    QTest::newRow("typed jpeg") << imageFilters[0] << "shot.jpeg" << "shot.jpeg" << QByteArray("jpeg");
    // The suffix is recognised whatever its case.
    QTest::newRow("upper-case suffix") << imageFilters[2] << "SHOT.PNG" << "SHOT.PNG" << QByteArray("png");
    QTest::newRow("hidden name") << imageFilters[0] << ".shot.png" << ".shot.png" << QByteArray("png");
}

void ImageOutputTest::saveImage()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);

    showPicture(*window, QSize(320, 240));
    DialogReplies replies;
    const SaveDialogSeen seen = runSave(*window, folder->path(), filter, typed, replies);

    QCOMPARE(seen.shown, 1);
    QCOMPARE(seen.title, QStringLiteral("Save Image As"));
    // The dialog opens with no parent widget.
    QCOMPARE(seen.parent, static_cast<QWidget *>(nullptr));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(seen.nameFilters, imageFilters);
    QCOMPARE(seen.selectedFilterAtOpening, imageFilters[0]);
    QVERIFY(seen.hiddenListed);
    // No message box appeared and no dialog was left open.
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(replies.leftOpen, 0);

    // The folder holds only the saved file, with no other file beside it.
    QCOMPARE(entriesOf(folder->path()), QStringList{written});
    const QString path = folder->filePath(written);
    QCOMPARE(QImageReader::imageFormat(path), format);
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QImage screen = canvasPixels(*window);
    QCOMPARE(image.size(), screen.size());
    // JPEG is lossy, so two sample points are checked with a tolerance of 24 instead of comparing
    // whole images.
    if (format == "jpeg") {
        QVERIFY(near(QColor(image.pixel(160, 100)), red, 24));
        QVERIFY(near(QColor(image.pixel(40, 200)), Qt::black, 24));
    } else {
        QCOMPARE(image, screen);
    }
}

void ImageOutputTest::saveCancelled()
{
    DialogReplies replies;
    // An empty name makes runSave reject the dialog. Nothing is written and no box appears.
    QCOMPARE(runSave(*window, folder->path(), imageFilters[0], QString(), replies).shown, 1);
    QCOMPARE(replies.boxes.size(), 0);
    QCOMPARE(entriesOf(folder->path()), QStringList());
}

void ImageOutputTest::saveFails_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing"); // a file made before the save, which must survive it

    QTest::newRow("no writer for the suffix") << imageFilters[0] << "picture.xyz" << QString();
    QTest::newRow("folder that does not exist") << imageFilters[0] << "missing/picture.png" << QString();
    // A plain file named "plain" stands where the folder should be. The JPEG filter makes the
    // target "plain/picture.jpg".
    QTest::newRow("a file where the folder should be") << imageFilters[1] << "plain/picture" << "plain";
    // An existing good file under a suffix with no writer must keep its bytes.
    QTest::newRow("good file under a name without writer") << imageFilters[0] << "keep.xyz" << "keep.xyz";
}

// Every failure shows "File Not Saved" and leaves no file behind, nor a spoilt one.
void ImageOutputTest::saveFails()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, existing);

    showPicture(*window, QSize(320, 240));
    QByteArray before;
    if (!existing.isEmpty()) {
        QImage good(8, 8, QImage::Format_RGB32);
        good.fill(Qt::blue);
        QVERIFY(good.save(folder->filePath(existing), "PNG"));
        before = contentsOf(folder->filePath(existing));
    }
    const QStringList entriesBefore = entriesOf(folder->path());

    DialogReplies replies;
    QCOMPARE(runSave(*window, folder->path(), filter, typed, replies).shown, 1);

    // Rebuilds the path the failure box names: a typed name without a suffix gets the filter's
    // suffix, e.g. "missing/picture.png" keeps its own, while "plain/picture" becomes
    // "plain/picture.jpg".
    QString path = folder->filePath(typed);
    if (QFileInfo(typed).suffix().isEmpty())
        path += QLatin1Char('.') + ImageOutput::suffixFromNameFilter(filter);
    // An existing file is first confirmed for replacing, in the dialog's own question.
    QCOMPARE(replies.boxes.size(), QFileInfo::exists(path) ? 2 : 1);
    // The last box is the failure report, coming after any replace question.
    const SeenBox &box = replies.boxes.constLast();
    QCOMPARE(box.title, QStringLiteral("File Not Saved"));
    QCOMPARE(box.text, QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(window.get()));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The same entries as before, so neither a new file nor a leftover was created.
    QCOMPARE(entriesOf(folder->path()), entriesBefore);
    if (!existing.isEmpty())
        QCOMPARE(contentsOf(folder->filePath(existing)), before);
}

void ImageOutputTest::writeImageRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nullImage");
    QTest::addColumn<bool>("readOnlyFolder");

    QTest::newRow("read-only folder, new file") << "picture.png" << false << true;
    QTest::newRow("read-only folder, good file there") << "keep.png" << false << true;
    QTest::newRow("no suffix") << "picture" << false << false;
    QTest::newRow("unknown suffix over a good file") << "keep.xyz" << false << false;
    QTest::newRow("no picture over a good file") << "keep.png" << true << false;
}

void ImageOutputTest::writeImageRefuses()
{
    QFETCH(QString, name);
    QFETCH(bool, nullImage);
    QFETCH(bool, readOnlyFolder);

    // Reachable by the ordinary user that the read-only cases run as.
    QVERIFY(QFile::setPermissions(folder->path(), QFile::permissions(folder->path()) | QFileDevice::ExeOther));
    // Writes go into a subfolder, so its permissions can change without touching the temporary
    // folder itself.
    const QString dir = folder->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QLatin1Char('/') + name;
    QImage good(8, 8, QImage::Format_RGB32);
    good.fill(Qt::blue);
    QVERIFY(good.save(dir + QStringLiteral("/keep.png"), "PNG"));
    // PNG bytes under a suffix that has no writer, as a good file that must survive.
    QVERIFY(good.save(dir + QStringLiteral("/keep.xyz"), "PNG"));
    // Writable by all, so only the folder stands in the way.
    QVERIFY(QFile::setPermissions(dir + QStringLiteral("/keep.png"), QFileDevice::Permissions(0x6666)));
    const QByteArray keepPng = contentsOf(dir + QStringLiteral("/keep.png"));
    const QByteArray keepXyz = contentsOf(dir + QStringLiteral("/keep.xyz"));
    // Removing the write bits leaves read and search access only, for the owner, the user and
    // others.
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadUser |
                                               QFileDevice::ExeUser));
    const QStringList entriesBefore = entriesOf(dir);

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    bool written = true;
    {
        // Opened only for read-only rows. When the process runs as root, the folder's permissions
        // would not stop it, so the write runs as an ordinary user; if that cannot be arranged,
        // the row is skipped.
        std::optional<Unprivileged> user;
        if (readOnlyFolder) {
            user.emplace();
            if (!user->permissionsBind())
                QSKIP("Running as root and unable to drop to an ordinary user: root writes into any folder.");
        }
        // The privileges held here end with the scope, before the permissions are restored.
        written = writeImage(nullImage ? QImage() : picture, path);
    }
    // Write access is restored before any check, because a failing QVERIFY returns at once and
    // would leave a folder that cannot be removed.
    QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::WriteOwner | QFileDevice::WriteUser));
    QVERIFY(!written);
    QCOMPARE(entriesOf(dir), entriesBefore);
    QCOMPARE(contentsOf(dir + QStringLiteral("/keep.png")), keepPng);
    QCOMPARE(contentsOf(dir + QStringLiteral("/keep.xyz")), keepXyz);
}

void ImageOutputTest::printCommands_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("withShapes");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<QSizeF>("pageSize"); // points

    // Print expects a Letter page in landscape, 792 × 612 points, and Print Preview expects
    // portrait.
    QTest::newRow("Print") << false << true << QPageLayout::Landscape << QSizeF(792, 612);
    QTest::newRow("Print Preview") << true << true << QPageLayout::Portrait << QSizeF(612, 792);
    QTest::newRow("Print, empty picture") << false << false << QPageLayout::Landscape << QSizeF(792, 612);
}

// Each command is answered as a user would and sends its page to a PDF file, which is then read
// back: page, orientation, the picture 7 inches wide at the top left inside half-inch margins, on
// white, showing the zoomed and panned region of the screen.
void ImageOutputTest::printCommands()
{
    QFETCH(bool, preview);
    QFETCH(bool, withShapes);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(QSizeF, pageSize);

    // A missing tool fails the test rather than skipping it, so the printed pages are always
    // checked.
    for (const char *tool : {"pdfinfo", "pdfimages", "pdftoppm"})
        if (popplerTool(tool).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 not found: the printed pages are read with poppler-utils")
                                 .arg(QLatin1String(tool))));

    showPicture(*window, QSize(800, 400), withShapes);
    // Grabbed before printing, as the reference for where each colour should land on paper.
    const QImage screen = canvasPixels(*window);

    PrintAnswers answers;
    answers.pdf = folder->filePath(QStringLiteral("page.pdf"));
    // Every modal that opens during the command is answered by answers.
    DialogReplies replies([&](QWidget *modal) { answers.answer(modal); });
    if (preview)
        window->printPreviewImage();
    else
        window->printImage();
    QCOMPARE(replies.leftOpen, 0);
    QCOMPARE(replies.boxes.size(), 0);

    // The set-up was made before the dialog showed.
    QCOMPARE(answers.previewDialogs, preview ? 1 : 0);
    if (preview) {
        // The preview opens without a parent; a direct print dialog is parented to the window.
        QCOMPARE(answers.parent, static_cast<QWidget *>(nullptr));
        QCOMPARE(answers.previewPages, 1);
    } else {
        QCOMPARE(answers.printDialogs, 1);
        QCOMPARE(answers.parent, static_cast<QWidget *>(window.get()));
    }
    // Set-up expected: document name, 300 dpi, Letter, and 36-point (half-inch) margins on all
    // sides.
    QCOMPARE(answers.setUp.docName, QStringLiteral("MusicImage"));
    QCOMPARE(answers.setUp.resolution, 300);
    QCOMPARE(answers.setUp.pageSize, QPageSize::Letter);
    QCOMPARE(answers.setUp.orientation, orientation);
    QCOMPARE(answers.setUp.margins, QMarginsF(36, 36, 36, 36));

    QVERIFY2(QFileInfo::exists(answers.pdf), "no page was printed");
    const PdfFacts facts = pdfFacts(answers.pdf);
    QCOMPARE(facts.title, QStringLiteral("MusicImage"));
    QCOMPARE(facts.pages, 1);
    QCOMPARE(facts.pageSize, pageSize);
    const QList<PdfImage> images = pdfImages(answers.pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].pixels, QSize(2100, 1050)); // one picture pixel a printer dot: 7 × 3.5 inches
    QCOMPARE(images[0].xppi, 300);
    QCOMPARE(images[0].yppi, 300);

    // At 300 dpi a raster pixel is a printer dot; the margins are 150 dots.
    const QImage page = rasterise(answers.pdf, 300);
    // Letter at 300 dpi: 612 / 72 × 300 = 2550 dots by 792 / 72 × 300 = 3300, swapped in
    // landscape.
    QCOMPARE(page.size(), (pageSize / 72 * 300).toSize());
    // A point 100 dots in from the margin and 950 down, inside the 2100 × 1050 picture.
    QVERIFY2(near(QColor(page.pixel(150 + 100, 150 + 950)), Qt::white, 12),
             "the picture's background should be white, whatever the screen's");

    // The border, with a dot of slack for the rasteriser: 7 × 3.5 inches at the margins' corner.
    const QRect picture = borderOnPage(page, 150 + 600, 150 + 850);
    QVERIFY2(qAbs(picture.left() - 150) <= 1 && qAbs(picture.top() - 150) <= 1 &&
                 qAbs(picture.width() - 2100) <= 2 && qAbs(picture.height() - 1050) <= 2,
             qPrintable(QStringLiteral("picture found at %1").arg(describe(picture))));
    // (75, 75) lies in the half-inch margin, outside the picture.
    QVERIFY(near(QColor(page.pixel(75, 75)), Qt::white, 3));
    // 40 dots to the right of and below the picture, the page is still white.
    QVERIFY(near(QColor(page.pixel(picture.right() + 40, picture.center().y())), Qt::white, 3));
    QVERIFY(near(QColor(page.pixel(picture.center().x(), picture.bottom() + 40)), Qt::white, 3));
    if (!withShapes) {
        QVERIFY(near(QColor(page.pixel(picture.center().x(), picture.center().y())), Qt::white, 12));
        return;
    }

    // The same region of the picture as on screen, 2100 / 800 times as large.
    const double scale = 2100.0 / 800;
    for (const QColor &colour : {red, green}) {
        // On screen, the one-pixel border is excluded and the colour must match exactly. On paper,
        // the picture is inset by two dots to skip the border's anti-aliased edge, 40 of tolerance
        // allows for print colour, and the result is shifted to the picture's origin.
        const QRect onScreen = regionOf(screen, colour, screen.rect().adjusted(1, 1, -1, -1), 0);
        const QRect onPaper =
            regionOf(page, colour, picture.adjusted(2, 2, -2, -2), 40).translated(-picture.topLeft());
        QVERIFY(!onScreen.isEmpty());
        // The on-screen box is scaled to dots, e.g. a region 40 pixels wide should be 105 dots
        // wide on paper.
        const QRect expected = QRectF(QPointF(onScreen.topLeft()) * scale, QSizeF(onScreen.size()) * scale).toRect();
        const QPoint off1 = onPaper.topLeft() - expected.topLeft();
        const QPoint off2 = onPaper.bottomRight() - expected.bottomRight();
        // Up to 6 and 8 dots of Manhattan distance at the two corners allow for rounding and
        // anti-aliasing.
        QVERIFY2(off1.manhattanLength() <= 6 && off2.manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1 on paper at %2, on screen at %3 × %4 = %5")
                                .arg(colour.name(), describe(onPaper), describe(onScreen))
                                .arg(scale)
                                .arg(describe(expected))));
    }
}

void ImageOutputTest::pagePicture_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("picture");

    QTest::newRow("twice as wide as high") << QSize(800, 400) << 300 << QSize(2100, 1050);
    QTest::newRow("same aspect, larger window") << QSize(1200, 600) << 300 << QSize(2100, 1050);
    // 3150 dots is 10.5 inches, more than the page holds inside its margins, yet the picture is
    // kept at that size.
    QTest::newRow("higher than wide: more than 7 inches high") << QSize(400, 600) << 300 << QSize(2100, 3150);
    QTest::newRow("600 dpi printer") << QSize(800, 400) << 600 << QSize(4200, 2100);
}

// The page painter on a PDF printer: the picture placed on the page is 7 inches wide in the
// printer's dots, whatever the window's size, and is not scaled to fit the page.
void ImageOutputTest::pagePicture()
{
    QFETCH(QSize, screen);
    QFETCH(int, dpi);
    QFETCH(QSize, picture);

    if (popplerTool("pdfimages").isEmpty())
        QFAIL("pdfimages not found: the printed pages are read with poppler-utils");
    showPicture(*window, screen);
    QPrinter printer;
    // The standard set-up first, then the resolution of the row, then PDF output to a file.
    ImageOutput::setUpPrinter(printer, QPageLayout::Portrait);
    printer.setResolution(dpi);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder->filePath(QStringLiteral("page.pdf"));
    printer.setOutputFileName(pdf);

    // Paints straight onto the given printer, with no dialog.
    window->printPreview(&printer);

    const QList<PdfImage> images = pdfImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].pixels, picture);
    QCOMPARE(images[0].xppi, dpi);
    QCOMPARE(images[0].yppi, dpi);
    QCOMPARE(window->canvas()->size(), screen); // the screen's canvas is left alone
}

QTEST_MAIN(ImageOutputTest)
#include "test_image_output.moc"
