#include "model/RenderList.h"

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
    ShapeRecord &slot = (*block)[position & lowBits(blockBits)];
    slot = item;
    slot.stamp = currentStamp;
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
    if (currentRun < 0) {
        runs.clear();
    } else if (runs.size() > 1) {
        runs.erase(runs.begin(), runs.end() - 1);
        firstRun = currentRun;
    }
    // The stamps of the run still being drawn are the newest ones; outside a run only the current
    // stamp may still be given to a record.
    auto kept = stamps.end();
    if (currentRun >= 0) {
        while (kept != stamps.begin() && (kept - 1)->run == currentRun)
            --kept;
    } else if (currentStamp != 0) {
        --kept;
    }
    firstStamp += static_cast<std::uint32_t>(kept - stamps.begin());
    stamps.erase(stamps.begin(), kept);
}

void RenderList::stampFromNowOn()
{
    const auto next = firstStamp + static_cast<std::uint32_t>(stamps.size());
    currentStamp = next <= lastStamp ? next : 0;
    if (currentStamp != 0)
        stamps.push_back({currentRun, currentChunk});
}

RenderList::Stamp RenderList::stampLocked(std::uint32_t stamp) const
{
    if (stamp < firstStamp || stamp - firstStamp >= stamps.size())
        return {};
    return stamps[stamp - firstStamp];
}

RenderList::Stamp RenderList::stampOf(const ShapeRecord &record) const
{
    std::lock_guard<std::mutex> guard(mutex);
    return stampLocked(record.stamp);
}

void RenderList::beginRun(const RunSource &source)
{
    std::lock_guard<std::mutex> guard(mutex);
    // No record names a run of an empty list.
    if (count == 0) {
        runs.clear();
        firstStamp += static_cast<std::uint32_t>(stamps.size());
        stamps.clear();
    }
    if (runs.empty())
        firstRun = nextRun;
    runs.push_back({source, {}});
    currentRun = nextRun++;
    currentChunk = -1;
    stampFromNowOn();
}

void RenderList::beginChunk(int index, const ChunkFacts &facts)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (index != currentChunk || currentStamp == 0) {
        currentChunk = index;
        stampFromNowOn();
    }
    if (currentRun < 0 || index < 0)
        return;
    std::vector<ChunkFacts> &chunks = runs.back().chunks;
    if (chunks.size() <= static_cast<size_t>(index))
        chunks.resize(static_cast<size_t>(index) + 1);
    chunks[static_cast<size_t>(index)] = facts;
}

std::optional<ShapeOrigin> RenderList::origin(const ShapeRecord &record) const
{
    std::lock_guard<std::mutex> guard(mutex);
    const Stamp stamp = stampLocked(record.stamp);
    const long long position = static_cast<long long>(stamp.run) - firstRun;
    if (stamp.run < 0 || stamp.chunk < 0 || position < 0 || position >= static_cast<long long>(runs.size()))
        return std::nullopt;
    const RunEntry &entry = runs[static_cast<size_t>(position)];
    if (static_cast<size_t>(stamp.chunk) >= entry.chunks.size())
        return std::nullopt;
    return ShapeOrigin{entry.source, stamp.chunk, entry.chunks[static_cast<size_t>(stamp.chunk)]};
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
