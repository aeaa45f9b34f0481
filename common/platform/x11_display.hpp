// The loss of the X display under the SDL window. Xlib's own answer to a connection that breaks
// (the X server ends, the session's display goes away) is to end the process at once, which
// would leave an unfinished output under its finished name; the run ends instead like a closed
// window, with its files closed.
#pragma once

namespace duver::platform {

// Calls on_lost on the thread that met the broken connection, instead of ending the process.
// on_lost never returns: the run's end ends the process. Kept in its own file, so that Xlib's
// names stay out of the window's code.
void on_lost_display(void (*on_lost)());

}  // namespace duver::platform
