#pragma once

#include "model/RenderList.h"

#include <QPageLayout>
#include <QPixmap>
#include <QSize>
#include <QString>

class QClipboard;
class QPrinter;
class QWidget;
class PictureCanvas;

namespace ImageOutput {

// The suffix a name filter stands for: the last space-separated piece without its first three and
// its last character, so "PNG Files (*.png)" gives "png".
QString suffixFromNameFilter(const QString &filter);

// Rounds to the nearest whole number, a half going to the even neighbour, whatever rounding mode
// the floating-point environment is in.
double roundHalfEven(double value);

// The print canvas: 7 inches of printer dots wide, as high as the on-screen canvas's aspect ratio
// asks for.
QSize printCanvasSize(int printerDpi, QSize screenCanvas);

// The page of Print and Print Preview: "MusicImage", 300 dots per inch, US Letter with half-inch
// margins, in the given orientation.
void setUpPrinter(QPrinter &printer, QPageLayout::Orientation orientation);

// The commands of the Image menu. `window` is the main window the dialogs and boxes belong to.

// The on-screen canvas rendered into a pixmap of its size.
QPixmap canvasSnapshot(PictureCanvas &canvas);
// Copy Image: the snapshot on the clipboard as an image, replacing what it held.
void copyImage(QClipboard &clipboard, PictureCanvas &canvas);
// Save Image As: asks for a PNG, JPEG or BMP name and writes the snapshot there, the format by the
// name's suffix; a bare name gets the selected filter's suffix. "File Not Saved" when it fails.
void saveImageAs(QWidget &window, PictureCanvas &canvas);
// Print: the print dialog over the window, then the page, landscape.
void printImage(QWidget &window, const RenderList &rl, const PictureCanvas &canvas);
// Print Preview: the preview dialog of the page, portrait.
void printPreviewImage(QWidget &window, const RenderList &rl, const PictureCanvas &canvas);
// The page: the picture on white, 7 inches of printer dots wide, with the canvas's zoom and centre.
void paintPage(QPrinter &printer, QWidget &window, const RenderList &rl, const PictureCanvas &canvas);

} // namespace ImageOutput
