#pragma once

#include "output/YuvFrame.h"

#include <QSize>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// Converted frames passed, in order, from the thread that paints them to the thread that encodes
// them through a fixed set of slots: the painter fills an empty slot while the encoder works
// through the filled ones, so no more than `slots` frames exist whatever either thread's pace.
// Threads: one painter calls takeEmpty() and submit(), one encoder takeFilled() and giveBack();
// close() may come from either (a cancel, a failure) and makes every waiting and later take
// return nullptr. A slot is touched only by the thread that took it, until it hands it on.
class FrameHandoff {
public:
    // `slots` frames of `size`; allocated() is false when memory ran out for them.
    FrameHandoff(QSize size, int slots);

    bool allocated() const { return isAllocated; }

    // Painter: a slot to fill (waits for one), or nullptr once closed.
    YuvFrame *takeEmpty();
    // Painter: the slot filled, next in order.
    void submit(YuvFrame *frame);
    // Encoder: the oldest filled slot (waits for one), or nullptr once closed.
    YuvFrame *takeFilled();
    // Encoder: the slot done with, to be filled again.
    void giveBack(YuvFrame *frame);

    void close();

private:
    YuvFrame *take(std::deque<YuvFrame *> &queue);
    void put(std::deque<YuvFrame *> &queue, YuvFrame *frame);

    std::vector<YuvFrame> frames; // never resized once made, so the slots' addresses hold
    bool isAllocated = true;
    std::mutex lock; // guards what follows
    std::condition_variable changed;
    std::deque<YuvFrame *> empty;
    std::deque<YuvFrame *> filled;
    bool closed = false;
};
