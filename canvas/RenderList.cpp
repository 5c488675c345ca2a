#include "canvas/RenderList.h"

namespace {
constexpr unsigned lowBits(int bits)
{
    return (1u << bits) - 1;
}
} // namespace

const ShapeRecord &RenderList::BlockSet::at(int i) const
{
    const auto position = static_cast<unsigned>(i);
    const Page &page = *pages[position >> (blockBits + pageBits)];
    return (*page[(position >> blockBits) & lowBits(pageBits)])[position & lowBits(blockBits)];
}

const ShapeRecord *RenderList::View::get(int i) const
{
    if (i < 0 || i >= count)
        return nullptr;
    return &blocks->at(i);
}

RenderList::RenderList() : renderlist(std::make_shared<BlockSet>()) {}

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
    // Only slots at or above `count` are written, which no view reads.
    const auto position = static_cast<unsigned>(count);
    std::unique_ptr<Page> &page = renderlist->pages[position >> (blockBits + pageBits)];
    if (!page)
        page = std::make_unique<Page>();
    std::unique_ptr<Block> &block = (*page)[(position >> blockBits) & lowBits(pageBits)];
    if (!block)
        block = std::make_unique<Block>();
    (*block)[position & lowBits(blockBits)] = item;
    ++count;
}

void RenderList::clear()
{
    auto fresh = std::make_shared<BlockSet>();
    std::lock_guard<std::mutex> guard(mutex);
    ++gen;
    count = 0;
    // Views are made under the lock, so a set held by nobody else stays unread: it keeps its blocks
    // for the records to come, as a vector keeps its capacity. A set a view holds is swapped out
    // and goes when the last such view is dropped.
    if (renderlist.use_count() > 1)
        renderlist = std::move(fresh);
}

RenderList::View RenderList::view() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return View(renderlist, count, gen);
}

std::unique_lock<std::mutex> RenderList::lock() const
{
    return std::unique_lock<std::mutex>(mutex);
}
