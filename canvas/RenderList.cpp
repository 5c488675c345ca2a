#include "canvas/RenderList.h"

void RenderList::add(const ShapeRecord &item)
{
    std::lock_guard<std::mutex> guard(mutex);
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

std::unique_lock<std::mutex> RenderList::lock() const
{
    return std::unique_lock<std::mutex>(mutex);
}
