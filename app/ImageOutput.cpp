/*
 * Small helpers for saving and printing: reading a suffix from a file-dialog filter, rounding half
 * to even, sizing the print canvas and setting up the printer's page.
 */
#include "app/ImageOutput.h"

#include <QPageSize>
#include <QPrinter>

#include <cmath>

namespace ImageOutput {

QString suffixFromNameFilter(const QString &filter)
{
    const QString last = filter.split(QLatin1Char(' ')).constLast();
    // For "(*.png)", size 7, mid(3, 3) gives "png".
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
    // 2.5 gives 2 and 3.5 gives 4.
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

QSize printCanvasSize(int printerDpi, QSize screenCanvas)
{
    const double width = 7.0 * printerDpi;
    // A zero or negative screen width gives height 0 rather than a division by zero.
    if (screenCanvas.width() <= 0)
        return QSize(static_cast<int>(roundHalfEven(width)), 0);
    // The product first, then the division, as the height's rounding depends on it.
    const double height = width * screenCanvas.height() / screenCanvas.width();
    // At 300 dpi a 950x700 screen canvas gives 2100 wide and 2100*700/950 = 1547.37, so 2100x1547.
    return QSize(static_cast<int>(roundHalfEven(width)), static_cast<int>(roundHalfEven(height)));
}

void setUpPrinter(QPrinter &printer, QPageLayout::Orientation orientation)
{
    printer.setDocName(QStringLiteral("MusicImage"));
    printer.setResolution(300);
    // Margins of 36 points are half an inch.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), orientation, QMarginsF(36, 36, 36, 36),
                                      QPageLayout::Point));
}

} // namespace ImageOutput
