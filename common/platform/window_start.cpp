// Until the real window is built, a run shows its final screen on the terminal: the routine
// runs with the headless backend, and the end prompt is answered at once.
#include <cstdio>

#include "common/platform/headless.hpp"
#include "common/platform/window.hpp"

namespace duver {

int run_in_window(int argc, char** argv, Routine routine) {
    const std::string command_line = start_of_run(argc, argv);
    HeadlessFrontend frontend;
    const HeadlessResult result = run_headless(routine, command_line, frontend);
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    return 0;
}

}  // namespace duver
