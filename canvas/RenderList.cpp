#include "canvas/RenderList.h"

void RenderList::add(const ShapeRecord &item)
{
    std::unique_lock<std::mutex> guard(mutex, std::try_to_lock);
    if (!guard.owns_lock()) {
        const auto start = std::chrono::steady_clock::now();
        guard.lock();
        const auto waited = (std::chrono::steady_clock::now() - start).count();
        if (waited > longestWait.load())
            longestWait = waited;
    }
    renderlist.push_back(item);
}

void RenderList::clear()
{
    std::lock_guard<std::mutex> guard(mutex);
    renderlist.clear();
}

int RenderList::length() const
{
    return static_cast<int>(renderlist.size());
}

const ShapeRecord *RenderList::get(int i) const
{
    if (i < 0 || i >= length())
        return nullptr;
    return &renderlist[static_cast<size_t>(i)];
}

std::vector<ShapeRecord> RenderList::snapshot() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return renderlist;
}

std::unique_lock<std::mutex> RenderList::lock() const
{
    return std::unique_lock<std::mutex>(mutex);
}
