// A real run: the routine on its own thread, the window on the main thread, the end watcher.
#pragma once

#include "common/run.hpp"

namespace duver {
// Starts the run and never comes back except with exit code 1 when no window can be opened.
int run_in_window(int argc, char** argv, Routine routine);
}  // namespace duver
