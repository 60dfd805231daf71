#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The processors this process may run on (not all that the machine has),
// at most 16: the size of a team, the pieces a drawing is read in and the
// parts a large data document is read and written in.
std::size_t processors();

// A few threads that run work together with the caller's: the pieces of a
// drawing's take-off, the bands of its picture, the parts of a large data
// document's text.
class ThreadTeam {
public:
    // Starts size - 1 threads, fewer when no more can be had.
    explicit ThreadTeam(std::size_t size);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam &) = delete;
    ThreadTeam &operator=(const ThreadTeam &) = delete;

    // The threads, the caller's counted.
    std::size_t size() const { return threads_.size() + 1; }

    // Runs work(0) to work(count - 1) on the team and returns when all are
    // done; the first exception is passed on.
    void run(std::size_t count, const std::function<void(std::size_t)> &work);

private:
    void serve();
    void take_work();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    std::uint64_t round_ = 0;
    bool stopping_ = false;
    const std::function<void(std::size_t)> *work_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t busy_ = 0;
    std::exception_ptr failure_;
};
