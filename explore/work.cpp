#include "work.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vt::explore {

namespace {
thread_local Stop* scope_stop = nullptr;
}

StopScope::StopScope(Stop* stop) : outer_(scope_stop) { scope_stop = stop; }
StopScope::~StopScope() { scope_stop = outer_; }
Stop* current_stop() { return scope_stop; }

int hardware_threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

double run_pieces(int pieces, int threads, std::uint64_t total, const std::string& label,
                  const std::function<void(int piece, int worker, Tally& tally)>& piece) {
    if (pieces <= 0) return 0;
    const int workers = std::clamp(threads, 1, pieces);
    // Workers take runs of neighbouring pieces, whose instances were made one
    // after another and may share cache lines; the runs shrink toward the end.
    std::atomic<int> next{0};
    // Pieces from `end` on are not run: past the first that threw.
    std::atomic<int> end{pieces};
    auto take = [&](int& from, int& to) {
        int k = next.load(std::memory_order_relaxed), run;
        do {
            if (k >= end.load(std::memory_order_relaxed)) return false;
            run = std::max(1, (pieces - k) / (workers * 4));
        } while (!next.compare_exchange_weak(k, k + run, std::memory_order_relaxed));
        from = k;
        to = std::min(pieces, k + run);
        return true;
    };
    Tally tally{0};
    std::mutex m;
    std::condition_variable cv;
    int running = workers;
    // The exception of the first piece that throws, by piece, whatever the
    // threads did: the pieces before it still run, those after it do not.
    // It is thrown again here once they are done.
    std::exception_ptr failure;
    int failed_piece = pieces;
    Stop* stop = current_stop();
    auto work = [&](int w) {
        StopScope scope(stop);
        for (int from, to; take(from, to);)
            for (int k = from; k < to && k < end.load(std::memory_order_relaxed); ++k) try {
                    poll_stop();
                    piece(k, w, tally);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m);
                    if (k < failed_piece) {
                        failed_piece = k;
                        failure = std::current_exception();
                        end.store(k, std::memory_order_relaxed);
                    }
                    break;
                }
        std::lock_guard<std::mutex> lock(m);
        if (--running == 0) cv.notify_all();
    };
    std::vector<std::thread> pool;
    // A thread the system will not give is work for the others: the results
    // do not depend on how many there are.
    for (int w = 0; w < workers; ++w) try {
            pool.emplace_back(work, w);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(m);
            running -= workers - w;
            break;
        }
    if (pool.empty()) {
        running = 1;
        work(0);
    }
    const bool terminal = isatty(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    bool shown = false;
    {
        std::unique_lock<std::mutex> lock(m);
        while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            if (!terminal || total == 0 || std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
                continue;
            const double done = std::min(1.0, static_cast<double>(tally.load()) / static_cast<double>(total));
            const int width = 40, filled = static_cast<int>(done * width);
            std::fprintf(stderr, "\r%s [%s%s] %3d%%", label.c_str(), std::string(filled, '#').c_str(),
                         std::string(width - filled, ' ').c_str(), static_cast<int>(done * 100));
            shown = true;
        }
    }
    for (std::thread& t : pool) t.join();
    if (shown) std::fprintf(stderr, "\r%s\r", std::string(label.size() + 48, ' ').c_str());
    if (failure) std::rethrow_exception(failure);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool none_failed(const std::vector<std::string>& errors, std::string& error) {
    for (const std::string& e : errors)
        if (!e.empty()) {
            error = e;
            return false;
        }
    return true;
}

}  // namespace vt::explore
