// The glyphs of the window's text screen: 8 by 16 pixels per character, one byte per pixel row
// with bit 7 leftmost. The tables are made by the build from the system's console font: its
// glyphs in the font's own order, and the characters it has a glyph for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duver::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

extern const uint8_t kConsoleGlyphs[][kGlyphHeight];
extern const size_t kConsoleGlyphCount;

// One character of the font and the index of its glyph. Sorted by character; control
// characters are never among them.
struct CharacterGlyph {
    char32_t character;
    uint16_t glyph;
};
extern const CharacterGlyph kConsoleCharacters[];
extern const size_t kConsoleCharacterCount;

// The glyph rows of a character, or nullptr when the font has none for it.
const uint8_t* glyph_of(char32_t character);
// The glyph rows that show a character on the screen: its own glyph, or "?" when it has none.
const uint8_t* glyph_shown_for(char32_t character);

}  // namespace duver::platform
