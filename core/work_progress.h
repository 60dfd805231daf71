#pragma once

#include <atomic>
#include <cstdint>

// How far a long piece of work has got, shared between the thread that does
// it and the one that shows it, and the request to stop it early. The work
// adds the steps it will take and counts them off; it looks at cancelled()
// between steps and stops when asked.
class WorkProgress {
public:
    void add_steps(std::int64_t steps) { total_.fetch_add(steps, std::memory_order_relaxed); }
    void step(std::int64_t steps = 1) { done_.fetch_add(steps, std::memory_order_relaxed); }
    std::int64_t total() const { return total_.load(std::memory_order_relaxed); }
    std::int64_t done() const { return done_.load(std::memory_order_relaxed); }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> cancelled_{false};
};
