#include "canvas/BandedPass.h"

#include "canvas/PicturePainter.h"

#include <QPainter>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Records drawn between two looks at the cancel flag.
constexpr int recordSlice = 8;

// One band: a painter of its own on a second QImage over the same pixels (one QImage takes one
// painter at a time), clipped to rows [top, bottom).
bool paintBand(QImage &image, int top, int bottom, const PicturePainter &painter, const RenderList::View &records,
               const QColor &background, const std::atomic<bool> &cancelled)
{
    QImage rows(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    QPainter qp(&rows);
    qp.setClipRect(0, top, image.width(), bottom - top);
    painter.paintBackground(qp, background);
    for (int from = 0; from < records.length(); from += recordSlice) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        painter.paintRecordsInRows(qp, records, from, std::min(records.length(), from + recordSlice), top, bottom);
    }
    painter.paintBorder(qp);
    return true;
}

} // namespace

bool paintInBands(QImage &image, const PicturePainter &painter, const RenderList::View &records,
                  const QColor &background, int bands, const std::atomic<bool> &cancelled)
{
    const int height = image.height();
    bands = std::clamp(bands, 1, std::max(1, height));
    (void)image.bits(); // detached here, before the bands share its pixels
    const auto rowOf = [&](int band) { return static_cast<int>(static_cast<long long>(height) * band / bands); };
    std::vector<char> finished(static_cast<size_t>(bands), 0);
    std::vector<std::thread> others;
    for (int band = 1; band < bands; ++band)
        others.emplace_back([&, band] {
            finished[static_cast<size_t>(band)] =
                paintBand(image, rowOf(band), rowOf(band + 1), painter, records, background, cancelled);
        });
    finished[0] = paintBand(image, 0, rowOf(1), painter, records, background, cancelled);
    for (std::thread &thread : others)
        thread.join();
    return std::all_of(finished.begin(), finished.end(), [](char done) { return done != 0; });
}

int bandsForThisMachine()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
