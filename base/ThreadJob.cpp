/*
 * Each job pairs a std::thread with a shared atomic flag, and its destructor sets the flag and
 * then joins. startThreadJobs builds a vector of such jobs and stops at the first thread the
 * system refuses.
 */
#include "base/ThreadJob.h"

#include <algorithm>
#include <system_error>

ThreadJob::ThreadJob(Work work)
{
    start(std::move(work));
}

ThreadJob::~ThreadJob()
{
    // A moved-from job has no flag and no thread, so it neither cancels nor waits.
    if (cancelFlag)
        cancel();
    join();
}

void ThreadJob::start(Work work, Cancel cancel)
{
    if (cancel)
        cancelFlag = std::move(cancel);
    // The thread holds the flag too, so a detached job still reads a live one.
    thread = std::thread([work = std::move(work), flag = cancelFlag] { work(*flag); });
}

void ThreadJob::cancel()
{
    *cancelFlag = true;
}

bool ThreadJob::cancelRequested() const
{
    return *cancelFlag;
}

void ThreadJob::join()
{
    if (!thread.joinable())
        return;
    // Joining from the job's own thread would throw, so that thread is detached instead.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

std::vector<ThreadJob> startThreadJobs(int count, const std::function<void(int index, const std::atomic<bool> &cancel)> &work)
{
    std::vector<ThreadJob> jobs;
    jobs.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        try {
            jobs.emplace_back([work, index](const std::atomic<bool> &cancel) { work(index, cancel); });
        } catch (const std::system_error &) {
            break;
        }
    }
    return jobs;
}
