// A small program for the window tests: opens the file named on its command line (when one is
// given), then reports every key it polls on stdout until "q"; "c" switches the text cursor.
#include <cstdio>
#include <string>

#include "common/console.hpp"
#include "common/files.hpp"
#include "common/platform/window.hpp"

namespace {

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void window_probe(duver::Run& run) {
    using namespace duver;
    print_items(run, {"Fensterprobe"}); run.step(1);
    if (!run.command_line.empty()) {
        open_existing(run, run.command_line, 1); run.step(40);
        report("after open"); run.step(41);
    }
    report("ready"); run.step(50);
    for (;;) {
        const std::string key = poll_key(run); run.step(51);
        if (key.empty()) {
            run.frontend.sleep_ms(10); run.step(52);
            continue;
        }
        if (key.size() == 1)
            report("key " + std::to_string(static_cast<uint8_t>(key[0])));
        else
            report("key 0 " + std::to_string(static_cast<uint8_t>(key[1])));
        run.step(53);
        if (key == "q") break;
        if (key == "c") run.console.cursor_visible.store(!run.console.cursor_visible.load());
        run.step(54);
    }
    report("loop ended"); run.step(60);
    end_of_run(run);
}

}  // namespace

int main(int argc, char** argv) { return duver::run_in_window(argc, argv, window_probe); }
