// The headless runner: runs one program's routine with the screen in memory, keys and dialog
// answers from the command line, and prints the screen (in UTF-8, one character per cell), the
// dialogs and how the run ended.
//
//   run-headless PROGRAM [--type TEXT] [--key NAME] [--answer yes|no] ... [--] [ARG ...]
//   run-headless --help
#include <cstdio>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/headless.hpp"
#include "tools/programs.hpp"

namespace {

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: run-headless PROGRAM [--type TEXT] [--key NAME] [--answer yes|no] ... [--] [ARG ...]";
constexpr std::string_view kHelpOptions[] = {"--help", "-h"};
// The runner's own options, each followed by its value; "--" ends them.
constexpr std::string_view kRunnerOptions[] = {"--type", "--key", "--answer"};
constexpr std::string_view kEndOfOptions = "--";
constexpr size_t kHelpWidth = 79;  // the help's lines are wrapped to fit a terminal of 80 columns

struct ProgramEntry {
    const char* name;
    duver::Routine routine;
};
constexpr ProgramEntry kPrograms[] = {
    {"Klangschaufel", duver::klangschaufel}, {"Klangtauscher", duver::klangtauscher},
    {"Kappmesser", duver::kappmesser},       {"Zeilgraf", duver::zeilgraf},
    {"Fotoschaufel", duver::fotoschaufel},
};

bool is_one_of(const std::string& argument, std::span<const std::string_view> choices) {
    for (std::string_view choice : choices)
        if (argument == choice) return true;
    return false;
}

bool is_runner_option(const std::string& argument) { return is_one_of(argument, kRunnerOptions); }

std::string program_names() {
    std::string names;
    for (const ProgramEntry& entry : kPrograms) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

int usage(const std::string& problem) {
    std::fprintf(stderr, "run-headless: %s\n%s\n", problem.c_str(), kUsage);
    return kUsageError;
}

// The --key names of one kind (the key presses, or the window events), as words.
std::vector<std::string> key_names(bool window_events) {
    std::vector<std::string> names;
    for (const duver::ScriptedKeyName& entry : duver::scripted_key_names()) {
        const bool is_window_event = entry.input.kind != duver::ScriptedInput::Kind::Key;
        if (is_window_event == window_events) names.push_back(entry.name);
    }
    return names;
}

// Prints the words on lines that begin with the indent and are no wider than the help.
void print_wrapped(const std::string& indent, const std::vector<std::string>& words) {
    std::string line = indent;
    for (const std::string& word : words) {
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kHelpWidth) {
            std::printf("%s\n", line.c_str());
            line = indent;
        }
        if (line.size() > indent.size()) line += ' ';
        line += word;
    }
    std::printf("%s\n", line.c_str());
}

int help() {
    const std::string names_indent(20, ' ');
    std::printf("%s\n\n", kUsage);
    std::printf("Runs a program with its screen in memory and prints the screen, the dialogs and\n"
                "how the run ended. The ARGs are the program's own arguments.\n\n");
    std::printf("PROGRAM           %s\n", program_names().c_str());
    std::printf("--type TEXT       one key press for each character of TEXT\n");
    std::printf("--key NAME        one key press, NAME one of\n");
    print_wrapped(names_indent, key_names(false));
    std::printf("                  or a window event, NAME one of\n");
    print_wrapped(names_indent, key_names(true));
    std::printf("--answer yes|no   the answer to the next error dialog (one with no answer left\n"
                "                  gets No)\n\n");
    std::printf("The options go before the ARGs; an ARG that begins with \"--\" goes after \"--\".\n");
    return 0;
}

// The first runner option among the program's arguments, or nullptr when there is none. A "--"
// there is a name of the program's, and everything after it is too.
const std::string* misplaced_option(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (name == kEndOfOptions) return nullptr;
        if (is_runner_option(name)) return &name;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The runner's own arguments and the program's, in UTF-8 as the real programs take them.
    const std::vector<std::string> arguments = duver::platform::program_arguments(argc, argv);
    const size_t count = arguments.size();
    if (count < 1) return usage("no program named; the programs are " + program_names());
    if (is_one_of(arguments[0], kHelpOptions)) return help();
    duver::Routine routine = nullptr;
    for (const ProgramEntry& entry : kPrograms)
        if (arguments[0] == entry.name) routine = entry.routine;
    if (!routine) return usage("unknown program \"" + arguments[0] + "\"; the programs are " + program_names());

    duver::HeadlessFrontend frontend;
    size_t first_argument = 1;
    bool options_ended = false;  // by a "--": whatever follows is a name, also "--type" and the like
    while (first_argument < count) {
        const std::string option = arguments[first_argument];
        if (option == kEndOfOptions) {
            ++first_argument;
            options_ended = true;
            break;
        }
        if (!is_runner_option(option)) break;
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
    // An option written after a name would be taken as a name and silently do nothing: it is
    // refused, unless a "--" before it makes it a name on purpose.
    if (!options_ended) {
        if (const std::string* option = misplaced_option(program_arguments))
            return usage("\"" + *option + "\" stands after a name: the options go before the names, " +
                         "and a name that begins with \"--\" goes after \"--\"");
    }
    const std::string command_line = duver::start_of_run(program_arguments);

    const duver::HeadlessResult result = duver::run_headless(routine, command_line, frontend);
    duver::platform::binary_standard_output();
    std::fwrite(result.report.data(), 1, result.report.size(), stdout);
    return 0;
}
