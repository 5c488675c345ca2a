#include "painting/BandedPass.h"

#include "base/ThreadJob.h"

#include "painting/PicturePainter.h"

#include <QPainter>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Records drawn between two looks at the cancel flag.
constexpr int recordSlice = 8;
// Bands a thread, for a share of the work that evens out when the records crowd some rows.
constexpr int bandsPerThread = 4;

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
                  const QColor &background, int threads, const std::atomic<bool> &cancelled)
{
    const int height = std::max(1, image.height());
    threads = std::clamp(threads, 1, height);
    const int bands = std::min(height, threads * bandsPerThread);
    (void)image.bits(); // detached here, before the threads share its pixels
    std::atomic<int> nextBand{0};
    std::atomic<bool> stopped{false};
    const auto takeBands = [&] {
        for (int band = nextBand++; band < bands && !stopped; band = nextBand++) {
            const int top = static_cast<int>(static_cast<long long>(height) * band / bands);
            const int bottom = static_cast<int>(static_cast<long long>(height) * (band + 1) / bands);
            if (!paintBand(image, top, bottom, painter, records, background, cancelled))
                stopped = true;
        }
    };
    // Fewer helpers than asked, when the system refuses a thread, still paint every band.
    std::vector<ThreadJob> helpers = startThreadJobs(threads - 1, [&](int, const std::atomic<bool> &) { takeBands(); });
    takeBands();
    for (ThreadJob &helper : helpers)
        helper.join();
    return !stopped;
}

int redrawThreadsForThisMachine()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
