#include "common/platform/x11_display.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace duver::platform {

namespace {

void (*lost_display_handler)() = nullptr;
void (*lost_window_handler)() = nullptr;
int (*earlier_protocol_error_handler)(Display*, XErrorEvent*) = nullptr;  // kept by a box process
pid_t handling_process = 0;  // the program's own process, which installed the handlers
Window watched_window = 0;  // the program's window, whose destruction ends the run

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

}  // namespace

void watch_x11_window(SDL_Window* window, void (*on_display_lost)(), void (*on_window_lost)()) {
    lost_display_handler = on_display_lost;
    lost_window_handler = on_window_lost;
    handling_process = ::getpid();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) watched_window = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // One pair of handlers for every connection of the process: the window's and the message box's.
    XSetIOErrorHandler(on_connection_broken);
    earlier_protocol_error_handler = XSetErrorHandler(on_protocol_error);
}

bool window_destroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    return message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == DestroyNotify &&
           message.msg.x11.event.xdestroywindow.window == watched_window;
}

}  // namespace duver::platform
