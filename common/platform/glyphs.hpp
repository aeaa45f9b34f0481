// The glyphs of the window's text screen: 8 by 16 pixels per screen byte, one byte per pixel
// row with bit 7 leftmost. The table is made by the build from the system's console font.
#pragma once

#include <cstdint>

namespace duver::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kGlyphCount = 256;

extern const uint8_t kConsoleGlyphs[kGlyphCount][kGlyphHeight];

}  // namespace duver::platform
