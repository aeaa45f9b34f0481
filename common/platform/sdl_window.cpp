// A real run on Linux: the window on the main thread (SDL wants video there), the routine on a
// second thread, the end watcher on a third.
//
// The routine writes the screen cells and the cursor; the window draws them about every 16 ms
// when they changed, turns key presses into KeyBuffer entries and end or pause requests (and
// wakes the routine when it waits a moment for a key), and shows the ErrorDialog for the
// routine, which waits for the answer. The end watcher ends the process once an end was
// requested and the routine has stopped.
//
// An end from outside is an end like a closed window, also while the dialog is open or a number
// is being typed: the end signals are taken by a thread of their own (end_signals.cpp), the loss
// of the X display by Xlib's handlers and the window destroyed by another program by a second
// connection that watches it (x11_display.cpp); each requests the end, so that the files are
// closed and unfinished outputs removed before the process ends.
//
// Everything the threads share lives in one object that is never destroyed: the process ends
// with _Exit, and a thread that waits on something never finds it torn down by exit handlers.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/files.hpp"
#include "common/platform/end_signals.hpp"
#include "common/platform/glyphs.hpp"
#include "common/platform/sdl_keys.hpp"
#include "common/platform/window.hpp"
#include "common/platform/x11_display.hpp"

namespace duver {

namespace {

using platform::KeyAction;

constexpr int kCellWidth = platform::kGlyphWidth;
constexpr int kCellHeight = platform::kGlyphHeight;
constexpr int kWindowWidth = kColumns * kCellWidth;   // 640
constexpr int kWindowHeight = kRows * kCellHeight;    // 400
constexpr char kWindowTitle[] = "Untitled";
constexpr uint32_t kForeground = 0xFFAAAAAA;  // light grey, as ARGB
constexpr uint32_t kBackground = 0xFF000000;  // black
constexpr int kCursorFirstLine = 14;          // the text cursor: the two lowest pixel rows of a cell
constexpr int kFrameMilliseconds = 16;        // the window looks at the screen this often
constexpr int kWatchFirstSleep = 15;          // the end watcher's cycle: 15 ms and 1 ms
constexpr int kWatchSecondSleep = 1;
constexpr int kDialogPollMilliseconds = 10;   // the routine looks for an end while the dialog waits
constexpr int kNoWindowExitCode = 1;
constexpr int kEndExitCode = 0;

// The window side of the run, used by the routine through the Frontend interface.
class WindowFrontend : public Frontend {
public:
    Run* run = nullptr;
    Uint32 dialog_event = 0;  // the SDL user event that asks the window to show the dialog

    // Routine thread: PollKey found no key. Waits a moment for one, or for a request, so that a
    // program polling in a loop of its own does not keep a core busy. Keys typed before the end
    // prompt are only dropped, without a wait.
    void key_wanted(Run& waiting_run, KeyWait wait) override {
        if (wait == KeyWait::Drain) return;
        std::unique_lock lock(key_mutex);
        key_signal.wait_for(lock, std::chrono::milliseconds(kKeyWaitMilliseconds),
                            [&] { return key_wait_over(waiting_run); });
    }

    // Window thread, after a key or a request has arrived: the routine need not wait for it.
    // Taking the lock orders the news before the routine's test of it, so no wake-up is lost.
    void wake_routine() {
        { std::lock_guard lock(key_mutex); }
        key_signal.notify_one();
    }

    // Routine thread: asks the window to show the box and waits for the answer.
    bool ask_continue(const std::string& dialog_caption, const std::string& dialog_text) override {
        std::unique_lock lock(dialog_mutex);
        caption = dialog_caption;
        text = dialog_text;
        waiting = true;
        answered = false;
        lock.unlock();

        SDL_Event event{};
        event.type = dialog_event;
        if (SDL_PushEvent(&event) != 1) {
            std::fprintf(stderr, "cannot show the error dialog: %s\n", SDL_GetError());
            return false;
        }
        lock.lock();
        while (!answered) {
            // A closed window ends the run even while the box was never shown.
            if (run->end_requested.load(std::memory_order_acquire)) {
                waiting = false;
                return false;
            }
            answered_signal.wait_for(lock, std::chrono::milliseconds(kDialogPollMilliseconds));
        }
        waiting = false;
        return answer;
    }

    // Window thread: the texts of the box the routine waits for; false when none is wanted. The
    // lock also makes every cell the routine printed before its request visible to the window.
    bool take_request(std::string& box_caption, std::string& box_text) {
        std::lock_guard lock(dialog_mutex);
        if (!waiting || answered) return false;
        box_caption = caption;
        box_text = text;
        return true;
    }

    // Window thread: hands the answer of the box back to the waiting routine.
    void hand_answer(bool yes) {
        std::lock_guard lock(dialog_mutex);
        answer = yes;
        answered = true;
        answered_signal.notify_all();
    }

private:
    // The short wait for a key.
    std::mutex key_mutex;
    std::condition_variable key_signal;

    // The dialog request and its answer, handed between the routine and the window.
    std::mutex dialog_mutex;
    std::condition_variable answered_signal;
    std::string caption;
    std::string text;
    bool waiting = false;
    bool answered = false;
    bool answer = false;
};

// Shows the Yes/No box over the window; true for Yes. Without a box there is nobody to say Yes:
// the run ends as after No.
bool show_box(SDL_Window* window, const std::string& caption, const std::string& text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR,   window,  caption.c_str(), text.c_str(),
                                    SDL_arraysize(buttons), buttons, nullptr};
    int button = 0;
    if (SDL_ShowMessageBox(&box, &button) != 0) {
        std::fprintf(stderr, "cannot show the error dialog: %s\n", SDL_GetError());
        button = 0;
    }
    // Keys typed while the box was open were meant for the box.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    return button == 1;
}

// Everything the threads share; made once and never destroyed.
struct Session {
    WindowFrontend frontend;
    Run run;
    Routine routine;
    std::atomic<bool> window_lost{false};  // destroyed from outside: nothing more to draw into it
    explicit Session(std::string command_line, Routine routine)
        : run(frontend, std::move(command_line)), routine(routine) {
        frontend.run = &run;
    }
};

// Ends the process once an end was requested (or the routine stopped) and the routine is done.
void watch_for_end(Session* session) {
    Run& run = session->run;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchFirstSleep));
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchSecondSleep));
        if (run.end_requested.load(std::memory_order_acquire) || run.routine_stopped.load(std::memory_order_acquire))
            break;
    }
    // A running statement (a long read, a print) is finished first; then the files are closed.
    while (!run.routine_stopped.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchSecondSleep));
    close_all_files(run);
    std::fflush(nullptr);
    platform::end_process(kEndExitCode);
}

// The run whose window Xlib's handlers answer for; set once before the handlers are installed.
Session* session_of_display = nullptr;

// The window is gone, destroyed by another program or with its client: the run ends like a
// closed window, and nothing is drawn into the window any more. Called on the window's thread or
// on the thread that watches the window while the box waits, also from within Xlib: no Xlib or
// SDL window call here.
void on_window_lost() {
    session_of_display->window_lost.store(true, std::memory_order_release);
    session_of_display->run.request_end();
    session_of_display->frontend.wake_routine();
}

// The X display is gone, and the window with it. Xlib would end the process as soon as this
// returns, so the thread that met the loss waits here until the end watcher ends it.
void on_display_lost() {
    on_window_lost();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The screen as last drawn, to draw only when something changed.
struct ShownScreen {
    ScreenCharacter cells[kRows * kColumns];
    int cursor_row = 0;  // 0: no cursor shown
    int cursor_column = 0;
    bool valid = false;
};

void draw_cell(SDL_Surface* surface, int row, int column, ScreenCharacter character, bool cursor) {
    const uint8_t* glyph = platform::glyph_shown_for(character);
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int line = 0; line < kCellHeight; ++line) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + (row * kCellHeight + line) * surface->pitch) + column * kCellWidth;
        const uint8_t bits = (cursor && line >= kCursorFirstLine) ? 0xFF : glyph[line];
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? kForeground : kBackground;
    }
}

// Draws the cells that changed and the cursor into the screen surface; true when any did.
bool draw_changes(const Run& run, SDL_Surface* screen, ShownScreen& shown) {
    const TextConsole& console = run.console;
    int cursor_row = 0, cursor_column = 0;
    if (console.cursor_visible.load(std::memory_order_relaxed)) {
        cursor_row = SDL_clamp(console.cursor_row.load(std::memory_order_relaxed), 1, kRows);
        cursor_column = SDL_clamp(console.cursor_column.load(std::memory_order_relaxed), 1, kColumns);
    }
    bool changed = false;
    SDL_LockSurface(screen);
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const int index = (row - 1) * kColumns + column - 1;
            const ScreenCharacter character = console.cell(row, column);
            const bool cursor_here = row == cursor_row && column == cursor_column;
            const bool cursor_was = row == shown.cursor_row && column == shown.cursor_column;
            if (shown.valid && shown.cells[index] == character && cursor_here == cursor_was) continue;
            draw_cell(screen, row - 1, column - 1, character, cursor_here);
            shown.cells[index] = character;
            changed = true;
        }
    }
    SDL_UnlockSurface(screen);
    shown.cursor_row = cursor_row;
    shown.cursor_column = cursor_column;
    shown.valid = true;
    return changed;
}

void present(SDL_Window* window, SDL_Surface* screen) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    SDL_BlitSurface(screen, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
}

// Drops the text input that SDL queues right after a key press whose character was taken already.
void drop_text_of_key_press() {
    SDL_Event next;
    SDL_PumpEvents();
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT)
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

struct WindowState {
    SDL_Window* window;
    SDL_Surface* screen;  // the cells as pixels, copied into the window when they changed
    ShownScreen shown = {};
    bool closed = false;
    bool redraw = true;
};

// Brings the window up to date with the cells and the cursor.
void show_screen(const Run& run, WindowState& state) {
    if (state.redraw) state.shown.valid = false;
    if (draw_changes(run, state.screen, state.shown) || state.redraw) present(state.window, state.screen);
    state.redraw = false;
}

// The routine asks for the ErrorDialog. The box opens over a screen that shows everything the
// routine printed before it: while the box is open, the window is not drawn again.
void on_dialog_request(Session& session, WindowState& state) {
    std::string caption, text;
    if (!session.frontend.take_request(caption, text)) return;
    bool yes = false;
    if (!session.run.end_requested.load(std::memory_order_acquire)) {
        show_screen(session.run, state);
        yes = show_box(state.window, caption, text);
    }
    session.frontend.hand_answer(yes);
    state.redraw = true;
}

void request_close(Run& run, WindowState& state) {
    run.request_end();
    if (!state.closed) SDL_HideWindow(state.window);
    state.closed = true;
}

void on_key_press(Run& run, WindowState& state, const SDL_KeyboardEvent& press) {
    const KeyAction action = platform::translate_key(press.keysym.scancode, press.keysym.sym, press.keysym.mod);
    if (action.kind == KeyAction::Kind::End) {
        drop_text_of_key_press();
        request_close(run, state);
        return;
    }
    if (run.paused.load(std::memory_order_acquire)) {
        // The next key resumes the run and is not buffered; modifiers and the pause keys do not.
        if (action.kind == KeyAction::Kind::Nothing || action.kind == KeyAction::Kind::Pause) return;
        drop_text_of_key_press();
        run.paused.store(false, std::memory_order_release);
        return;
    }
    switch (action.kind) {
    case KeyAction::Kind::Key:
        drop_text_of_key_press();
        run.keys.push({action.character, action.scan});
        break;
    case KeyAction::Kind::Pause:
        drop_text_of_key_press();
        run.request_pause();
        break;
    default:
        break;  // Text arrives as text input; Nothing does nothing
    }
}

void on_text(Run& run, const SDL_TextInputEvent& input) {
    if (run.paused.load(std::memory_order_acquire)) {
        run.paused.store(false, std::memory_order_release);
        return;
    }
    for (char c : platform::text_bytes(input.text)) run.keys.push({static_cast<uint8_t>(c), 0});
}

void handle(Session& session, WindowState& state, const SDL_Event& event) {
    Run& run = session.run;
    if (event.type == session.frontend.dialog_event) {
        on_dialog_request(session, state);
        return;
    }
    switch (event.type) {
    case SDL_QUIT: request_close(run, state); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) request_close(run, state);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            state.redraw = true;
        break;
    case SDL_KEYDOWN: on_key_press(run, state, event.key); break;
    case SDL_TEXTINPUT: on_text(run, event.text); break;
    default: return;
    }
    // A key, an end or a pause request may have arrived for a routine that waits for a key.
    session.frontend.wake_routine();
}

bool is_headless_driver(const char* driver) {
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

int run_in_window(int argc, char** argv, Routine routine) {
    const std::string command_line = start_of_run(platform::program_arguments(argc, argv));

    // Before SDL starts threads of its own, so that every thread keeps the signals blocked; SDL's
    // own handlers would only queue a quit event, which waits while the dialog is open.
    platform::hold_end_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // Software drawing into the window surface: the same pixels without starting a GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no window can be opened: %s\n", SDL_GetError());
        return kNoWindowExitCode;
    }
    // Without a display SDL falls back to drivers that open nothing anyone can see.
    if (is_headless_driver(SDL_GetCurrentVideoDriver())) {
        std::fprintf(stderr, "no window can be opened: no display\n");
        SDL_Quit();
        return kNoWindowExitCode;
    }
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWindowWidth, kWindowHeight, 0);
    SDL_Surface* screen =
        window ? SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    const Uint32 dialog_event = SDL_RegisterEvents(1);
    if (!window || !screen || dialog_event == static_cast<Uint32>(-1)) {
        std::fprintf(stderr, "no window can be opened: %s\n", SDL_GetError());
        SDL_Quit();
        return kNoWindowExitCode;
    }
    SDL_StartTextInput();

    auto* session = new Session(command_line, routine);  // never deleted: see the top of the file
    session->frontend.dialog_event = dialog_event;
    std::thread([session] { run_routine(session->run, session->routine); }).detach();
    std::thread(watch_for_end, session).detach();
    platform::watch_end_signals(session->run, [session] { session->frontend.wake_routine(); });
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        session_of_display = session;
        platform::watch_x11_window(window, on_display_lost, on_window_lost);
    }

    WindowState state{window, screen};
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kFrameMilliseconds)) {
            handle(*session, state, event);
            while (SDL_PollEvent(&event)) handle(*session, state, event);
        }
        if (session->window_lost.load(std::memory_order_acquire)) state.closed = true;
        if (!state.closed) show_screen(session->run, state);
    }
}

}  // namespace duver
