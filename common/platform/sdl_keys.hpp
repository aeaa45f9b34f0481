// What a key press in the window means for the run: a key for the KeyBuffer (a character, or a
// zero character and the PC scan code), an end or pause request, a character that SDL delivers
// as text input, or nothing. Pure functions, so the whole keyboard is tested as a table.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string>

namespace duver::platform {

struct KeyAction {
    enum class Kind {
        Nothing,  // a modifier or lock key alone, or a combination without a meaning
        Text,     // the character arrives as text input right after this key press
        Key,      // goes into the KeyBuffer as character and scan
        End,      // Ctrl+Break, Ctrl+Scroll Lock: end the run without the prompt
        Pause,    // Pause, Ctrl+Num Lock: hold the run until the next key
    };
    Kind kind = Kind::Nothing;
    uint8_t character = 0;  // the character code; 0 for a key without one
    uint8_t scan = 0;       // the PC scan code of a key without a character
    bool operator==(const KeyAction&) const = default;
};

// A key press: SDL's physical key (scancode), the layout's key (keycode) and the modifier state,
// whose lock bits (Num, Caps, Scroll) may be set as well.
KeyAction translate_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

// The screen bytes of a text input (UTF-8): printable ASCII and the ISO 8859-1 letters; other
// characters are left out.
std::string text_bytes(const char* utf8);

}  // namespace duver::platform
