#include "common/platform/x11_display.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

namespace duver::platform {

namespace {

void (*lost_display_handler)() = nullptr;
pid_t handling_process = 0;  // the program's own process, which installed the handler

// A process forked from the program only to show a message box (SDL does so) has no run of its
// own: losing its display ends it at once, and its box counts as not answered.
constexpr int kBoxProcessExitCode = 1;

// Xlib ends the process when this returns, so the program's handler must not return.
int on_connection_broken(Display*) {
    if (::getpid() != handling_process) ::_exit(kBoxProcessExitCode);
    lost_display_handler();
    return 0;
}

}  // namespace

void on_lost_display(void (*on_lost)()) {
    lost_display_handler = on_lost;
    handling_process = ::getpid();
    // One handler for every connection of the process: the window's and the message box's.
    XSetIOErrorHandler(on_connection_broken);
}

}  // namespace duver::platform
