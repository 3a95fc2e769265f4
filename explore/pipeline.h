// Items made on the calling thread and run on worker threads: the host makes
// and frees instances on one thread only, and bangs them on any. Results go
// to fixed places, so they do not depend on the number of threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vt::explore {

// The number of threads for a request of 0 (all cores) or more.
inline int thread_count(int requested) {
    if (requested > 0) return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

// make(i) -> std::unique_ptr<T> (nullptr stops with its error) on the calling
// thread, run(i, T&) on a worker, and the item freed again on the calling
// thread. False when some make failed; the items before it have run.
template <class T, class Make, class Run>
bool pipeline(std::size_t count, int threads, Make make, Run run) {
    threads = std::max(1, threads);
    if (threads == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<T> item = make(i);
            if (!item) return false;
            run(i, *item);
        }
        return true;
    }
    struct Job {
        std::size_t index;
        std::unique_ptr<T> item;
    };
    std::mutex m;
    std::condition_variable ready, finished;
    std::deque<Job> todo, done;
    bool closed = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(m);
                    ready.wait(lock, [&] { return closed || !todo.empty(); });
                    if (todo.empty()) return;
                    job = std::move(todo.front());
                    todo.pop_front();
                }
                run(job.index, *job.item);
                std::lock_guard lock(m);
                done.push_back(std::move(job));
                finished.notify_one();
            }
        });
    const std::size_t ahead = static_cast<std::size_t>(threads) * 2;
    bool ok = true;
    std::size_t made = 0, freed = 0;
    while (freed < made || (ok && made < count)) {
        std::deque<Job> free_now;
        {
            std::unique_lock lock(m);
            if (!(ok && made < count && made - freed < ahead))
                finished.wait(lock, [&] { return !done.empty(); });
            free_now.swap(done);
        }
        freed += free_now.size();
        free_now.clear();  // frees the items here, on the calling thread
        while (ok && made < count && made - freed < ahead) {
            std::unique_ptr<T> item = make(made);
            if (!item) {
                ok = false;
                break;
            }
            std::lock_guard lock(m);
            todo.push_back({made++, std::move(item)});
            ready.notify_one();
        }
    }
    {
        std::lock_guard lock(m);
        closed = true;
    }
    ready.notify_all();
    for (std::thread& w : workers) w.join();
    return ok;
}

}  // namespace vt::explore
