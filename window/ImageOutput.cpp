/*
 * Implements the Image menu's copy, save, print and print-preview commands around a PictureCanvas.
 * Copy and save render the on-screen canvas into a pixmap of its own size. Print and preview
 * instead build a hidden second canvas over the same render list, sized from the printer's
 * resolution, and copy the screen canvas's zoom and centre into it. They render that canvas to a
 * pixmap and draw it at the page's top-left corner. setUpPrinter has to run before paintPage,
 * because paintPage reads the printer's resolution back to size the picture.
 */
#include "window/ImageOutput.h"

#include "base/SafeFile.h"
#include "window/DefaultSuffix.h"
#include "window/FailureBox.h"
#include "window/PictureCanvas.h"

#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>

namespace ImageOutput {

QString suffixFromNameFilter(const QString &filter)
{
    const QString last = filter.split(QLatin1Char(' ')).constLast();
    // The last piece of "JPEG Files (*.jpg)" is "(*.jpg)", 7 characters, so mid(3, 3) drops "(*."
    // and ")" and leaves "jpg".
    return last.mid(3, last.size() - 4);
}

double roundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1;
    // An exact half keeps an even floor and otherwise steps up: 2.5 gives 2 and 3.5 gives 4. For
    // -2.5 the floor is -3 and fmod(-3, 2) is -1, so it gives -2.
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

QSize printCanvasSize(int printerDpi, QSize screenCanvas)
{
    // At 300 dots per inch the canvas is 2100 dots wide.
    const double width = 7.0 * printerDpi;
    // A zero-width screen canvas would divide by zero below, so the height is simply 0, which
    // paintPage then draws as nothing.
    if (screenCanvas.width() <= 0)
        return QSize(static_cast<int>(roundHalfEven(width)), 0);
    // The product first, then the division, as the height's rounding depends on it.
    const double height = width * screenCanvas.height() / screenCanvas.width();
    // An 800×600 screen canvas at 300 dpi gives 2100 × 2100·600/800 = 2100 × 1575.
    return QSize(static_cast<int>(roundHalfEven(width)), static_cast<int>(roundHalfEven(height)));
}

void setUpPrinter(QPrinter &printer, QPageLayout::Orientation orientation)
{
    printer.setDocName(QStringLiteral("MusicImage"));
    printer.setResolution(300);
    // Letter is 8.5 inches wide, so a 0.5-inch margin on each side leaves 7.5 inches in portrait
    // and 10 in landscape; either fits the 7-inch picture.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), orientation, QMarginsF(36, 36, 36, 36),
                                      QPageLayout::Point));
}

QPixmap canvasSnapshot(PictureCanvas &canvas)
{
    QPixmap pixmap(canvas.size());
    // render() runs paintEvent on a redirected device, so the canvas takes its full-pass branch
    // instead of handing back its cached screen image.
    canvas.render(&pixmap);
    return pixmap;
}

void copyImage(QClipboard &clipboard, PictureCanvas &canvas)
{
    clipboard.setImage(canvasSnapshot(canvas).toImage());
}

void saveImageAs(QWidget &window, PictureCanvas &canvas)
{
    QFileDialog dialog;
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG Files (*.png)"), QStringLiteral("JPEG Files (*.jpg)"),
                           QStringLiteral("Bitmap Files (*.bmp)")});
    dialog.setWindowTitle(QStringLiteral("Save Image As"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString suffix = suffixFromNameFilter(dialog.selectedNameFilter());
    dialog.setDefaultSuffix(suffix);
    const QStringList names = dialog.selectedFiles();
    // An accepted dialog with no file writes nothing and shows no message.
    if (names.isEmpty())
        return;
    // The dialog leaves a bare name bare when a folder on its path has a dot.
    const QString path = withDefaultSuffix(names.constFirst(), suffix);
    if (!writeImage(canvasSnapshot(canvas).toImage(), path))
        showFailure(&window, QStringLiteral("File Not Saved"),
                    QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."), std::nullopt);
}

void printImage(QWidget &window, const RenderList &rl, const PictureCanvas &canvas)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, &window);
    setUpPrinter(printer, QPageLayout::Landscape);
    if (dialog.exec() == QDialog::Accepted)
        paintPage(printer, window, rl, canvas);
}

void printPreviewImage(QWidget &window, const RenderList &rl, const PictureCanvas &canvas)
{
    QPrinter printer;
    QPrintPreviewDialog dialog(&printer);
    setUpPrinter(printer, QPageLayout::Portrait);
    // The preview may ask for pages more than once, and each request paints with a fresh canvas.
    // The reference captures hold because exec() below blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &window,
                     [&](QPrinter *page) { paintPage(*page, window, rl, canvas); });
    dialog.exec();
}

void paintPage(QPrinter &printer, QWidget &window, const RenderList &rl, const PictureCanvas &canvas)
{
    // A canvas of its own, never shown, with the screen's view on white.
    PictureCanvas sheet(&window, rl);
    const QSize size = printCanvasSize(printer.resolution(), canvas.size());
    sheet.setFixedSize(size);
    sheet.zoomFactor = canvas.zoomFactor;
    sheet.center = canvas.center;
    QPixmap pixmap(size);
    // The sheet is never shown, so this render is a full pass, independent of any redraw under way
    // on screen.
    sheet.render(&pixmap);

    QPainter painter(&printer);
    // A zero-sized canvas gives a null pixmap; the page is then left blank.
    if (!pixmap.isNull())
        painter.drawPixmap(0, 0, pixmap);
    painter.end();
}

} // namespace ImageOutput
