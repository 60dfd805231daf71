#include "core/thread_team.h"

#include <QThread>

#include <algorithm>
#include <system_error>
#include <utility>

std::size_t processors()
{
    constexpr std::size_t most = 16;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())), 1, most);
}

ThreadTeam::ThreadTeam(std::size_t size)
{
    for (std::size_t i = 1; i < size; ++i) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error &) {
            break; // no more threads to be had: the team works with fewer
        }
    }
}

ThreadTeam::~ThreadTeam()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void ThreadTeam::run(std::size_t count, const std::function<void(std::size_t)> &work)
{
    if (count == 1 || threads_.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        busy_ = threads_.size();
        failure_ = nullptr;
        ++round_;
    }
    started_.notify_all();
    take_work();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ThreadTeam::serve()
{
    std::uint64_t served = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            started_.wait(lock, [&] { return stopping_ || round_ != served; });
            if (stopping_)
                return;
            served = round_;
        }
        take_work();
        {
            const std::lock_guard lock(mutex_);
            --busy_;
        }
        finished_.notify_one();
    }
}

void ThreadTeam::take_work()
{
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(mutex_);
            if (next_ >= count_)
                return;
            index = next_++;
        }
        try {
            (*work_)(index);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
}
