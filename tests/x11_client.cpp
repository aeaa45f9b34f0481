/*
 * Wraps one Xlib connection, held as an opaque pointer so the header needs no X11 includes, and
 * gives the window tests lookups and actions on windows: find a viewable top-level window by
 * title, read its size, screen position and pixels, and close, destroy or kill it. Each method
 * talks to the server through the display opened in the constructor and uses it without a null
 * check, so callers should test connected() first.
 */
#include "tests/x11_client.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace duver::test {

namespace {
Display* as_display(void* display) { return static_cast<Display*>(display); }
}  // namespace

X11Client::X11Client(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}

X11Client::~X11Client() {
    if (display_) XCloseDisplay(as_display(display_));
}

unsigned long X11Client::find_window(const std::string& title) {
    Display* display = as_display(display_);
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are searched; a failed query returns 0 with nothing to
    // free.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        // The title may be a Latin-1 or a UTF-8 property; an ASCII title reads the same in both.
        XTextProperty name{};
        XWindowAttributes attributes;
        if (XGetWMName(display, children[i], &name) && name.value) {
            // Exactly nitems bytes are copied, so the comparison does not rely on a terminating
            // zero.
            const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
            // A matching title on a window that is not viewable is skipped, and the search goes on
            // to later children.
            if (text == title && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name.value);
        }
    }
    if (children) XFree(children);
    return found;
}

bool X11Client::size(unsigned long window, int& width, int& height) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(as_display(display_), window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool X11Client::position(unsigned long window, int& left, int& top) {
    Display* display = as_display(display_);
    Window child;
    // Translating the window's own origin (0, 0) into root coordinates gives its top left on the
    // screen; the returned child is not used.
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
}

void X11Client::close_window(unsigned long window) {
    Display* display = as_display(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void X11Client::destroy_window(unsigned long window) {
    Display* display = as_display(display_);
    XDestroyWindow(display, window);
    // XSync waits until the server has handled the request, so the test sees its effect right
    // after the call.
    XSync(display, False);
}

void X11Client::kill_client(unsigned long window) {
    Display* display = as_display(display_);
    XKillClient(display, window);
    XSync(display, False);
}

std::vector<uint32_t> X11Client::pixels(unsigned long window, int width, int height) {
    XImage* image = XGetImage(as_display(display_), window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    // Row-major layout: pixel (x, y) lands at y * width + x, so with width 4, pixel (1, 2) is at
    // index 9.
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return out;
}

}  // namespace duver::test
