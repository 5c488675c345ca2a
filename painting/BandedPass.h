#pragma once

#include "model/RenderList.h"

#include <QColor>
#include <QImage>

#include <atomic>

class PicturePainter;

// A full pass (background, records in list order, border) into `image` on `threads` threads at
// once (the calling thread among them), held to [1, image height]. The image is cut into
// horizontal bands of rows, a few a thread so that a dense band does not leave the other threads
// idle, and each thread takes the next band left until none is. A band paints, in list order,
// every record that can reach its rows, through a painter clipped to them, onto its own rows of
// the one image: the pixels are those of PicturePainter::paint over the whole image, whatever the
// number of threads. `painter` must be made for the image's size.
//
// Threads: the band threads only read `records` and `painter` and write their own rows; all of them
// have ended when the call returns. Every band looks at `cancelled` every few records; once it is
// set the threads stop, the call returns false and the image is left part-painted.
bool paintInBands(QImage &image, const PicturePainter &painter, const RenderList::View &records,
                  const QColor &background, int threads, const std::atomic<bool> &cancelled);

// The threads a full redraw on this machine uses: one a core.
int redrawThreadsForThisMachine();
