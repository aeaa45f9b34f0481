#include "common/platform/headless.hpp"

#include <map>

namespace duver {

namespace {

constexpr uint8_t kAnyKey = ' ';  // pressed for the user at the end prompt when the script is done

std::string without_trailing_blanks(std::string row) {
    const size_t last = row.find_last_not_of(' ');
    row.erase(last == std::string::npos ? 0 : last + 1);
    return row;
}

}  // namespace

bool scripted_key_by_name(const std::string& name, ScriptedInput& input) {
    static const std::map<std::string, KeyPress> kKeys = {
        {"enter", {13, 0}}, {"backspace", {8, 0}}, {"tab", {9, 0}},   {"escape", {27, 0}},
        {"up", {0, 72}},    {"down", {0, 80}},     {"left", {0, 75}}, {"right", {0, 77}},
        {"home", {0, 71}},  {"end", {0, 79}},      {"pgup", {0, 73}}, {"pgdn", {0, 81}},
        {"ins", {0, 82}},   {"del", {0, 83}},      {"f1", {0, 59}},   {"f2", {0, 60}},
        {"f3", {0, 61}},    {"f4", {0, 62}},       {"f5", {0, 63}},   {"f6", {0, 64}},
        {"f7", {0, 65}},    {"f8", {0, 66}},       {"f9", {0, 67}},   {"f10", {0, 68}},
    };
    if (name == "close") {
        input = {ScriptedInput::Kind::Close, {}};
        return true;
    }
    if (name == "ctrl-break") {
        input = {ScriptedInput::Kind::CtrlBreak, {}};
        return true;
    }
    if (name == "pause") {
        input = {ScriptedInput::Kind::Pause, {}};
        return true;
    }
    const auto found = kKeys.find(name);
    if (found == kKeys.end()) return false;
    input = {ScriptedInput::Kind::Key, found->second};
    return true;
}

void HeadlessFrontend::key_wanted(Run& run, KeyWait wait) {
    if (wait == KeyWait::Drain) return;  // keys typed before the end prompt are not typed yet
    // A pause holds the run wherever the routine waits for a key, as in the window: the next
    // input resumes it and is not typed.
    if (run.paused.load(std::memory_order_acquire)) {
        paused(run);
        return;
    }
    if (inputs.empty()) {
        // Nothing left to type: the end prompt gets its key, every other wait ends like a
        // closed window.
        if (wait == KeyWait::EndPrompt) {
            run.keys.push({kAnyKey, 0});
            end = End::Prompt;
        } else {
            run.request_end();
        }
        return;
    }
    const ScriptedInput input = inputs.front();
    inputs.pop_front();
    switch (input.kind) {
    case ScriptedInput::Kind::Key:
        run.keys.push(input.key);
        if (wait == KeyWait::EndPrompt) end = End::Prompt;
        break;
    case ScriptedInput::Kind::Close:
    case ScriptedInput::Kind::CtrlBreak:
        run.request_end();
        break;
    case ScriptedInput::Kind::Pause:
        run.request_pause();
        break;
    }
}

bool HeadlessFrontend::ask_continue(const std::string& caption, const std::string& text) {
    bool answer = false;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    dialogs.push_back({caption, text, answer});
    if (!answer) end = End::No;
    return answer;
}

void HeadlessFrontend::paused(Run& run) {
    // The next key resumes the run and is not buffered; a window event acts as usual.
    if (inputs.empty()) {
        run.request_end();
        return;
    }
    const ScriptedInput input = inputs.front();
    inputs.pop_front();
    if (input.kind == ScriptedInput::Kind::Key)
        run.paused.store(false, std::memory_order_release);
    else if (input.kind != ScriptedInput::Kind::Pause)
        run.request_end();
}

HeadlessResult run_headless(Routine routine, const std::string& command_line, HeadlessFrontend& frontend) {
    HeadlessResult result;
    Run run(frontend, command_line);
    run.console.scrolled_out = &result.scrolled;
    run_routine(run, routine);
    run.console.scrolled_out = nullptr;

    std::string& out = result.report;
    for (const std::string& row : result.scrolled) out += without_trailing_blanks(row) + "\n";
    for (int row = 1; row <= kRows; ++row) out += without_trailing_blanks(run.console.row_text(row)) + "\n";
    for (const HeadlessFrontend::Dialog& dialog : frontend.dialogs) {
        out += "DIALOG " + dialog.caption + "\n";
        size_t start = 0;
        for (;;) {
            const size_t newline = dialog.text.find('\n', start);
            out += "  " + dialog.text.substr(start, newline - start) + "\n";
            if (newline == std::string::npos) break;
            start = newline + 1;
        }
        out += std::string("ANSWER ") + (dialog.answer ? "yes" : "no") + "\n";
    }
    const char* end_word = frontend.end == HeadlessFrontend::End::Prompt ? "prompt"
                           : frontend.end == HeadlessFrontend::End::No   ? "no"
                                                                          : "closed";
    out += std::string("END ") + end_word + "\n";
    return result;
}

}  // namespace duver
