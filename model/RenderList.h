#pragma once

#include "model/ShapeOrigin.h"
#include "model/ShapeRecord.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The picture: shape records in the order they were appended; later records paint over earlier ones.
//
// Threads and the lock: `add` (the worker) and `clear` (the GUI thread) take the one lock for an
// append or an emptying; `view` takes it only to read the count and the block set, an O(1) step.
// Records live in fixed-size blocks that never move once allocated, and a record is written before
// the count that covers it is published under the lock, so a view reads its records without the
// lock from any thread while appends go on: an append never waits for a paint, however long the
// paint. `clear` advances the generation and never frees blocks a view may read: a block set that
// a view holds is swapped out for a new, empty one and lives until its last view is dropped; a set
// nobody holds keeps its blocks for the records to come.
//
// Origins: beside the records the list keeps a run table and a stamp table, guarded by the same
// lock. The writer announces a run (`beginRun`) and each of its chunks (`beginChunk`); each such
// moment gets a new stamp, which names the run's number and the chunk's index, and every record
// appended after it carries that stamp. Run numbers and stamps are never reused, and `clear` drops
// every run but the one begun last (a worker may still be drawing it), and a run begun on an empty
// list drops that one too, so a record's stamp never names another run's source. A record holds 24
// bits of stamp: once a list has handed out all 16,777,215 stamps (a day of sound at the smallest
// chunks), the records it takes after that read as drawn outside any run.
class RenderList {
    struct BlockSet;

public:
    // A fixed prefix of the list as it was when the view was taken: records [0, length()).
    class View {
    public:
        View() = default;
        int length() const { return count; }
        const ShapeRecord *get(int i) const; // nullptr when i is outside [0, length)
        // Advances with every clear: two views of one generation share their common prefix.
        std::uint64_t generation() const { return gen; }

    private:
        friend class RenderList;
        View(std::shared_ptr<const BlockSet> set, int count, std::uint64_t gen) : blocks(std::move(set)), count(count), gen(gen) {}
        std::shared_ptr<const BlockSet> blocks;
        int count = 0;
        std::uint64_t gen = 0;
    };

    RenderList();

    // Appends a copy of `item`, stamped with the run and chunk begun last.
    void add(const ShapeRecord &item);
    void clear();

    // The writer's side of the run table: records appended from now on belong to a new run drawn
    // from `source`, then to the chunk `index` (>= 0) of that run, whose numbers were `facts`.
    void beginRun(const RunSource &source);
    void beginChunk(int index, const ChunkFacts &facts);
    // The run and chunk that drew a record of this list: -1 for a run or chunk it was drawn
    // outside of, and for both once its run has been cleared away. Takes the lock.
    struct Stamp {
        int run = -1;   // the list's number for the run
        int chunk = -1; // index of the drawing chunk in its run
    };
    Stamp stampOf(const ShapeRecord &record) const;
    // Where a record of this list came from; nothing when it was drawn outside a run or its run
    // has been cleared away. Takes the lock; for a question a user asks, not for every record.
    std::optional<ShapeOrigin> origin(const ShapeRecord &record) const;
    View view() const;
    // Holds appends and clears back for as long as the returned lock lives; no reader needs it.
    // For a caller that must stall the writers, as a test of a worker falling behind does.
    std::unique_lock<std::mutex> lock() const;

    // The longest time an append has waited for the lock.
    std::chrono::nanoseconds longestAppendWait() const { return std::chrono::nanoseconds(longestWait.load()); }

private:
    // 4096 records a block, 4096 blocks a page, enough pages for every int position: a page and its
    // blocks are allocated when the first record that needs them is appended, and never move.
    static constexpr int blockBits = 12;
    static constexpr int pageBits = 12;
    using Block = std::array<ShapeRecord, 1 << blockBits>;
    using Page = std::array<std::unique_ptr<Block>, 1 << pageBits>;
    static constexpr unsigned pageCount = (1u << 31) >> (blockBits + pageBits);
    struct BlockSet {
        std::array<std::unique_ptr<Page>, pageCount> pages;
        const ShapeRecord &at(int i) const;
    };

    std::atomic<std::chrono::nanoseconds::rep> longestWait{0};
    mutable std::mutex mutex;
    // Guarded by the lock; the records below `count` are read by views without it.
    std::shared_ptr<BlockSet> renderlist;
    int count = 0;
    std::uint64_t gen = 0;

    struct RunEntry {
        RunSource source;
        std::vector<ChunkFacts> chunks; // by chunk index; chunks that drew nothing stay empty
    };
    // Guarded by the lock: runs numbered [firstRun, firstRun + runs.size()), and the stamp of the
    // records to come.
    std::vector<RunEntry> runs;
    int firstRun = 0;
    int nextRun = 0;
    int currentRun = -1;
    int currentChunk = -1;

    // Guarded by the lock: the stamps [firstStamp, firstStamp + stamps.size()) still named, oldest
    // first, and the stamp of the records to come (0 for none).
    static constexpr std::uint32_t lastStamp = (1u << 24) - 1;
    std::vector<Stamp> stamps;
    std::uint32_t firstStamp = 1;
    std::uint32_t currentStamp = 0;
    void stampFromNowOn(); // a new stamp for currentRun and currentChunk
    Stamp stampLocked(std::uint32_t stamp) const;
};
