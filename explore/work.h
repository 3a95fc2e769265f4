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

// Runs piece(k, worker, tally) for k = 0 .. pieces - 1 on min(threads,
// pieces) worker threads (worker numbers 0 .. threads - 1) while the
// calling thread shows a progress bar on standard error, when it is a
// terminal and the work runs over about a second. total: the units of work
// expected, for the bar; an empty label shows none. Returns the seconds it took.
double run_pieces(int pieces, int threads, std::uint64_t total, const std::string& label,
                  const std::function<void(int piece, int worker, Tally& tally)>& piece);

// The threads the machine offers (at least 1).
int hardware_threads();

// The first error of the pieces, in their order, whatever the threads did:
// false with it, true when every entry is empty.
bool none_failed(const std::vector<std::string>& errors, std::string& error);

}  // namespace vt::explore
