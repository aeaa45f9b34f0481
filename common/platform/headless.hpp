// The headless backend: the screen stays in memory, keys and dialog answers come from a script.
// Tests and the headless runner run the real routines on it.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "common/run.hpp"

namespace duver {

// One scripted event: a key press, or a window event.
struct ScriptedInput {
    enum class Kind { Key, Close, CtrlBreak, Pause };
    Kind kind = Kind::Key;
    KeyPress key{};
};

// A name that the runner's --key option takes, with what it sends.
struct ScriptedKeyName {
    const char* name;
    ScriptedInput input;
};

// Every name --key takes: the key presses, then the window events (close, ctrl-break, pause).
std::span<const ScriptedKeyName> scripted_key_names();

// A key name of the runner's --key option (enter, up, f1, close, pause, ...); false if unknown.
bool scripted_key_by_name(const std::string& name, ScriptedInput& input);

class HeadlessFrontend : public Frontend {
public:
    enum class End { Prompt, No, Closed };
    struct Dialog {
        std::string caption;
        std::string text;
        bool answer;
    };

    std::deque<ScriptedInput> inputs;  // handed over one at a time, when the routine wants a key
    std::deque<bool> answers;          // dialog answers in order; a dialog without one gets No
    std::vector<Dialog> dialogs;       // every dialog shown, with its answer
    End end = End::Closed;

    void key_wanted(Run& run, KeyWait wait) override;
    bool ask_continue(const std::string& caption, const std::string& text) override;
    void paused(Run& run) override;
    void sleep_ms(int) override {}
    void yield() override {}
};

// The result of a headless run, in the runner's output format: scrolled-out rows, the 25 rows,
// the dialogs and the END line.
struct HeadlessResult {
    std::vector<std::string> scrolled;  // rows that left the print area, oldest first
    std::string report;                 // the whole output text
};

// Runs the routine headless with the given command line text and script.
HeadlessResult run_headless(Routine routine, const std::string& command_line, HeadlessFrontend& frontend);

}  // namespace duver
