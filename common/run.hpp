// The state of one program run, shared by the routine, the window and the end watcher.
//
// Error model: a console or file operation never throws into the routine and never prints. On
// failure it stores a pending error number and returns a neutral value; while an error is
// pending every further operation does nothing, so the rest of the statement is skipped. The
// statement then ends with its step, run.step(40): the ErrorDialog shows 40, Yes clears the
// error, No ends the run. A test whose operation failed counts as met (run.test).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/platform/platform.hpp"

namespace duver {

struct Run;

// The screen: 25 rows of 80 cells, light grey on black. The routine writes the cells and the
// cursor; the window only reads them (it may show a line half printed).
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kPrintAreaBottom = 24;  // rows 1 to 24 scroll; row 25 is the prompt row

// A cell holds one character of the screen's character set (the window font's), as a code point.
using ScreenCharacter = char32_t;

struct TextConsole {
    std::array<std::atomic<ScreenCharacter>, kRows * kColumns> cells;  // row-major, row 1 first
    std::atomic<int> cursor_row{1};                             // 1 to 25
    std::atomic<int> cursor_column{1};                          // 1 to 80
    std::atomic<bool> cursor_visible{false};                    // only while a number is read
    bool full_line = false;  // a print put a character into column 80 without ending the line
    int area_top = 1;        // the rows that scroll: 1 to 24, and 25 alone at the end prompt
    int area_bottom = kPrintAreaBottom;
    std::vector<std::string>* scrolled_out = nullptr;  // when set, rows that leave the print area

    TextConsole();
    ScreenCharacter cell(int row, int column) const {
        return cells[(row - 1) * kColumns + column - 1].load(std::memory_order_relaxed);
    }
    std::string row_text(int row) const;  // the 80 characters of a row, in UTF-8
};

// Keys that wait for the routine: a ring of 16 entries of which one always stays free.
inline constexpr int kKeyRingSize = 16;
struct KeyPress {
    uint8_t character;  // 0 for a key without a character
    uint8_t scan;       // the PC scan code of such a key
};
struct KeyBuffer {
    std::array<std::atomic<uint16_t>, kKeyRingSize> entries{};
    std::atomic<uint8_t> head{0};  // next to take; written only by the routine
    std::atomic<uint8_t> tail{0};  // next free; written only by the window
    bool push(KeyPress key);       // window side; false when 15 keys wait (the key is lost)
    bool pop(KeyPress& key);       // routine side
    bool empty() const { return head.load(std::memory_order_acquire) == tail.load(std::memory_order_acquire); }
};

// Why the routine asks for a key; the headless runner decides by it what to hand over.
enum class KeyWait {
    Poll,       // a program's own polling loop (a menu) or a number being typed
    Drain,      // EndOfRun dropping keys typed before its prompt: nothing new is handed over
    EndPrompt,  // EndOfRun waiting for the final key
};

// The window side of a run: the real window, or the headless backend of tests and the runner.
class Frontend {
public:
    virtual ~Frontend() = default;
    // PollKey found the KeyBuffer empty; a scripted frontend may hand over its next key here.
    virtual void key_wanted(Run&, KeyWait) {}
    // The ErrorDialog: blocks the routine until answered; true for Yes.
    virtual bool ask_continue(const std::string& caption, const std::string& text) = 0;
    // The routine waits while the run is paused; a scripted frontend resumes it with its next key.
    virtual void paused(Run&) {}
    virtual void sleep_ms(int milliseconds) { platform::sleep_ms(milliseconds); }
    virtual void yield() { platform::yield_slice(); }
};

// One open file of the FileTable.
enum class FileMode { Bytes, Reading, TextOutput };
struct OpenFile {
    platform::FileHandle handle;
    FileMode mode;
    bool can_read;
    bool can_write;
    int64_t position;  // 0-based offset after the last byte transferred
    std::string unwritten_lines = {};  // text output gathered for the next write
    // A byte output's name: the file is removed again when a write to it failed, or when the
    // run ends before the program closed it, so that no unfinished file keeps a finished name.
    std::string unfinished_output_name = {};
    platform::FileIdentity output_identity = {};  // what the name led to when it was opened
    bool write_failed = false;
};

// Thrown by StepEnd and the waits when the run must end; caught only where the routine starts.
struct StopRun {};

struct Run {
    explicit Run(Frontend& frontend, std::string command_line = {},
                 char separator = platform::kFolderSeparator)
        : frontend(frontend), command_line(std::move(command_line)), separator(separator) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Frontend& frontend;
    const std::string command_line;  // the CommandLineText, built once at the start
    const char separator;            // the folder separator of the dropped and built names
    TextConsole console;
    KeyBuffer keys;
    std::map<int, OpenFile> files;   // the FileTable by file number
    // The files that were dropped, by identity: no output of the run may be one of them.
    std::vector<platform::FileIdentity> inputs;

    // Flags shared with the window and the end watcher.
    std::atomic<bool> attention{false};       // an end or pause request is waiting for StepEnd
    std::atomic<bool> end_requested{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> routine_stopped{false};

    // The failure of the running statement; 0 when none. Only the routine touches it.
    int pending_error = 0;

    // The frame after every statement: stops on an end request, waits while paused, and shows
    // the ErrorDialog for a failed operation. One test when nothing is pending.
    void step(int number) {
        if (pending_error != 0 || attention.load(std::memory_order_acquire)) step_slow(number);
    }
    // A test whose operation failed counts as met.
    bool test(int number, bool condition) {
        const bool met = condition || pending_error != 0;
        step(number);
        return met;
    }
    bool failed() const { return pending_error != 0; }
    // Drops the failure of the running statement without a dialog, for a program that has
    // already shown the dialog for the same cause and reports the rest in its own words.
    void dismiss_error() { pending_error = 0; }
    // Stores the error of a failing operation; the first failure of a statement wins.
    void fail(int error_number) {
        if (pending_error == 0) pending_error = error_number;
    }
    // Requests the end of the run from any thread (window closed, Ctrl+Break, the final key).
    void request_end() {
        end_requested.store(true, std::memory_order_release);
        attention.store(true, std::memory_order_release);
    }
    void request_pause() {
        paused.store(true, std::memory_order_release);
        attention.store(true, std::memory_order_release);
    }
    // Ends the run at once when an end was requested (used by the waits).
    void stop_if_ending() {
        if (end_requested.load(std::memory_order_acquire)) throw StopRun{};
    }

private:
    void step_slow(int number);
};

// A program: one routine of numbered steps.
using Routine = void (*)(Run&);

// Runs the routine to its end or to its StopRun, then closes every file still open.
void run_routine(Run& run, Routine routine);

// The ErrorDialog texts.
std::string error_message(int error_number);
std::string error_caption(int error_number);
std::string error_text(int step_number, int error_number);

}  // namespace duver

namespace duver {
// The start of a run on this system: the arguments (after the program's own name) made absolute
// against the folder the program was started from, then the move to the program's own folder.
// Gives the CommandLineText.
std::string start_of_run(const std::vector<std::string>& arguments);
}  // namespace duver
