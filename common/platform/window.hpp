// A real run: the routine on its own thread, the window on the main thread, the end watcher.
#pragma once

#include <atomic>

#include "common/run.hpp"

namespace duver {
// Starts the run and never comes back except with exit code 1 when no window can be opened.
int run_in_window(int argc, char** argv, Routine routine);

// A routine that polls for a key in a loop of its own (a menu) would otherwise keep a processor
// core busy. So when PollKey finds the KeyBuffer empty, the real window holds the routine for
// this long at most before the answer "no key"; the window wakes it at once when a key, an end
// or a pause request arrives, so no key is seen later than before.
inline constexpr int kKeyWaitMilliseconds = 5;

// True when the routine need not wait (any more) for a key: one waits, or a request does.
inline bool key_wait_over(const Run& run) {
    return !run.keys.empty() || run.end_requested.load(std::memory_order_acquire) ||
           run.paused.load(std::memory_order_acquire);
}
}  // namespace duver
