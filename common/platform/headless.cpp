#include "common/platform/headless.hpp"

namespace duver {

namespace {

constexpr uint8_t kAnyKey = ' ';  // pressed for the user at the end prompt when the script is done

std::string without_trailing_blanks(std::string row) {
    const size_t last = row.find_last_not_of(' ');
    row.erase(last == std::string::npos ? 0 : last + 1);
    return row;
}

}  // namespace

std::span<const ScriptedKeyName> scripted_key_names() {
    using Kind = ScriptedInput::Kind;
    // The keys with their character or, for a key without one, its PC scan code.
    static constexpr ScriptedKeyName kNames[] = {
        {"enter", {Kind::Key, {13, 0}}},  {"backspace", {Kind::Key, {8, 0}}}, {"tab", {Kind::Key, {9, 0}}},
        {"escape", {Kind::Key, {27, 0}}}, {"up", {Kind::Key, {0, 72}}},       {"down", {Kind::Key, {0, 80}}},
        {"left", {Kind::Key, {0, 75}}},   {"right", {Kind::Key, {0, 77}}},    {"home", {Kind::Key, {0, 71}}},
        {"end", {Kind::Key, {0, 79}}},    {"pgup", {Kind::Key, {0, 73}}},     {"pgdn", {Kind::Key, {0, 81}}},
        {"ins", {Kind::Key, {0, 82}}},    {"del", {Kind::Key, {0, 83}}},      {"f1", {Kind::Key, {0, 59}}},
        {"f2", {Kind::Key, {0, 60}}},     {"f3", {Kind::Key, {0, 61}}},       {"f4", {Kind::Key, {0, 62}}},
        {"f5", {Kind::Key, {0, 63}}},     {"f6", {Kind::Key, {0, 64}}},       {"f7", {Kind::Key, {0, 65}}},
        {"f8", {Kind::Key, {0, 66}}},     {"f9", {Kind::Key, {0, 67}}},       {"f10", {Kind::Key, {0, 68}}},
        {"close", {Kind::Close, {}}},     {"ctrl-break", {Kind::CtrlBreak, {}}}, {"pause", {Kind::Pause, {}}},
    };
    return kNames;
}

bool scripted_key_by_name(const std::string& name, ScriptedInput& input) {
    for (const ScriptedKeyName& entry : scripted_key_names()) {
        if (name == entry.name) {
            input = entry.input;
            return true;
        }
    }
    return false;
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
