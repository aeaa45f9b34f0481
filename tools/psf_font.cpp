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

constexpr char32_t kQuestionMark = '?';

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool read_font_file(const std::string& name, std::vector<uint8_t>& bytes) {
    // A compressed font is unpacked by the system's gzip rather than by a library of our own.
    const bool compressed = ends_with(name, ".gz");
    FILE* in = compressed ? popen(("gzip -dc '" + name + "'").c_str(), "r") : std::fopen(name.c_str(), "rb");
    if (!in) return false;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const int status = compressed ? pclose(in) : std::fclose(in);
    return status == 0;
}

bool font_from_psf1(const std::vector<uint8_t>& bytes, ConsoleFont& font, std::string& error) {
    if (bytes.size() < kHeaderSize || bytes[0] != kMagic0 || bytes[1] != kMagic1) {
        error = "not a PSF1 console font";
        return false;
    }
    const uint8_t mode = bytes[2];
    if (bytes[3] != kGlyphHeight) {
        error = "glyphs are " + std::to_string(bytes[3]) + " rows high, not 16";
        return false;
    }
    if (!(mode & kModeHasTable)) {
        error = "the font has no Unicode table";
        return false;
    }
    const size_t glyph_count = (mode & kMode512) ? 512 : 256;
    const size_t table_start = kHeaderSize + glyph_count * kGlyphHeight;
    if (bytes.size() < table_start) {
        error = "the font is shorter than its glyphs";
        return false;
    }

    font.glyphs.assign(glyph_count, Glyph{});
    for (size_t glyph = 0; glyph < glyph_count; ++glyph)
        for (int row = 0; row < kGlyphHeight; ++row) font.glyphs[glyph][row] = bytes[kHeaderSize + glyph * kGlyphHeight + row];

    // Character -> glyph index; the first glyph that names a character keeps it.
    std::map<char32_t, uint16_t> glyph_of;
    size_t glyph = 0;
    bool in_sequences = false;
    for (size_t at = table_start; at + 1 < bytes.size() && glyph < glyph_count; at += 2) {
        const uint16_t entry = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (entry == kTableSeparator) {
            ++glyph;
            in_sequences = false;
        } else if (entry == kSequenceStart && (mode & kModeHasSequences)) {
            in_sequences = true;
        } else if (!in_sequences && !is_control_character(entry)) {
            glyph_of.emplace(entry, static_cast<uint16_t>(glyph));
        }
    }
    if (glyph_of.count(kQuestionMark) == 0) {
        error = "the font has no \"?\" to show the characters it lacks";
        return false;
    }
    font.characters.assign(glyph_of.begin(), glyph_of.end());
    return true;
}

std::string glyph_table_source(const ConsoleFont& font, const std::string& origin) {
    std::string out = "// Made by the build from " + origin + "; do not edit.\n";
    out += "#include \"common/platform/glyphs.hpp\"\n\n";
    out += "namespace duver::platform {\n\n";
    out += "const uint8_t kConsoleGlyphs[][kGlyphHeight] = {\n";
    char buffer[48];
    for (size_t g = 0; g < font.glyphs.size(); ++g) {
        out += "    {";
        for (int row = 0; row < kGlyphHeight; ++row) {
            std::snprintf(buffer, sizeof buffer, "0x%02X", font.glyphs[g][row]);
            out += buffer;
            if (row + 1 < kGlyphHeight) out += ",";
        }
        out += "},  // " + std::to_string(g) + "\n";
    }
    out += "};\n";
    out += "const size_t kConsoleGlyphCount = " + std::to_string(font.glyphs.size()) + ";\n\n";
    out += "const CharacterGlyph kConsoleCharacters[] = {\n";
    for (const auto& [character, glyph] : font.characters) {
        std::snprintf(buffer, sizeof buffer, "    {0x%04X, %u},\n", static_cast<unsigned>(character),
                      static_cast<unsigned>(glyph));
        out += buffer;
    }
    out += "};\n";
    out += "const size_t kConsoleCharacterCount = " + std::to_string(font.characters.size()) + ";\n\n";
    out += "}  // namespace duver::platform\n";
    return out;
}

}  // namespace duver::font
