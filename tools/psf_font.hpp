// Reading a Linux console font (PSF version 1, 8 pixels wide, 16 high) into the 256 glyphs of the
// window's text screen: byte b shows the font's glyph for the character b of ISO 8859-1, found
// through the font's Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace duver::font {

inline constexpr int kGlyphHeight = 16;  // rows of one glyph, one byte per row, bit 7 leftmost
inline constexpr int kGlyphCount = 256;  // one glyph per byte value of a screen cell

using Glyph = std::array<uint8_t, kGlyphHeight>;
using GlyphTable = std::array<Glyph, kGlyphCount>;

// The glyphs of the screen bytes from the bytes of a PSF1 font with a Unicode table. Control
// bytes (0 to 31, 127 to 159) are blank; a character the font lacks shows the font's
// replacement character (U+FFFD), or "?" when it has none. Gives false with a reason in error
// when the bytes are no such font.
bool glyphs_from_psf1(const std::vector<uint8_t>& font, GlyphTable& glyphs, std::string& error);

// The table as C++ source defining duver::platform::kConsoleGlyphs.
std::string glyph_table_source(const GlyphTable& glyphs, const std::string& origin);

}  // namespace duver::font
