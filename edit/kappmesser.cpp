// Kappmesser: edits one dropped .frev music file through a menu and saves it under a new name.
#include "edit/kappmesser.hpp"

#include <string>

#include "common/console.hpp"

namespace duver {

void kappmesser(Run& run) {
    // 3 to 5: the banner.
    print_items(run, {"   Kappmesser - Tool zum Kuerzen von *.frev-Dateien des Klangschaufels"}); run.step(3);
    print_items(run, {"-+" + std::string(24, '-') + " " + std::string(kCreditText) + " " + std::string(27, '-') + "+-"}); run.step(4);
    print_line(run); run.step(5);

    // 7, 8: nothing dropped.
    const std::string remaining = run.command_line; run.step(7);
    if (run.test(8, run.command_line.empty())) {
        print_items(run, {"Bitte die zu bearbeitende frev-Datei auf die Kappmesser_v03.exe"}); run.step(8);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(8);
        end_of_run(run);
    }
    end_of_run(run);
}

}  // namespace duver
