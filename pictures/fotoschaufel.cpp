// Fotoschaufel: copies the marked pictures of each dropped Duver image into picture files.
#include "pictures/fotoschaufel.hpp"

#include <string>

#include "common/console.hpp"

namespace duver {

void fotoschaufel(Run& run) {
    // 5 to 8: the banner.
    print_items(run, {"Fotoschaufel - Tool zum Entpacken der Bilddaten aus einem Duver"}); run.step(5);
    print_items(run, {std::string(23, ' ') + std::string(kCreditText)}); run.step(6);
    print_items(run, {"-+" + std::string(63, '-') + "+-"}); run.step(7);
    print_line(run); run.step(8);

    // 13, 14: nothing dropped.
    const std::string remaining = run.command_line; run.step(13);
    if (run.test(14, run.command_line.empty())) {
        print_items(run, {"Bitte eine oder mehrere Dateien auf die Fotoschaufel.exe"}); run.step(14);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(14);
        end_of_run(run);
    }
    end_of_run(run);
}

}  // namespace duver
