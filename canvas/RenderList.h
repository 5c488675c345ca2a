#pragma once

#include "canvas/ShapeRecord.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

// The picture: shape records in the order they were appended; later records paint over earlier ones.
// One lock guards the records. `add`, `clear` and `snapshot` take it themselves; `length` and `get`
// read under a lock taken with `lock()`.
class RenderList {
public:
    void add(const ShapeRecord &item);
    void clear();

    // Only while holding the lock from `lock()`.
    int length() const;
    const ShapeRecord *get(int i) const; // nullptr when i is outside [0, length)

    std::unique_lock<std::mutex> lock() const;

    // A copy of every record, taken under the lock: what a paint pass draws.
    std::vector<ShapeRecord> snapshot() const;

    // The longest time an append has waited for the lock.
    std::chrono::nanoseconds longestAppendWait() const { return std::chrono::nanoseconds(longestWait.load()); }

private:
    std::atomic<std::chrono::nanoseconds::rep> longestWait{0};
    mutable std::mutex mutex;
    std::vector<ShapeRecord> renderlist;
};
