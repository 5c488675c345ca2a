#pragma once

#include "canvas/RenderList.h"

#include <QColor>
#include <QImage>

#include <atomic>

class PicturePainter;

// A full pass (background, records in list order, border) into `image`, split into `bands`
// horizontal bands of near-equal height that are painted at once, one thread a band (the calling
// thread takes the first). Each band paints, in list order, every record that can reach its rows,
// through a painter clipped to them, onto its own rows of the one image: the pixels are those of
// PicturePainter::paint over the whole image, whatever the number of bands. `painter` must be made
// for the image's size; `bands` is held to [1, image height].
//
// Threads: the band threads only read `records` and `painter` and write their own rows; all of them
// have ended when the call returns. Every band looks at `cancelled` every few records; once it is
// set the bands stop, the call returns false and the image is left part-painted.
bool paintInBands(QImage &image, const PicturePainter &painter, const RenderList::View &records,
                  const QColor &background, int bands, const std::atomic<bool> &cancelled);

// The bands a full redraw on this machine uses: one a core.
int bandsForThisMachine();
