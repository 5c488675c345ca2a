#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// One piece of work on a thread of its own, with a cancel flag the work reads.
//
// Threads: the thread that creates a job owns it; only the owner calls `join`, moves or destroys the
// job, and reads what the work wrote, after `join` has returned. `cancel` and `cancelRequested` may
// be called from any thread, the work's own included. Destroying a job sets its cancel flag and then
// joins, so no work outlives its owner's data. The one exception to joining: a job let go on its own
// thread (the work dropping the last owner of the object that holds the job) is detached and ends by
// itself; that work must touch nothing of its owner after that point.
class ThreadJob {
public:
    using Cancel = std::shared_ptr<std::atomic<bool>>;
    using Work = std::function<void(const std::atomic<bool> &cancel)>;

    ThreadJob() = default; // holds no thread until `start`
    // Starts `work` at once; throws std::system_error when the system refuses another thread.
    explicit ThreadJob(Work work);
    ~ThreadJob();
    ThreadJob(ThreadJob &&) noexcept = default;
    ThreadJob &operator=(ThreadJob &&) = delete;
    ThreadJob(const ThreadJob &) = delete;
    ThreadJob &operator=(const ThreadJob &) = delete;

    // Starts `work` on a job that holds no thread yet. `cancel`, when given, is the flag the work
    // reads, shared with whoever else may set it (a stop command); otherwise the job makes its own.
    // Throws std::system_error when the system refuses another thread.
    void start(Work work, Cancel cancel = {});
    void cancel();
    bool cancelRequested() const;
    // Waits for the work to return; does nothing when there is no thread or it was joined already.
    void join();

private:
    Cancel cancelFlag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
};

// Starts up to `count` jobs, each running `work(index)` with index 0 to count - 1. When the system
// refuses a thread, the jobs started so far are returned: callers whose work shares itself out
// (a next-item counter) get the same result from fewer threads.
std::vector<ThreadJob> startThreadJobs(int count, const std::function<void(int index, const std::atomic<bool> &cancel)> &work);
