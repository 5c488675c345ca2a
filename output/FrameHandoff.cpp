/*
 * Moves a fixed pool of YuvFrame slots between a painter and an encoder through two pointer
 * queues, empty and filled, guarded by one mutex and one condition variable. Every slot starts in
 * the empty queue.
 */
#include "output/FrameHandoff.h"

FrameHandoff::FrameHandoff(QSize size, int slots)
{
    frames.reserve(static_cast<size_t>(slots));
    for (int i = 0; i < slots; ++i) {
        frames.emplace_back(size);
        isAllocated = isAllocated && !frames.back().isNull();
    }
    for (YuvFrame &frame : frames)
        empty.push_back(&frame);
}

YuvFrame *FrameHandoff::take(std::deque<YuvFrame *> &queue)
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return closed || !queue.empty(); });
    // Closing wins over queued slots: after close(), filled frames still waiting are no longer
    // handed out.
    if (closed)
        return nullptr;
    YuvFrame *frame = queue.front();
    queue.pop_front();
    return frame;
}

void FrameHandoff::put(std::deque<YuvFrame *> &queue, YuvFrame *frame)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        queue.push_back(frame);
    }
    // notify_all, because both threads wait on this one condition variable for different queues.
    changed.notify_all();
}

YuvFrame *FrameHandoff::takeEmpty()
{
    return take(empty);
}

void FrameHandoff::submit(YuvFrame *frame)
{
    put(filled, frame);
}

YuvFrame *FrameHandoff::takeFilled()
{
    return take(filled);
}

void FrameHandoff::giveBack(YuvFrame *frame)
{
    put(empty, frame);
}

void FrameHandoff::close()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        closed = true;
    }
    changed.notify_all();
}
