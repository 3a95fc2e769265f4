// Independent jobs on several threads. Each job writes its result to a place
// of its own, so results do not depend on the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace vt::explore {

// The number of threads for a request of 0 (all cores) or more.
inline int thread_count(int requested) {
    if (requested > 0) return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

// Runs job(i, error) for i from 0 to count - 1 on up to `threads` threads,
// taking the indexes in order. A job that returns false stops the jobs not
// yet begun; the error is that of the lowest index that failed.
template <class Job>
bool parallel_for(std::size_t count, int threads, Job job, std::string& error) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::string> errors(count);
    std::vector<char> failed(count, 0);
    auto work = [&] {
        for (std::size_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;)
            if (!job(i, errors[i])) {
                failed[i] = 1;
                stop = true;
            }
    };
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), count);
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < n; ++t) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    for (std::size_t i = 0; i < count; ++i)
        if (failed[i]) {
            error = errors[i];
            return false;
        }
    return true;
}

}  // namespace vt::explore
