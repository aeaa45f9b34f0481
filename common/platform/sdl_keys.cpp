#include "common/platform/sdl_keys.hpp"

namespace duver::platform {

namespace {

using Kind = KeyAction::Kind;

KeyAction key(uint8_t character) { return {Kind::Key, character, 0}; }
KeyAction scan(uint8_t code) { return {Kind::Key, 0, code}; }
constexpr KeyAction kNothing{};
constexpr KeyAction kText{Kind::Text, 0, 0};

// The character codes of the keys that have one but deliver no text input.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kLineFeed = 10;  // Ctrl+Enter
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;   // Ctrl+Backspace
constexpr uint8_t kTab = 9;
constexpr uint8_t kEscape = 27;

// PC scan codes of keys with Alt, Shift or Ctrl held.
constexpr uint8_t kScanAltEscape = 1;
constexpr uint8_t kScanAltBackspace = 14;
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanAltEnter = 28;
constexpr uint8_t kScanAltOne = 120;  // Alt+1 to Alt+9, then Alt+0: 120 to 129
constexpr uint8_t kScanAltZero = 129;

// The PC scan codes of the letters A to Z (with Alt held they arrive as zero and this code).
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Function keys F1 to F12: alone, with Shift, with Ctrl, with Alt.
struct FunctionScan {
    uint8_t plain, shift, ctrl, alt;
};
constexpr FunctionScan kFunctionScan[12] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};

// The cursor block and the keypad without Num Lock: alone (also with Shift), with Ctrl, with Alt.
struct NavigationScan {
    uint8_t plain, ctrl, alt;
};
constexpr NavigationScan kHome{71, 119, 151}, kUp{72, 141, 152}, kPageUp{73, 132, 153},
    kLeft{75, 115, 155}, kCenter{76, 143, 0}, kRight{77, 116, 157}, kEnd{79, 117, 159},
    kDown{80, 145, 160}, kPageDown{81, 118, 161}, kInsert{82, 146, 162}, kDeleteKey{83, 147, 163};

bool held(uint16_t modifiers, uint16_t mask) { return (modifiers & mask) != 0; }

// AltGr (right Alt, or the layout's mode switch) types characters and is no Alt or Ctrl combination.
bool alt_gr(uint16_t m) { return held(m, KMOD_RALT) || held(m, KMOD_MODE); }
bool ctrl(uint16_t m) { return held(m, KMOD_CTRL) && !alt_gr(m); }
bool alt(uint16_t m) { return held(m, KMOD_LALT); }
bool shift(uint16_t m) { return held(m, KMOD_SHIFT); }

KeyAction navigation(const NavigationScan& codes, uint16_t m) {
    const uint8_t code = alt(m) ? codes.alt : ctrl(m) ? codes.ctrl : codes.plain;
    return code == 0 ? kNothing : scan(code);
}

// Keypad digits and the point: with Num Lock (and no Shift) characters, else cursor keys.
KeyAction keypad(const NavigationScan& codes, uint16_t m) {
    const bool digits = held(m, KMOD_NUM) != shift(m);
    if (digits) return (ctrl(m) || alt(m)) ? kNothing : kText;
    return navigation(codes, m);
}

const NavigationScan* navigation_key(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_HOME: return &kHome;
    case SDL_SCANCODE_UP: return &kUp;
    case SDL_SCANCODE_PAGEUP: return &kPageUp;
    case SDL_SCANCODE_LEFT: return &kLeft;
    case SDL_SCANCODE_RIGHT: return &kRight;
    case SDL_SCANCODE_END: return &kEnd;
    case SDL_SCANCODE_DOWN: return &kDown;
    case SDL_SCANCODE_PAGEDOWN: return &kPageDown;
    case SDL_SCANCODE_INSERT: return &kInsert;
    case SDL_SCANCODE_DELETE: return &kDeleteKey;
    default: return nullptr;
    }
}

const NavigationScan* keypad_key(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_KP_7: return &kHome;
    case SDL_SCANCODE_KP_8: return &kUp;
    case SDL_SCANCODE_KP_9: return &kPageUp;
    case SDL_SCANCODE_KP_4: return &kLeft;
    case SDL_SCANCODE_KP_5: return &kCenter;
    case SDL_SCANCODE_KP_6: return &kRight;
    case SDL_SCANCODE_KP_1: return &kEnd;
    case SDL_SCANCODE_KP_2: return &kDown;
    case SDL_SCANCODE_KP_3: return &kPageDown;
    case SDL_SCANCODE_KP_0: return &kInsert;
    case SDL_SCANCODE_KP_PERIOD: return &kDeleteKey;
    default: return nullptr;
    }
}

int function_key(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return s - SDL_SCANCODE_F1;
    return -1;
}

bool is_modifier_or_lock(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_MODE ||
           s == SDL_SCANCODE_CAPSLOCK || s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK;
}

}  // namespace

KeyAction translate_key(SDL_Scancode s, SDL_Keycode k, uint16_t m) {
    // The run's own keys first.
    if (s == SDL_SCANCODE_PAUSE) return {ctrl(m) ? Kind::End : Kind::Pause, 0, 0};
    if (s == SDL_SCANCODE_SCROLLLOCK && ctrl(m)) return {Kind::End, 0, 0};
    if (s == SDL_SCANCODE_NUMLOCKCLEAR && ctrl(m)) return {Kind::Pause, 0, 0};
    if (is_modifier_or_lock(s)) return kNothing;

    // Keys with a character but no text input.
    switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return alt(m) ? scan(kScanAltEnter) : ctrl(m) ? key(kLineFeed) : key(kEnter);
    case SDL_SCANCODE_BACKSPACE: return alt(m) ? scan(kScanAltBackspace) : ctrl(m) ? key(kDelete) : key(kBackspace);
    case SDL_SCANCODE_TAB:
        if (alt(m) || ctrl(m)) return kNothing;
        return shift(m) ? scan(kScanShiftTab) : key(kTab);
    case SDL_SCANCODE_ESCAPE: return alt(m) ? scan(kScanAltEscape) : key(kEscape);
    default: break;
    }

    // Keys without a character: zero and the scan code.
    if (const int f = function_key(s); f >= 0) {
        const FunctionScan& codes = kFunctionScan[f];
        return scan(alt(m) ? codes.alt : ctrl(m) ? codes.ctrl : shift(m) ? codes.shift : codes.plain);
    }
    if (const NavigationScan* codes = navigation_key(s)) return navigation(*codes, m);
    if (const NavigationScan* codes = keypad_key(s)) return keypad(*codes, m);

    // Alt and Ctrl combinations of the typing keys: text input does not carry them.
    if (alt(m)) {
        if (k >= SDLK_a && k <= SDLK_z) return scan(kLetterScan[k - SDLK_a]);
        if (k >= SDLK_1 && k <= SDLK_9) return scan(static_cast<uint8_t>(kScanAltOne + (k - SDLK_1)));
        if (k == SDLK_0) return scan(kScanAltZero);
        return kNothing;
    }
    if (ctrl(m)) {
        if (k >= SDLK_a && k <= SDLK_z) return key(static_cast<uint8_t>(k - SDLK_a + 1));  // Ctrl+A = 1
        if (k == SDLK_LEFTBRACKET) return key(27);
        if (k == SDLK_BACKSLASH) return key(28);
        if (k == SDLK_RIGHTBRACKET) return key(29);
        return kNothing;
    }
    // Keys that type a character (in the user's layout) deliver it as text input.
    if (k >= SDLK_SPACE && k < SDLK_DELETE) return kText;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_SLASH) return kText;
    if (s == SDL_SCANCODE_NONUSBACKSLASH || (s >= SDL_SCANCODE_KP_DIVIDE && s <= SDL_SCANCODE_KP_PLUS)) return kText;
    if (k >= 0xA0 && k <= 0xFF) return kText;
    return kNothing;
}

std::string text_bytes(const char* utf8) {
    std::string bytes;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t code;
        int length;
        if (*p < 0x80) {
            code = *p;
            length = 1;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            length = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            length = 3;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            length = 4;
        } else {
            ++p;  // a stray continuation byte
            continue;
        }
        int i = 1;
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3F);
        p += i;
        if (i < length) continue;  // cut short
        const bool printable = (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
        if (printable) bytes += static_cast<char>(code);
    }
    return bytes;
}

}  // namespace duver::platform
