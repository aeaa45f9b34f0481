// A small program for the smoke test of the real window (tests/window_smoke.sh): dropped a
// folder, it begins an output "halb.bin", opens a file that is not there (the ErrorDialog for
// step 40), and after Yes it writes "ja.txt" into the folder, so the test can see which answer
// the dialog got; "halb.bin" is finished at the end. A run ended while the dialog waits leaves
// "halb.bin" unfinished, so it must be gone.
#include <string>

#include "common/console.hpp"
#include "common/files.hpp"
#include "common/platform/window.hpp"

namespace {

void window_smoke(duver::Run& run) {
    const std::string folder = run.command_line + run.separator;
    duver::print_items(run, {"Fenstertest"}); run.step(10);
    duver::create_bytes(run, folder + "halb.bin", 3); run.step(20);         // 20: an output begun
    duver::write_bytes_at(run, 3, 1, std::string_view("halb")); run.step(21);
    duver::open_existing(run, folder + "fehlt.bin", 1); run.step(40);       // 40: the missing file
    duver::open_text_output(run, folder + "ja.txt", 2); run.step(41);       // 41: reached after Yes
    duver::write_text_line(run, 2, "ja"); run.step(42);
    duver::close_file(run, 2); run.step(43);
    duver::print_items(run, {"weiter"}); run.step(44);
    duver::close_file(run, 3); run.step(45);                                // 45: finished
    duver::end_of_run(run);
}

}  // namespace

int main(int argc, char** argv) { return duver::run_in_window(argc, argv, window_smoke); }
