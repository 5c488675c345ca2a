#pragma once

#include <QPageLayout>
#include <QSize>
#include <QString>

class QPrinter;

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

} // namespace ImageOutput
