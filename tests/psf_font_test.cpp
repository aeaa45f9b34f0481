// Reading the console font: glyphs found through the font's Unicode table, not by position.
#include <gtest/gtest.h>

#include <ios>
#include <set>

#include "common/platform/glyphs.hpp"
#include "tools/psf_font.hpp"

namespace duver::font {
namespace {

constexpr uint8_t kModeHasTable = 0x02;
constexpr uint8_t kMode512 = 0x01;

// The rows of glyph i in a made font: every row its low byte, the last row its high byte, so
// that each of 512 glyphs differs from the others.
Glyph pattern(int glyph) {
    Glyph rows;
    rows.fill(static_cast<uint8_t>(glyph & 0xFF));
    rows[kGlyphHeight - 1] = static_cast<uint8_t>(glyph >> 8);
    return rows;
}

// A PSF1 font of 256 glyphs (512 when the mode says so) with the pattern rows, and a Unicode
// table that maps the given code points to glyph indices; every other glyph has no entry.
std::vector<uint8_t> make_font(const std::vector<std::pair<uint16_t, int>>& table, uint8_t mode = kModeHasTable) {
    const int glyph_count = (mode & kMode512) ? 512 : 256;
    std::vector<uint8_t> font = {0x36, 0x04, mode, 16};
    for (int glyph = 0; glyph < glyph_count; ++glyph) {
        const Glyph rows = pattern(glyph);
        font.insert(font.end(), rows.begin(), rows.end());
    }
    for (int glyph = 0; glyph < glyph_count; ++glyph) {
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

// The glyph index of a character, or -1 when the font has none.
int glyph_index(const ConsoleFont& font, char32_t character) {
    for (const auto& [c, glyph] : font.characters)
        if (c == character) return glyph;
    return -1;
}

TEST(PsfFont, MapsCharactersThroughTheUnicodeTable) {
    const std::vector<uint8_t> bytes =
        make_font({{'A', 200}, {'B', 7}, {0xE4, 100}, {0x0141, 101}, {0xFFFD, 9}, {'?', 10}, {0x07, 5}, {0x85, 6}});
    ConsoleFont font;
    std::string error;
    ASSERT_TRUE(font_from_psf1(bytes, font, error)) << error;
    ASSERT_EQ(font.glyphs.size(), 256u);
    EXPECT_EQ(font.glyphs[200], pattern(200));
    EXPECT_EQ(glyph_index(font, 'A'), 200);
    EXPECT_EQ(glyph_index(font, 'B'), 7);
    EXPECT_EQ(glyph_index(font, 0xE4), 100);    // a-umlaut
    EXPECT_EQ(glyph_index(font, 0x0141), 101);  // beyond ISO 8859-1: L with stroke
    EXPECT_EQ(glyph_index(font, 'C'), -1);      // missing: the screen shows "?" for it
    // Control characters are left out even where the font has a glyph for them.
    EXPECT_EQ(glyph_index(font, 0x07), -1);
    EXPECT_EQ(glyph_index(font, 0x85), -1);
    for (size_t i = 1; i < font.characters.size(); ++i)
        EXPECT_LT(font.characters[i - 1].first, font.characters[i].first);  // sorted for the lookup
}

// Uni2-VGA16 has 512 glyphs: the characters of the second half find their own glyphs.
TEST(PsfFont, ReadsTheSecondHalfOfA512GlyphFont) {
    const std::vector<uint8_t> bytes =
        make_font({{'A', 65}, {0x0141, 300}, {0x0416, 511}, {'?', 63}}, kModeHasTable | kMode512);
    ConsoleFont font;
    std::string error;
    ASSERT_TRUE(font_from_psf1(bytes, font, error)) << error;
    ASSERT_EQ(font.glyphs.size(), 512u);
    EXPECT_EQ(glyph_index(font, 'A'), 65);
    EXPECT_EQ(glyph_index(font, 0x0141), 300);  // L with stroke
    EXPECT_EQ(glyph_index(font, 0x0416), 511);  // Cyrillic Zhe, the last glyph
    EXPECT_EQ(font.glyphs[300], pattern(300));
    EXPECT_EQ(font.glyphs[511], pattern(511));
    EXPECT_EQ(font.glyphs[44], pattern(44));  // not mistaken for glyph 300 (= 256 + 44)
}

TEST(PsfFont, SkipsSequencesAndKeepsTheFirstGlyphOfACodePoint) {
    // Glyph 3: 'x', then the sequence start and U+0078 again as part of a sequence.
    std::vector<uint8_t> bytes = {0x36, 0x04, 0x06, 16};
    for (int glyph = 0; glyph < 256; ++glyph) bytes.insert(bytes.end(), 16, static_cast<uint8_t>(glyph));
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == 3) bytes.insert(bytes.end(), {'y', 0, 0xFE, 0xFF, 'x', 0, 0x01, 0x03});
        if (glyph == 4) bytes.insert(bytes.end(), {'x', 0});
        if (glyph == 5) bytes.insert(bytes.end(), {'y', 0});
        if (glyph == 6) bytes.insert(bytes.end(), {'?', 0});
        bytes.insert(bytes.end(), {0xFF, 0xFF});
    }
    ConsoleFont font;
    std::string error;
    ASSERT_TRUE(font_from_psf1(bytes, font, error)) << error;
    EXPECT_EQ(glyph_index(font, 'x'), 4);
    EXPECT_EQ(glyph_index(font, 'y'), 3);
}

TEST(PsfFont, RefusesWhatIsNoUsableFont) {
    ConsoleFont font;
    std::string error;
    EXPECT_FALSE(font_from_psf1({}, font, error));
    EXPECT_FALSE(font_from_psf1({0x72, 0xB5, 0x4A, 0x86}, font, error));  // version 2
    std::vector<uint8_t> short_font = make_font({{'A', 1}, {'?', 2}});
    short_font.resize(100);
    EXPECT_FALSE(font_from_psf1(short_font, font, error));
    EXPECT_FALSE(font_from_psf1(make_font({{'A', 1}, {'?', 2}}, 0x00), font, error));  // no table
    std::vector<uint8_t> eight_high = make_font({{'A', 1}, {'?', 2}});
    eight_high[3] = 8;
    EXPECT_FALSE(font_from_psf1(eight_high, font, error));
    EXPECT_FALSE(font_from_psf1(make_font({{'A', 1}}), font, error));  // nothing to show a missing character
    std::vector<uint8_t> half_of_512 = make_font({{'A', 1}, {'?', 2}});
    half_of_512[2] |= kMode512;  // says 512 glyphs, holds 256 and a table
    EXPECT_FALSE(font_from_psf1(half_of_512, font, error));
    EXPECT_TRUE(font_from_psf1(make_font({{'A', 1}, {'?', 2}}), font, error)) << error;
}

std::vector<uint8_t> glyph_rows(const uint8_t* glyph) {
    return glyph == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(glyph, glyph + kGlyphHeight);
}

// The table the build made from the system's font: a blank blank, and every printable ASCII
// character its own glyph.
TEST(ConsoleGlyphs, PrintableAsciiHasDistinctGlyphsAndTheBlankIsEmpty) {
    std::set<std::vector<uint8_t>> seen;
    for (char32_t c = 0x21; c < 0x7F; ++c) {
        const std::vector<uint8_t> glyph = glyph_rows(platform::glyph_of(c));
        ASSERT_EQ(glyph.size(), static_cast<size_t>(kGlyphHeight)) << static_cast<int>(c);
        EXPECT_NE(glyph, std::vector<uint8_t>(kGlyphHeight, 0)) << static_cast<int>(c);
        EXPECT_TRUE(seen.insert(glyph).second) << static_cast<int>(c);
    }
    EXPECT_EQ(glyph_rows(platform::glyph_of(' ')), std::vector<uint8_t>(kGlyphHeight, 0));
    // The underscore sits low in its cell: rows are top first.
    const uint8_t* underscore = platform::glyph_of('_');
    EXPECT_EQ(underscore[0], 0);
    EXPECT_NE(underscore[13] | underscore[14], 0);
}

// German letters have glyphs of their own, and so have the letters of Central Europe, Greek and
// Cyrillic; what the font lacks, and control characters, are shown as "?".
TEST(ConsoleGlyphs, EuropeanLettersHaveTheirGlyphsAndMissingCharactersShowAQuestionMark) {
    const std::vector<uint8_t> question_mark = glyph_rows(platform::glyph_of('?'));
    for (char32_t c : {U'\u00E4', U'\u00F6', U'\u00FC', U'\u00C4', U'\u00D6', U'\u00DC', U'\u00DF',  // German
                       U'\u0141', U'\u017A', U'\u0159', U'\u0161', U'\u0151',  // Polish, Czech, Hungarian
                       U'\u039C', U'\u03C3', U'\u03AE',                        // Greek
                       U'\u041C', U'\u044B'}) {                                 // Cyrillic
        const std::vector<uint8_t> glyph = glyph_rows(platform::glyph_of(c));
        EXPECT_FALSE(glyph.empty()) << static_cast<int>(c);
        EXPECT_NE(glyph, question_mark) << static_cast<int>(c);
        EXPECT_EQ(glyph_rows(platform::glyph_shown_for(c)), glyph);
    }
    EXPECT_NE(glyph_rows(platform::glyph_of(U'\u00E4')), glyph_rows(platform::glyph_of('a')));
    for (char32_t c : {U'\u3042', U'\u6D4B', U'\U0001F600', char32_t{0x07}, char32_t{0x85}}) {
        EXPECT_EQ(platform::glyph_of(c), nullptr) << static_cast<int>(c);
        EXPECT_EQ(glyph_rows(platform::glyph_shown_for(c)), question_mark) << static_cast<int>(c);
    }
}

// The font before Uni2-VGA16, read where Debian keeps it (package console-setup-linux).
constexpr const char* kLat15Font = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";
// Lat15-VGA16 names well over 500 characters: fewer means the file was not read as a font.
constexpr size_t kLat15CharactersAtLeast = 500;

// German text, and all else Lat15-VGA16 showed, looks exactly as it did with that font: each of
// its characters has the very same glyph rows in the table the build made.
TEST(ConsoleGlyphs, EveryCharacterOfLat15Vga16KeepsItsGlyph) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_font_file(kLat15Font, bytes)) << kLat15Font;
    ConsoleFont lat15;
    std::string error;
    ASSERT_TRUE(font_from_psf1(bytes, lat15, error)) << error;
    ASSERT_GE(lat15.characters.size(), kLat15CharactersAtLeast);
    for (const auto& [character, glyph] : lat15.characters) {
        const Glyph& rows = lat15.glyphs[glyph];
        EXPECT_EQ(glyph_rows(platform::glyph_of(character)), std::vector<uint8_t>(rows.begin(), rows.end()))
            << "U+" << std::hex << static_cast<unsigned>(character);
    }
}

}  // namespace
}  // namespace duver::font
