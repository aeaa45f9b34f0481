// Klangtauscher: lays the dropped music files into a copy of the dropped Duver image.
#include "replace/klangtauscher.hpp"

#include <string>

#include "common/console.hpp"

namespace duver {

void klangtauscher(Run& run) {
    // 8 to 10: the banner.
    print_items(run, {"    Klangtauscher - Tool zum Wechseln der Musik einer C64-Duver-Datei"}); run.step(8);
    print_items(run, {"-+" + std::string(24, '-') + " " + std::string(kCreditText) + " " + std::string(27, '-') + "+-"}); run.step(9);
    print_line(run); run.step(10);

    // 12, 13: nothing dropped.
    const std::string remaining = run.command_line; run.step(12);
    if (run.test(13, run.command_line.empty())) {
        print_items(run, {"Bitte die zu bearbeitende Duver-Datei und die zu verwendenden *.frev-Dateien"}); run.step(13);
        print_items(run, {"auf die Klangtauscher_v03.exe per Drag & Drop ziehen !"}); run.step(13);
        end_of_run(run);
    }
    end_of_run(run);
}

}  // namespace duver
