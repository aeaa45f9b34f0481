/*
 * Finds a character's glyph rows by binary search over the font's sorted character table, and
 * falls back to the glyph of "?" when the font has none.
 */
#include "common/platform/glyphs.hpp"

#include <algorithm>

namespace duver::platform {

const uint8_t* glyph_of(char32_t character) {
    const CharacterGlyph* end = kConsoleCharacters + kConsoleCharacterCount;
    const CharacterGlyph* found = std::lower_bound(
        kConsoleCharacters, end, character, [](const CharacterGlyph& entry, char32_t c) { return entry.character < c; });
    // lower_bound gives the first entry not below the character, so a missing character lands on a
    // larger one or on end.
    if (found == end || found->character != character) return nullptr;
    return kConsoleGlyphs[found->glyph];
}

const uint8_t* glyph_shown_for(char32_t character) {
    const uint8_t* glyph = glyph_of(character);
    return glyph != nullptr ? glyph : glyph_of(U'?');
}

}  // namespace duver::platform
