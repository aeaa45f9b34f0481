// What the window tests ask of the X server, kept apart because Xlib's macros (KeyPress, None)
// clash with the runtime's and GoogleTest's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duver::test {

class X11Client {
public:
    explicit X11Client(const std::string& display_name);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;
    bool connected() const { return display_ != nullptr; }

    // A viewable top-level window with this title, or 0.
    unsigned long find_window(const std::string& title);
    bool size(unsigned long window, int& width, int& height);
    // Where the window's top left pixel lies on the screen.
    bool position(unsigned long window, int& left, int& top);
    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void close_window(unsigned long window);
    // What another program may do to the window: destroy it outright.
    void destroy_window(unsigned long window);
    // What xkill does: the X server closes the connection of the window's client.
    void kill_client(unsigned long window);
    // The window's pixels, row by row, each 0 for black; empty when it cannot be read.
    std::vector<uint32_t> pixels(unsigned long window, int width, int height);

private:
    void* display_ = nullptr;
};

}  // namespace duver::test
