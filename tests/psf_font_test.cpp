// Reading the console font: glyphs found through the font's Unicode table, not by position.
#include <gtest/gtest.h>

#include <set>

#include "common/platform/glyphs.hpp"
#include "tools/psf_font.hpp"

namespace duver::font {
namespace {

// A PSF1 font of 256 glyphs whose glyph i has every row set to i, and a Unicode table that
// maps the given code points to glyph indices; every other glyph has no entry.
std::vector<uint8_t> make_font(const std::vector<std::pair<uint16_t, int>>& table, uint8_t mode = 0x02) {
    std::vector<uint8_t> font = {0x36, 0x04, mode, 16};
    for (int glyph = 0; glyph < 256; ++glyph) font.insert(font.end(), 16, static_cast<uint8_t>(glyph));
    for (int glyph = 0; glyph < 256; ++glyph) {
        for (const auto& [code, index] : table) {
            if (index != glyph) continue;
            font.push_back(static_cast<uint8_t>(code & 0xFF));
            font.push_back(static_cast<uint8_t>(code >> 8));
        }
        font.push_back(0xFF);
        font.push_back(0xFF);
    }
    return font;
}

uint8_t glyph_mark(const GlyphTable& glyphs, int byte) { return glyphs[byte][0]; }

TEST(PsfFont, MapsBytesThroughTheUnicodeTable) {
    const std::vector<uint8_t> font = make_font({{'A', 200}, {'B', 7}, {0xE4, 100}, {0xFFFD, 9}, {'?', 10}});
    GlyphTable glyphs{};
    std::string error;
    ASSERT_TRUE(glyphs_from_psf1(font, glyphs, error)) << error;
    EXPECT_EQ(glyph_mark(glyphs, 'A'), 200);
    EXPECT_EQ(glyph_mark(glyphs, 'B'), 7);
    EXPECT_EQ(glyph_mark(glyphs, 0xE4), 100);  // ISO 8859-1 a-umlaut
    EXPECT_EQ(glyph_mark(glyphs, 'C'), 9);     // missing: the replacement character
    for (int row = 0; row < kGlyphHeight; ++row) EXPECT_EQ(glyphs['A'][row], 200);
    // Control bytes are blank even where the font has a glyph for them.
    const std::vector<uint8_t> with_controls = make_font({{0x07, 5}, {0x85, 6}, {'?', 10}});
    ASSERT_TRUE(glyphs_from_psf1(with_controls, glyphs, error));
    EXPECT_EQ(glyphs[0x07], Glyph{});
    EXPECT_EQ(glyphs[0x85], Glyph{});
    EXPECT_EQ(glyph_mark(glyphs, 'Z'), 10);  // no replacement character: "?"
}

TEST(PsfFont, SkipsSequencesAndKeepsTheFirstGlyphOfACodePoint) {
    // Glyph 3: 'x', then the sequence start and U+0078 again as part of a sequence.
    std::vector<uint8_t> font = {0x36, 0x04, 0x06, 16};
    for (int glyph = 0; glyph < 256; ++glyph) font.insert(font.end(), 16, static_cast<uint8_t>(glyph));
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == 3) font.insert(font.end(), {'y', 0, 0xFE, 0xFF, 'x', 0, 0x01, 0x03});
        if (glyph == 4) font.insert(font.end(), {'x', 0});
        if (glyph == 5) font.insert(font.end(), {'y', 0});
        font.insert(font.end(), {0xFF, 0xFF});
    }
    GlyphTable glyphs{};
    std::string error;
    ASSERT_TRUE(glyphs_from_psf1(font, glyphs, error)) << error;
    EXPECT_EQ(glyph_mark(glyphs, 'x'), 4);
    EXPECT_EQ(glyph_mark(glyphs, 'y'), 3);
}

TEST(PsfFont, RefusesWhatIsNoUsableFont) {
    GlyphTable glyphs{};
    std::string error;
    EXPECT_FALSE(glyphs_from_psf1({}, glyphs, error));
    EXPECT_FALSE(glyphs_from_psf1({0x72, 0xB5, 0x4A, 0x86}, glyphs, error));  // version 2
    std::vector<uint8_t> short_font = make_font({{'A', 1}});
    short_font.resize(100);
    EXPECT_FALSE(glyphs_from_psf1(short_font, glyphs, error));
    std::vector<uint8_t> no_table = make_font({{'A', 1}}, 0x00);
    EXPECT_FALSE(glyphs_from_psf1(no_table, glyphs, error));
    std::vector<uint8_t> eight_high = make_font({{'A', 1}});
    eight_high[3] = 8;
    EXPECT_FALSE(glyphs_from_psf1(eight_high, glyphs, error));
}

// The table the build made from the system's font: a blank blank, and every printable ASCII
// character its own glyph.
TEST(ConsoleGlyphs, PrintableAsciiHasDistinctGlyphsAndTheBlankIsEmpty) {
    std::set<Glyph> seen;
    for (int c = 0x21; c < 0x7F; ++c) {
        Glyph glyph;
        for (int row = 0; row < kGlyphHeight; ++row) glyph[row] = platform::kConsoleGlyphs[c][row];
        EXPECT_NE(glyph, Glyph{}) << c;
        EXPECT_TRUE(seen.insert(glyph).second) << c;
    }
    for (int row = 0; row < kGlyphHeight; ++row) EXPECT_EQ(platform::kConsoleGlyphs[' '][row], 0) << row;
    // The underscore sits low in its cell, the overline character high: rows are top first.
    EXPECT_EQ(platform::kConsoleGlyphs['_'][0], 0);
    EXPECT_NE(platform::kConsoleGlyphs['_'][13] | platform::kConsoleGlyphs['_'][14], 0);
}

}  // namespace
}  // namespace duver::font
