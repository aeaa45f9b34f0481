#include "common/platform/x11_display.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace duver::platform {

namespace {

void (*lost_display_handler)() = nullptr;
void (*lost_window_handler)() = nullptr;
int (*earlier_protocol_error_handler)(Display*, XErrorEvent*) = nullptr;  // kept by a box process
pid_t handling_process = 0;  // the program's own process, which installed the handlers

// A process forked from the program only to show a message box (SDL does so) has no run of its
// own: losing its display ends it at once, and its box counts as not answered.
constexpr int kBoxProcessExitCode = 1;

bool in_box_process() { return ::getpid() != handling_process; }

// Xlib ends the process when this returns, so the program's handler must not return.
int on_connection_broken(Display*) {
    if (in_box_process()) ::_exit(kBoxProcessExitCode);
    lost_display_handler();
    return 0;
}

// A request of the program failed: most likely its window is gone (destroyed by another
// program), and every later request for it fails too. The run ends like a closed window.
int on_protocol_error(Display* display, XErrorEvent* error) {
    if (in_box_process()) return earlier_protocol_error_handler ? earlier_protocol_error_handler(display, error) : 0;
    std::fprintf(stderr, "X error %d on request %d.%d for 0x%lx: the window is taken as closed\n",
                 error->error_code, error->request_code, error->minor_code, error->resourceid);
    lost_window_handler();
    return 0;
}

// The window's destruction is heard on a second connection, read by a thread of its own: the
// window's thread reads no events while the error box waits (it waits for the box's process),
// and a window destroyed by another program, or whose client was killed (xkill), must end the
// run then too. A DestroyNotify comes both when the window is destroyed and when the connection
// that made it is killed. The thread sleeps in the read until something happens to the window.
// The handlers above are the process's, so they answer for this connection too: a failed
// request (the window gone before it was watched) ends the run like the destruction, a lost
// display like the window's own connection.
void hear_window_destroyed(Display* display, Window window) {
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) break;
    }
    lost_window_handler();
}

void watch_from_second_connection(const char* display_name, Window window) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        std::fprintf(stderr, "no second X connection: a window destroyed by another program is seen only when "
                             "a request for it fails\n");
        return;
    }
    XSelectInput(display, window, StructureNotifyMask);
    XFlush(display);
    std::thread(hear_window_destroyed, display, window).detach();
}

}  // namespace

void watch_x11_window(SDL_Window* window, void (*on_display_lost)(), void (*on_window_lost)()) {
    lost_display_handler = on_display_lost;
    lost_window_handler = on_window_lost;
    handling_process = ::getpid();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool on_x11 = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
    // One pair of handlers for every connection of the process: the window's, the watching one
    // below and the message box's.
    XSetIOErrorHandler(on_connection_broken);
    earlier_protocol_error_handler = XSetErrorHandler(on_protocol_error);
    // Opened here rather than on its thread: the box's process is forked from this thread, and
    // no other thread is then inside Xlib's opening of a connection.
    if (on_x11) watch_from_second_connection(DisplayString(info.info.x11.display), info.info.x11.window);
}

}  // namespace duver::platform
