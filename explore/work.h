// Work split into pieces whose number does not depend on the thread count,
// run on worker threads, with a progress bar at a terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vt::explore {

// What a piece reports as it goes: units of work done (bangs, say).
using Tally = std::atomic<std::uint64_t>;

// A request to stop work early, which a front end makes from a signal (the
// Python module on Ctrl-C). The work a thread does under a StopScope polls
// it between pieces of the work and, once it is requested, throws Stopped
// from the next poll; run_pieces() hands the scope to its workers. Without
// a scope nothing is ever stopped.
struct Stop {
    std::atomic<bool> requested{false};
};
struct Stopped {};
class StopScope {
public:
    explicit StopScope(Stop* stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    Stop* outer_;
};
// The Stop of the scope this thread is in, nullptr for none.
Stop* current_stop();
// Throws Stopped when the scope's stop is requested.
inline void poll_stop() {
    if (Stop* s = current_stop(); s && s->requested.load(std::memory_order_relaxed)) [[unlikely]]
        throw Stopped{};
}

// Runs piece(k, worker, tally) for k = 0 .. pieces - 1 on min(threads,
// pieces) worker threads (worker numbers 0 .. threads - 1) while the
// calling thread shows a progress bar on standard error, when it is a
// terminal and the work runs over about a second. Pieces not yet started
// when the stop of the calling thread's scope is requested are not run,
// and Stopped is thrown once the running ones end. total: the units of work
// expected, for the bar. Returns the seconds it took.
double run_pieces(int pieces, int threads, std::uint64_t total, const std::string& label,
                  const std::function<void(int piece, int worker, Tally& tally)>& piece);

// The threads the machine offers (at least 1).
int hardware_threads();

// The first error of the pieces, in their order, whatever the threads did:
// false with it, true when every entry is empty.
bool none_failed(const std::vector<std::string>& errors, std::string& error);

}  // namespace vt::explore
