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
// is being typed: SIGINT, SIGTERM and SIGHUP (Ctrl+C in the starting terminal, kill, a shutdown,
// the terminal closed) are taken by a thread of their own, and the loss of the X display by
// Xlib's handler; both request the end, so that the files are closed and unfinished outputs
// removed before the process ends. After a signal the process then ends as the signal would
// have ended it. A signal the program was started to ignore (nohup, a script's background job)
// stays ignored. A signal that comes when an end was requested already ends the process at
// once: the first request waits for the running statement, and a write that never returns
// must not hold the process for ever.
//
// Everything the threads share lives in one object that is never destroyed: the process ends
// with _Exit, and a thread that waits on something never finds it torn down by exit handlers.
#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/files.hpp"
#include "common/platform/glyphs.hpp"
#include "common/platform/sdl_keys.hpp"
#include "common/platform/window.hpp"
#include "common/platform/x11_display.hpp"

namespace duver {

namespace {

using platform::KeyAction;
using Clock = std::chrono::steady_clock;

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
constexpr int kBoxProcessOrphanedExitCode = 1;  // a box process whose program ended as it started
constexpr int kOutsideEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A signal repeated within this time after the first is the system's repeat, not a second request.
constexpr auto kSameRequest = std::chrono::milliseconds(250);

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
    std::atomic<int> ending_signal{0};  // the signal that ended the run; 0 for any other end
    explicit Session(std::string command_line, Routine routine)
        : run(frontend, std::move(command_line)), routine(routine) {
        frontend.run = &run;
    }
};

// The program's process and the signal mask it was started with, noted before the end signals
// are blocked: what a process forked from it starts from.
pid_t program_process = 0;
sigset_t startup_signal_mask;

// SDL shows the Yes/No box in a process of its own, forked from the window's thread (the main
// thread, which lives as long as the process). That process is an ordinary one: it answers
// SIGINT, SIGTERM and SIGHUP as any process does, not with the program's blocked set, and the
// system ends it when its program ends, however that happens (also by SIGKILL), so that no box
// stays on the screen without its program. Runs in the child right after the fork: only calls
// that are safe there.
void on_child_process_start() {
    pthread_sigmask(SIG_SETMASK, &startup_signal_mask, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the request above: then nobody waits for this box.
    if (::getppid() != program_process) ::_exit(kBoxProcessOrphanedExitCode);
}

// Ends the process as the signal would have ended it: its own action again, and let through.
void end_as_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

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
    if (const int signal_number = session->ending_signal.load(std::memory_order_acquire); signal_number != 0)
        end_as_signal(signal_number);
    std::_Exit(kEndExitCode);
}

// The signals that end a run from outside. They are blocked in every thread from the start, so
// that none of them ends the process before the files are closed; one thread waits for them.
// A signal whose action is "ignore" when the program starts is left as it is: the system still
// queues a blocked signal that is ignored, and the waiting thread would take it as an end.
sigset_t outside_end_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : kOutsideEndSignals) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, signal_number);
    }
    return signals;
}

// The first signal requests the end like a closed window. One that comes when an end was
// requested already (a second signal, or one after a closed window) ends the process at once,
// whatever the routine is doing: an output being written then stays as far as it was written.
// The first signal once more right after it is the same request: a closed terminal sends SIGHUP
// twice within a moment (the shell passes its own on, and the system sends one when the shell
// ends), and that must not cut the end of the run short.
void watch_for_signals(Session* session, sigset_t signals) {
    Clock::time_point first_time;  // when the signal of ending_signal came
    for (;;) {
        int signal_number = 0;
        if (sigwait(&signals, &signal_number) != 0) continue;
        const Clock::time_point now = Clock::now();
        if (session->run.end_requested.load(std::memory_order_acquire)) {
            const int first_signal = session->ending_signal.load(std::memory_order_acquire);
            if (signal_number == first_signal && now - first_time < kSameRequest) continue;
            end_as_signal(signal_number);
        }
        first_time = now;
        session->ending_signal.store(signal_number, std::memory_order_release);
        session->run.request_end();
        session->frontend.wake_routine();
    }
}

// The run whose window Xlib's handler answers for; set once before the handler is installed.
Session* session_of_display = nullptr;

// The X display is gone: the run ends like a closed window. Xlib would end the process as soon
// as this returns, so the window's thread waits here until the end watcher ends it.
void on_display_lost() {
    session_of_display->run.request_end();
    session_of_display->frontend.wake_routine();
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
    const sigset_t signals = outside_end_signals();
    program_process = ::getpid();
    pthread_sigmask(SIG_BLOCK, &signals, &startup_signal_mask);
    pthread_atfork(nullptr, nullptr, on_child_process_start);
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
    if (!sigisemptyset(&signals)) std::thread(watch_for_signals, session, signals).detach();
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        session_of_display = session;
        platform::on_lost_display(on_display_lost);
    }

    WindowState state{window, screen};
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kFrameMilliseconds)) {
            handle(*session, state, event);
            while (SDL_PollEvent(&event)) handle(*session, state, event);
        }
        if (!state.closed) show_screen(session->run, state);
    }
}

}  // namespace duver
