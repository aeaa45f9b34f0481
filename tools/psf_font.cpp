#include "tools/psf_font.hpp"

#include <cstdio>
#include <map>

namespace duver::font {

namespace {

// PSF1 layout: two magic bytes, the mode, the bytes per glyph; then the glyphs, then the table.
constexpr uint8_t kMagic0 = 0x36;
constexpr uint8_t kMagic1 = 0x04;
constexpr size_t kHeaderSize = 4;
constexpr uint8_t kMode512 = 0x01;       // 512 glyphs instead of 256
constexpr uint8_t kModeHasTable = 0x02;  // a Unicode table follows the glyphs
constexpr uint8_t kModeHasSequences = 0x04;
constexpr uint16_t kTableSeparator = 0xFFFF;  // ends the entries of one glyph
constexpr uint16_t kSequenceStart = 0xFFFE;   // the rest of a glyph's entries are sequences

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kQuestionMark = '?';

bool is_control_byte(int b) { return b < 0x20 || (b >= 0x7F && b < 0xA0); }

}  // namespace

bool glyphs_from_psf1(const std::vector<uint8_t>& font, GlyphTable& glyphs, std::string& error) {
    if (font.size() < kHeaderSize || font[0] != kMagic0 || font[1] != kMagic1) {
        error = "not a PSF1 console font";
        return false;
    }
    const uint8_t mode = font[2];
    if (font[3] != kGlyphHeight) {
        error = "glyphs are " + std::to_string(font[3]) + " rows high, not 16";
        return false;
    }
    if (!(mode & kModeHasTable)) {
        error = "the font has no Unicode table";
        return false;
    }
    const size_t glyph_count = (mode & kMode512) ? 512 : 256;
    const size_t table_start = kHeaderSize + glyph_count * kGlyphHeight;
    if (font.size() < table_start) {
        error = "the font is shorter than its glyphs";
        return false;
    }

    // Code point -> glyph index; the first glyph that names a code point keeps it.
    std::map<uint32_t, size_t> glyph_of;
    size_t glyph = 0;
    bool in_sequences = false;
    for (size_t at = table_start; at + 1 < font.size() && glyph < glyph_count; at += 2) {
        const uint16_t entry = static_cast<uint16_t>(font[at] | (font[at + 1] << 8));
        if (entry == kTableSeparator) {
            ++glyph;
            in_sequences = false;
        } else if (entry == kSequenceStart && (mode & kModeHasSequences)) {
            in_sequences = true;
        } else if (!in_sequences) {
            glyph_of.emplace(entry, glyph);
        }
    }

    auto glyph_at = [&](size_t index) {
        Glyph g{};
        for (int row = 0; row < kGlyphHeight; ++row) g[row] = font[kHeaderSize + index * kGlyphHeight + row];
        return g;
    };
    Glyph fallback{};
    if (auto it = glyph_of.find(kReplacementCharacter); it != glyph_of.end())
        fallback = glyph_at(it->second);
    else if (auto q = glyph_of.find(kQuestionMark); q != glyph_of.end())
        fallback = glyph_at(q->second);

    for (int b = 0; b < kGlyphCount; ++b) {
        if (is_control_byte(b)) {
            glyphs[b] = Glyph{};
            continue;
        }
        const auto it = glyph_of.find(static_cast<uint32_t>(b));  // ISO 8859-1 byte = code point
        glyphs[b] = it != glyph_of.end() ? glyph_at(it->second) : fallback;
    }
    return true;
}

std::string glyph_table_source(const GlyphTable& glyphs, const std::string& origin) {
    std::string out = "// Made by the build from " + origin + "; do not edit.\n";
    out += "#include \"common/platform/glyphs.hpp\"\n\n";
    out += "namespace duver::platform {\n\n";
    out += "const uint8_t kConsoleGlyphs[kGlyphCount][kGlyphHeight] = {\n";
    char buffer[8];
    for (int b = 0; b < kGlyphCount; ++b) {
        out += "    {";
        for (int row = 0; row < kGlyphHeight; ++row) {
            std::snprintf(buffer, sizeof buffer, "0x%02X", glyphs[b][row]);
            out += buffer;
            if (row + 1 < kGlyphHeight) out += ",";
        }
        std::snprintf(buffer, sizeof buffer, "%d", b);
        out += "},  // " + std::string(buffer) + "\n";
    }
    out += "};\n\n}  // namespace duver::platform\n";
    return out;
}

}  // namespace duver::font
