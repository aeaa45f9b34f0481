// The headless runner: runs one program's routine with the screen in memory, keys and dialog
// answers from the command line, and prints the screen (in UTF-8, one character per cell), the
// dialogs and how the run ended.
//
//   run-headless PROGRAM [--type TEXT] [--key NAME] [--answer yes|no] ... [--] [ARG ...]
#include <cstdio>
#include <cstddef>
#include <string>
#include <vector>

#include "common/platform/headless.hpp"
#include "tools/programs.hpp"

namespace {

constexpr int kUsageError = 2;

struct ProgramEntry {
    const char* name;
    duver::Routine routine;
};
constexpr ProgramEntry kPrograms[] = {
    {"Klangschaufel", duver::klangschaufel}, {"Klangtauscher", duver::klangtauscher},
    {"Kappmesser", duver::kappmesser},       {"Zeilgraf", duver::zeilgraf},
    {"Fotoschaufel", duver::fotoschaufel},
};

int usage(const char* problem) {
    std::fprintf(stderr,
                 "run-headless: %s\nusage: run-headless PROGRAM [--type TEXT] [--key NAME] "
                 "[--answer yes|no] ... [--] [ARG ...]\n",
                 problem);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // The runner's own arguments and the program's, in UTF-8 as the real programs take them.
    const std::vector<std::string> arguments = duver::platform::program_arguments(argc, argv);
    const size_t count = arguments.size();
    if (count < 1) return usage("no program named");
    duver::Routine routine = nullptr;
    for (const ProgramEntry& entry : kPrograms)
        if (arguments[0] == entry.name) routine = entry.routine;
    if (!routine) return usage("unknown program");

    duver::HeadlessFrontend frontend;
    size_t first_argument = 1;
    while (first_argument < count) {
        const std::string option = arguments[first_argument];
        if (option == "--") {
            ++first_argument;
            break;
        }
        if (option != "--type" && option != "--key" && option != "--answer") break;
        if (first_argument + 1 >= count) return usage("option without its value");
        const std::string value = arguments[first_argument + 1];
        if (option == "--type") {
            for (char c : value)
                frontend.inputs.push_back({duver::ScriptedInput::Kind::Key, {static_cast<uint8_t>(c), 0}});
        } else if (option == "--key") {
            duver::ScriptedInput input;
            if (!duver::scripted_key_by_name(value, input)) return usage("unknown key name");
            frontend.inputs.push_back(input);
        } else {
            if (value != "yes" && value != "no") return usage("an answer is yes or no");
            frontend.answers.push_back(value == "yes");
        }
        first_argument += 2;
    }

    // The program's arguments, as the real program takes them.
    const std::vector<std::string> program_arguments(arguments.begin() + static_cast<std::ptrdiff_t>(first_argument),
                                                     arguments.end());
    const std::string command_line = duver::start_of_run(program_arguments);

    const duver::HeadlessResult result = duver::run_headless(routine, command_line, frontend);
    duver::platform::binary_standard_output();
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    return 0;
}
