// The window's key translation as a table: SDL key presses to KeyBuffer entries and run requests.
#include <gtest/gtest.h>

#include "common/platform/sdl_keys.hpp"

namespace duver::platform {
namespace {

using Kind = KeyAction::Kind;

struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t modifiers;
    KeyAction expected;
};

constexpr KeyAction text{Kind::Text, 0, 0};
constexpr KeyAction nothing{Kind::Nothing, 0, 0};
constexpr KeyAction end{Kind::End, 0, 0};
constexpr KeyAction pause{Kind::Pause, 0, 0};
constexpr KeyAction key(uint8_t character) { return {Kind::Key, character, 0}; }
constexpr KeyAction scan(uint8_t code) { return {Kind::Key, 0, code}; }

// Lock bits that may be set in any press.
constexpr uint16_t kLocks = KMOD_NUM | KMOD_CAPS | KMOD_SCROLL;

const KeyCase kCases[] = {
    // Characters typed in the user's layout arrive as text input.
    {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, text},
    {"shifted letter", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, text},
    {"digit", SDL_SCANCODE_7, SDLK_7, KMOD_NONE, text},
    {"blank", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, text},
    {"AltGr character", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_LCTRL, text},
    {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, text},
    // Keys with a character but without text input.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, key(13)},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, key(13)},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, key(8)},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, key(9)},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, key(27)},
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, key(1)},
    {"Ctrl+Z with locks", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | kLocks, key(26)},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, key(10)},
    {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, key(27)},
    {"Ctrl+digit", SDL_SCANCODE_5, SDLK_5, KMOD_LCTRL, nothing},
    // Keys without a character: zero and the PC scan code.
    {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, scan(72)},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kLocks, scan(80)},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, scan(75)},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, scan(77)},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, scan(71)},
    {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, scan(79)},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, scan(73)},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, scan(81)},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, scan(82)},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, scan(83)},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, scan(59)},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, scan(68)},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, scan(134)},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, scan(84)},
    {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL | KMOD_NUM, scan(94)},
    {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, scan(104)},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, scan(115)},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, scan(15)},
    // Alt combinations arrive without text input.
    {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, scan(45)},
    {"Alt+Q with Caps Lock", SDL_SCANCODE_Q, SDLK_q, KMOD_LALT | KMOD_CAPS, scan(16)},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, scan(120)},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, scan(129)},
    // The keypad depends on Num Lock (Shift turns it around).
    {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, text},
    {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, scan(72)},
    {"keypad 8 with Num Lock and Shift", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, scan(72)},
    {"keypad 7 without Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_CAPS, scan(71)},
    {"keypad 0 without Num Lock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, scan(82)},
    {"keypad point without Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, scan(83)},
    {"keypad point with Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, text},
    // The run's own keys: Ctrl+Pause arrives as Pause with Ctrl held.
    {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, pause},
    {"Pause with locks", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kLocks, pause},
    {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, end},
    {"Ctrl+Break with Num Lock", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL | KMOD_NUM, end},
    {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_LCTRL | KMOD_SCROLL, end},
    {"Ctrl+Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_LCTRL | KMOD_NUM, pause},
    // Keys alone that mean nothing.
    {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_SCROLL, nothing},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, nothing},
    {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, nothing},
    {"Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, nothing},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, nothing},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE, nothing},
};

TEST(SdlKeys, TranslatesEveryKeyOfTheTable) {
    for (const KeyCase& c : kCases) {
        const KeyAction got = translate_key(c.scancode, c.keycode, c.modifiers);
        EXPECT_EQ(got.kind, c.expected.kind) << c.what;
        EXPECT_EQ(got.character, c.expected.character) << c.what;
        EXPECT_EQ(got.scan, c.expected.scan) << c.what;
    }
}

TEST(SdlKeys, TextInputGivesPrintableAsciiAndLatin1Bytes) {
    EXPECT_EQ(text_bytes("a"), "a");
    EXPECT_EQ(text_bytes("A7 ~"), "A7 ~");
    EXPECT_EQ(text_bytes("\xC3\xA4"), "\xE4");      // a-umlaut, U+00E4
    EXPECT_EQ(text_bytes("\xC3\x9F"), "\xDF");      // sharp s, U+00DF
    EXPECT_EQ(text_bytes("\xE2\x82\xAC"), "");      // the euro sign has no screen byte
    EXPECT_EQ(text_bytes("\xF0\x9F\x98\x80x"), "x");  // nor has an emoji
    EXPECT_EQ(text_bytes("\x01\x7F"), "");          // control characters never come as text
    EXPECT_EQ(text_bytes("\xC3"), "");              // a sequence cut short
    EXPECT_EQ(text_bytes("\x80z"), "z");            // a stray continuation byte
}

}  // namespace
}  // namespace duver::platform
