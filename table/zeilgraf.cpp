// Zeilgraf: writes one dropped .frev music file as a text table of hexadecimal register values.
#include "table/zeilgraf.hpp"

#include <string>

#include "common/console.hpp"

namespace duver {

void zeilgraf(Run& run) {
    // 3 to 5: the banner.
    print_items(run, {"   Zeilgraf - Tool zur Darstellung von frev-Dateien in Textdateien"}); run.step(3);
    print_items(run, {"-+" + std::string(21, '-') + " " + std::string(kCreditText) + " " + std::string(23, '-') + "+-"}); run.step(4);
    print_line(run); run.step(5);

    // 7, 8: nothing dropped.
    const std::string remaining = run.command_line; run.step(7);
    if (run.test(8, run.command_line.empty())) {
        print_items(run, {"Bitte die zu konvertierende frev-Datei auf die Zeilgraf_v01.exe"}); run.step(8);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(8);
        end_of_run(run);
    }
    end_of_run(run);
}

}  // namespace duver
