// The X display and the window under the SDL window. Xlib's own answer to a connection that
// breaks (the X server ends, the session's display goes away) and to a protocol error (the
// window destroyed by another program) is to end the process at once, which would leave an
// unfinished output under its finished name; the run ends instead like a closed window, with its
// files closed. Kept in its own file, so that Xlib's names stay out of the window's code.
#pragma once

#include <SDL2/SDL.h>

namespace duver::platform {

// Takes over Xlib's handlers for the program's process; a process forked from it to show a
// message box keeps Xlib's own behaviour. Called on the window's thread, once the window is open.
// - on_display_lost is called on the thread that met the broken connection, instead of ending
//   the process; it never returns: the run's end ends the process.
// - on_window_lost is called when the window is destroyed by another program or its client is
//   killed, and for a protocol error, which is said on stderr; the program goes on. It comes from
//   within Xlib, and on a thread that watches the window from a connection of its own, so it
//   must not call Xlib.
void watch_x11_window(SDL_Window* window, void (*on_display_lost)(), void (*on_window_lost)());

}  // namespace duver::platform
