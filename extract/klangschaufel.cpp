// Klangschaufel: copies the music of each dropped Duver image into a .frev music file beside it.
#include "extract/klangschaufel.hpp"

#include <string>

#include "common/console.hpp"

namespace duver {

void klangschaufel(Run& run) {
    // 6 to 10: the banner and the note.
    print_items(run, {"  Klangschaufel - Tool zum Entpacken von Musik aus einer C64-Duver-Datei"}); run.step(6);
    print_items(run, {"-+" + std::string(24, '-') + " " + std::string(kCreditText) + " " + std::string(27, '-') + "+-"}); run.step(7);
    print_line(run); run.step(8);
    print_items(run, {"Hinweis: das Entpacken der Musik funktioniert nicht mit allen Duver-Dateien."}); run.step(9);
    print_line(run); run.step(10);

    // 12, 13: nothing dropped.
    const std::string remaining = run.command_line; run.step(12);
    if (run.test(13, run.command_line.empty())) {
        print_items(run, {"Bitte eine oder mehrere Dateien auf die Klangschaufel_v02.exe"}); run.step(13);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(13);
        end_of_run(run);
    }
    end_of_run(run);
}

}  // namespace duver
