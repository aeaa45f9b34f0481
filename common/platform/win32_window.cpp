// A real run on Windows: the window on the main thread (a GDI window of 80 by 25 cells, 8 by 16
// pixels each), the routine on a second thread, the end watcher on a third. The window draws the
// TextConsole, turns key presses into KeyBuffer entries and requests (and wakes the routine when
// it waits a moment for a key), and shows the ErrorDialog.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "common/platform/glyphs.hpp"
#include "common/platform/window.hpp"

namespace duver {

namespace {

constexpr int kCellWidth = platform::kGlyphWidth;    // pixels per column
constexpr int kCellHeight = platform::kGlyphHeight;  // pixels per row
constexpr int kClientWidth = kColumns * kCellWidth;   // 640
constexpr int kClientHeight = kRows * kCellHeight;    // 400
constexpr char kTitle[] = "Untitled";
constexpr char kWindowClass[] = "DuverTextConsole";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

constexpr uint32_t kForeground = 0xAAAAAA;  // light grey, as 0x00RRGGBB
constexpr uint32_t kBackground = 0x000000;  // black

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMilliseconds = 30;  // the screen is compared and redrawn this often
constexpr int kBlinkTicks = 8;             // refreshes per half period of the cursor's blinking
constexpr int kCursorHeight = 2;           // the cursor is an underline of this many pixels

// The end watcher looks for an end request about every 16 ms.
constexpr DWORD kWatchFirstSleep = 15;
constexpr DWORD kWatchSecondSleep = 1;

// The routine looks for an end this often while the dialog waits.
constexpr DWORD kDialogPollMilliseconds = 10;

// Requests from the other threads to the window's thread.
constexpr UINT kAskMessage = WM_APP + 1;  // the routine waits for the ErrorDialog's answer
constexpr UINT kEndMessage = WM_APP + 2;  // the run has ended: close the window and leave the loop

// The ErrorDialog is shown by the window's thread, as a system-modal box over the window. The
// routine waits for the answer, or for an end request: an end of the session, or any other end,
// must not wait for a box that nobody answers.
class WindowFrontend : public Frontend {
public:
    HWND window = nullptr;  // set before the routine starts, never changed afterwards
    Run* run = nullptr;

    // PollKey found no key: waits a moment for one, or for a request, so that a program
    // polling in a loop of its own does not keep a core busy. Keys typed before the end prompt
    // are only dropped, without a wait. (The system's timer may stretch the moment to its tick.)
    // A slim lock and condition variable: their waits stay in the process, also under wine.
    void key_wanted(Run& waiting_run, KeyWait wait) override {
        if (wait == KeyWait::Drain) return;
        ::AcquireSRWLockExclusive(&key_lock);
        if (!key_wait_over(waiting_run)) ::SleepConditionVariableSRW(&key_signal, &key_lock, kKeyWaitMilliseconds, 0);
        ::ReleaseSRWLockExclusive(&key_lock);
    }

    // Window thread, after a key or a request has arrived: the routine need not wait for it.
    // Taking the lock orders the news before the routine's test of it, so no wake-up is lost.
    void wake_routine() {
        ::AcquireSRWLockExclusive(&key_lock);
        ::ReleaseSRWLockExclusive(&key_lock);
        ::WakeConditionVariable(&key_signal);
        ::AcquireSRWLockExclusive(&dialog_lock);
        ::ReleaseSRWLockExclusive(&dialog_lock);
        ::WakeConditionVariable(&answered_signal);
    }

    // Routine thread: asks the window to show the box and waits for the answer or an end.
    bool ask_continue(const std::string& dialog_caption, const std::string& dialog_text) override {
        ::AcquireSRWLockExclusive(&dialog_lock);
        caption = dialog_caption;
        text = dialog_text;
        waiting = true;
        answered = false;
        ::ReleaseSRWLockExclusive(&dialog_lock);
        // A window that is gone answers nothing, which is a No.
        if (!::PostMessageW(window, kAskMessage, 0, 0)) return false;

        ::AcquireSRWLockExclusive(&dialog_lock);
        while (!answered && !run->end_requested.load(std::memory_order_acquire))
            ::SleepConditionVariableSRW(&answered_signal, &dialog_lock, kDialogPollMilliseconds, 0);
        waiting = false;
        const bool yes = answered && answer;
        ::ReleaseSRWLockExclusive(&dialog_lock);
        return yes;
    }

    // Window thread: the texts of the box the routine waits for; false when none is wanted.
    bool take_request(std::string& box_caption, std::string& box_text) {
        ::AcquireSRWLockExclusive(&dialog_lock);
        const bool wanted = waiting && !answered;
        if (wanted) {
            box_caption = caption;
            box_text = text;
        }
        ::ReleaseSRWLockExclusive(&dialog_lock);
        return wanted;
    }

    // Window thread: hands the answer of the box back to the routine, if it still waits.
    void hand_answer(bool yes) {
        ::AcquireSRWLockExclusive(&dialog_lock);
        answer = yes;
        answered = true;
        ::ReleaseSRWLockExclusive(&dialog_lock);
        ::WakeConditionVariable(&answered_signal);
    }

private:
    SRWLOCK key_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE key_signal = CONDITION_VARIABLE_INIT;

    // The dialog request and its answer, handed between the routine and the window.
    SRWLOCK dialog_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE answered_signal = CONDITION_VARIABLE_INIT;
    std::string caption;
    std::string text;
    bool waiting = false;
    bool answered = false;
    bool answer = false;
};

// What the window's thread keeps between messages.
struct WindowState {
    Run* run = nullptr;
    std::array<ScreenCharacter, kRows * kColumns> shown{};  // the cells as last drawn
    int shown_row = 0, shown_column = 0;
    bool shown_cursor = false;
    int ticks = 0;
    bool blink_on = true;
    bool drop_next_character = false;  // the key that ended a pause brings no character
    WindowFrontend* frontend = nullptr;  // wakes the routine that waits a moment for a key
    HDC canvas = nullptr;         // the client area as drawn, blitted to the window on WM_PAINT
    HBITMAP canvas_bitmap = nullptr;
    uint32_t* pixels = nullptr;   // the canvas's pixels, row 0 at the top, 0x00RRGGBB
};

// Keys without a character, with the PC scan codes that the system passes in lParam.
bool is_scan_key(WPARAM key) {
    switch (key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return key >= VK_F1 && key <= VK_F12;
    }
}

bool is_modifier(WPARAM key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL;
}

uint8_t scan_code(LPARAM details) { return static_cast<uint8_t>((details >> 16) & 0xFF); }

bool control_held() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// A key press: the end and pause requests first, then the key itself for the KeyBuffer.
void key_down(WindowState& state, WPARAM key, LPARAM details) {
    Run& run = *state.run;
    if (key == VK_CANCEL || (key == VK_SCROLL && control_held())) {  // Ctrl+Break, Ctrl+Scroll Lock
        run.request_end();
        return;
    }
    if (is_modifier(key)) return;
    if (run.paused.load(std::memory_order_acquire)) {
        // The next key resumes the run and goes no further.
        run.paused.store(false, std::memory_order_release);
        state.drop_next_character = true;
        return;
    }
    if (key == VK_PAUSE || (key == VK_NUMLOCK && control_held())) {
        run.request_pause();
        return;
    }
    state.drop_next_character = false;
    if (is_scan_key(key)) run.keys.push({0, scan_code(details)});
}

void character(WindowState& state, WPARAM code) {
    if (state.drop_next_character) {
        state.drop_next_character = false;
        return;
    }
    if (code > 0xFF) return;
    state.run->keys.push({static_cast<uint8_t>(code), 0});
}

// The screen as the routine left it: redraw when cells, cursor or blinking changed.
void refresh(HWND window, WindowState& state) {
    const TextConsole& console = state.run->console;
    bool changed = false;
    for (size_t i = 0; i < state.shown.size(); ++i) {
        const ScreenCharacter cell = console.cells[i].load(std::memory_order_relaxed);
        if (cell != state.shown[i]) changed = true;
    }
    const bool cursor = console.cursor_visible.load(std::memory_order_relaxed);
    const int row = console.cursor_row.load(std::memory_order_relaxed);
    const int column = console.cursor_column.load(std::memory_order_relaxed);
    if (++state.ticks >= kBlinkTicks) {
        state.ticks = 0;
        state.blink_on = !state.blink_on;
        changed = changed || cursor;
    }
    changed = changed || cursor != state.shown_cursor || row != state.shown_row || column != state.shown_column;
    if (changed) ::InvalidateRect(window, nullptr, FALSE);
}

// A 32-bit top-down bitmap of width x height pixels, selected into a memory device context.
HBITMAP make_pixel_bitmap(HDC canvas, int width, int height, uint32_t*& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    if (bitmap != nullptr) ::SelectObject(canvas, bitmap);
    return bitmap;
}

// Draws one cell's glyph, from the console font that the build turned into a table, as on Linux.
void draw_cell(WindowState& state, int row, int column, ScreenCharacter character) {
    const uint8_t* glyph = platform::glyph_shown_for(character);
    for (int y = 0; y < kCellHeight; ++y) {
        uint32_t* line = state.pixels + ((row - 1) * kCellHeight + y) * kClientWidth + (column - 1) * kCellWidth;
        const uint8_t bits = glyph[y];
        for (int x = 0; x < kCellWidth; ++x) line[x] = (bits & (0x80 >> x)) != 0 ? kForeground : kBackground;
    }
}

// Draws every cell, and the cursor while a number is typed, then shows the canvas.
void paint(HWND window, WindowState& state) {
    const TextConsole& console = state.run->console;
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const size_t index = static_cast<size_t>((row - 1) * kColumns + column - 1);
            state.shown[index] = console.cells[index].load(std::memory_order_relaxed);
            draw_cell(state, row, column, state.shown[index]);
        }
    }
    state.shown_cursor = console.cursor_visible.load(std::memory_order_relaxed);
    state.shown_row = console.cursor_row.load(std::memory_order_relaxed);
    state.shown_column = console.cursor_column.load(std::memory_order_relaxed);
    if (state.shown_cursor && state.blink_on) {
        for (int y = kCellHeight - kCursorHeight; y < kCellHeight; ++y) {
            uint32_t* line = state.pixels + ((state.shown_row - 1) * kCellHeight + y) * kClientWidth +
                             (state.shown_column - 1) * kCellWidth;
            for (int x = 0; x < kCellWidth; ++x) line[x] = kForeground;
        }
    }
    ::GdiFlush();

    PAINTSTRUCT paint_info;
    const HDC screen = ::BeginPaint(window, &paint_info);
    ::BitBlt(screen, 0, 0, kClientWidth, kClientHeight, state.canvas, 0, 0, SRCCOPY);
    ::EndPaint(window, &paint_info);
}

// A key, an end or a pause request may have arrived for a routine that waits for a key.
void wake_routine(const WindowState& state) { state.frontend->wake_routine(); }

// The routine asks for the ErrorDialog. The box opens over a screen that shows everything the
// routine printed before it: the window is painted from the cells first, at once.
void ask_user(HWND window, WindowState& state) {
    std::string caption, text;
    if (!state.frontend->take_request(caption, text)) return;
    bool yes = false;
    if (!state.run->end_requested.load(std::memory_order_acquire)) {
        ::InvalidateRect(window, nullptr, FALSE);
        ::UpdateWindow(window);
        // Closing the box, or anything else, is a No.
        yes = ::MessageBoxA(window, text.c_str(), caption.c_str(), MB_YESNO | MB_SYSTEMMODAL) == IDYES;
    }
    state.frontend->hand_answer(yes);
}

// The user's session ends (logoff, shutdown): the run ends as for a closed window, and the
// system, which ends the process once this message is answered, waits until the files are
// closed and unfinished outputs removed. The routine leaves any wait for a key or for the
// dialog at once; a statement that is running is finished first.
void end_for_session(WindowState& state) {
    state.run->request_end();
    wake_routine(state);
    while (!state.run->routine_stopped.load(std::memory_order_acquire)) ::Sleep(kWatchSecondSleep);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* state = reinterpret_cast<WindowState*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (state == nullptr) return ::DefWindowProcA(window, message, w, l);
    switch (message) {
    case WM_KEYDOWN:
        key_down(*state, w, l);
        wake_routine(*state);
        return 0;
    case WM_SYSKEYDOWN:
        // F10 is a system key; with Alt held keys keep their usual meaning for the system.
        if (w == VK_F10) {
            key_down(*state, w, l);
            wake_routine(*state);
            return 0;
        }
        break;
    case WM_CHAR:
        character(*state, w);
        wake_routine(*state);
        return 0;
    case WM_TIMER:
        refresh(window, *state);
        return 0;
    case WM_PAINT:
        paint(window, *state);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the whole client area is painted
    case kAskMessage:
        ask_user(window, *state);
        return 0;
    case WM_ENDSESSION:
        if (w) end_for_session(*state);
        return 0;
    case WM_CLOSE:
        // The run ends after its current step; the end watcher then closes the window.
        state->run->request_end();
        wake_routine(*state);
        return 0;
    case kEndMessage:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::KillTimer(window, kRefreshTimer);
        state->run->request_end();
        wake_routine(*state);
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, w, l);
}

HWND open_window(WindowState& state) {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.lpszClassName = kWindowClass;
    if (!::RegisterClassA(&window_class)) return nullptr;

    RECT frame{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRect(&frame, kWindowStyle, FALSE);
    const HWND window = ::CreateWindowA(kWindowClass, kTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                        instance, nullptr);
    if (window == nullptr) return nullptr;
    state.canvas = ::CreateCompatibleDC(nullptr);
    state.canvas_bitmap = make_pixel_bitmap(state.canvas, kClientWidth, kClientHeight, state.pixels);
    if (state.canvas_bitmap == nullptr) {
        ::DestroyWindow(window);
        return nullptr;
    }
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    ::SetTimer(window, kRefreshTimer, kRefreshMilliseconds, nullptr);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::UpdateWindow(window);
    return window;
}

// The end watcher: once an end is requested (or the routine has left by itself), it waits for
// the routine to stop, which closes the files, and then has the window closed.
void watch_for_end(Run& run, HWND window) {
    for (;;) {
        ::Sleep(kWatchFirstSleep);
        ::Sleep(kWatchSecondSleep);
        if (run.end_requested.load(std::memory_order_acquire) || run.routine_stopped.load(std::memory_order_acquire))
            break;
    }
    while (!run.routine_stopped.load(std::memory_order_acquire)) ::Sleep(kWatchSecondSleep);
    ::PostMessageA(window, kEndMessage, 0, 0);
}

}  // namespace

int run_in_window(int argc, char** argv, Routine routine) {
    const std::string command_line = start_of_run(platform::program_arguments(argc, argv));
    WindowFrontend frontend;
    Run run(frontend, command_line);
    WindowState state;
    state.run = &run;
    state.frontend = &frontend;
    frontend.run = &run;
    for (size_t i = 0; i < state.shown.size(); ++i) state.shown[i] = run.console.cells[i].load();

    const HWND window = open_window(state);
    if (window == nullptr) return 1;
    frontend.window = window;

    std::thread routine_thread([&run, routine] { run_routine(run, routine); });
    std::thread end_watcher([&run, window] { watch_for_end(run, window); });

    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    // The window is gone: the routine has stopped, or stops at its next step.
    routine_thread.join();
    end_watcher.join();
    ::DeleteDC(state.canvas);
    ::DeleteObject(state.canvas_bitmap);
    return 0;
}

}  // namespace duver
