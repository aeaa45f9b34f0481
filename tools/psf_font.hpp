// Reading a Linux console font (PSF version 1, 8 pixels wide, 16 high, 256 or 512 glyphs) into
// the glyphs of the window's text screen: every glyph of the font, and the characters it shows,
// found through the font's Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace duver::font {

inline constexpr int kGlyphHeight = 16;  // rows of one glyph, one byte per row, bit 7 leftmost

using Glyph = std::array<uint8_t, kGlyphHeight>;

struct ConsoleFont {
    std::vector<Glyph> glyphs;                              // in the font's own order
    std::vector<std::pair<char32_t, uint16_t>> characters;  // character and glyph index, sorted
};

// The bytes of a font file, gzip-compressed (a name ending in ".gz", as Debian ships its console
// fonts) or not. False when the file cannot be read whole.
bool read_font_file(const std::string& name, std::vector<uint8_t>& bytes);

// The font from the bytes of a PSF1 font with a Unicode table. Control characters (U+0000 to
// U+001F, U+007F to U+009F) are left out even where the font names a glyph for them, so that
// the screen shows them as "?", the character shown for every one the font lacks. Gives false
// with a reason in error when the bytes are no such font or it has no "?".
bool font_from_psf1(const std::vector<uint8_t>& bytes, ConsoleFont& font, std::string& error);

// The tables as C++ source defining the glyph tables of common/platform/glyphs.hpp.
std::string glyph_table_source(const ConsoleFont& font, const std::string& origin);

}  // namespace duver::font
