// window_probe: looks at the windows of a running program from the Windows side, for the smoke
// test of the real window (tests/window_smoke.sh).
//
//   window_probe window TITLE WIDTH HEIGHT   a window TITLE whose client area is WIDTH x HEIGHT
//                                            and shows something besides black
//   window_probe dialog CAPTION              a message box CAPTION
//   window_probe gone TITLE                  no window TITLE any more
//
// Each waits up to kPatience for its condition; exit code 0 when met, 1 when not, 2 on misuse.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPatience = 20000;  // milliseconds
constexpr DWORD kLookEvery = 100;   // milliseconds
constexpr char kDialogClass[] = "#32770";

template <typename Condition>
bool wait_for(Condition condition) {
    for (DWORD waited = 0; waited <= kPatience; waited += kLookEvery) {
        if (condition()) return true;
        ::Sleep(kLookEvery);
    }
    return false;
}

// True when the client area holds at least one pixel that is not black.
bool shows_something(HWND window, int width, int height) {
    const HDC screen = ::GetDC(window);
    const HDC canvas = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(canvas, bitmap);
    ::BitBlt(canvas, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    bool found = false;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < width * height && !found; ++i) found = (pixels[i] & 0xFFFFFF) != 0;
    ::SelectObject(canvas, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(canvas);
    ::ReleaseDC(window, screen);
    return found;
}

int usage() {
    std::fprintf(stderr, "usage: window_probe window TITLE WIDTH HEIGHT | dialog CAPTION | gone TITLE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    const char* title = argv[2];
    if (what == "window" && argc == 5) {
        const int width = std::atoi(argv[3]);
        const int height = std::atoi(argv[4]);
        HWND window = nullptr;
        RECT client{};
        const bool met = wait_for([&] {
            window = ::FindWindowA(nullptr, title);
            if (window == nullptr || !::IsWindowVisible(window) || !::GetClientRect(window, &client)) return false;
            return client.right == width && client.bottom == height && shows_something(window, width, height);
        });
        if (!met)
            std::fprintf(stderr, "window_probe: no window \"%s\" of %dx%d showing text (found: %s, %ldx%ld)\n", title,
                         width, height, window ? "yes" : "no", client.right, client.bottom);
        return met ? 0 : 1;
    }
    if (what == "dialog" && argc == 3) {
        const bool met = wait_for([&] { return ::FindWindowA(kDialogClass, title) != nullptr; });
        if (!met) std::fprintf(stderr, "window_probe: no message box \"%s\"\n", title);
        return met ? 0 : 1;
    }
    if (what == "gone" && argc == 3) {
        const bool met = wait_for([&] { return ::FindWindowA(nullptr, title) == nullptr; });
        if (!met) std::fprintf(stderr, "window_probe: window \"%s\" still there\n", title);
        return met ? 0 : 1;
    }
    return usage();
}
