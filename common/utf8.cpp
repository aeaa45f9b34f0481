/*
 * Decodes UTF-8 one character at a time and converts names between UTF-8 and UTF-16 without loss.
 * utf8_character_at is the only decoder: character_count and byte_offset_of_character step by the
 * lengths it returns, and utf16_of turns its malformed marker into U+FFFD. Surrogate code points
 * are refused neither when decoding nor when encoding, so an unpaired UTF-16 surrogate becomes
 * three bytes and converts back to the same unit.
 */
#include "common/utf8.hpp"

namespace duver {

namespace {

constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Character utf8_character_at(std::string_view text, size_t at) {
    // A malformed byte is given length 1, so callers step past exactly that byte and every bad
    // byte counts as one character.
    const Utf8Character malformed{kMalformedByte, 1};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    // The sequence length and the smallest code point it may carry (shorter forms are malformed).
    size_t length;
    char32_t code;
    char32_t smallest;
    // For example, lead 0xC3 gives length 2 and starting bits 3.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return malformed;
    }
    // A sequence cut off by the text's end is malformed. Since at is below the size, the
    // subtraction cannot wrap.
    if (text.size() - at < length) return malformed;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) return malformed;
        // For example, C3 A9 gives (3 << 6) | 0x29, which is 0xE9.
        code = (code << 6) | (byte & 0x3F);
    }
    // This catches overlong forms such as C0 80, which decodes to 0 and lies below 0x80. It also
    // catches leads F5 to F7, which pass the mask but produce values above 0x10FFFF.
    if (code < smallest || code > kLargestCodePoint) return malformed;
    return {code, length};
}

size_t character_count(std::string_view text) {
    size_t count = 0;
    // Each step advances at least one byte, so the loop ends.
    for (size_t at = 0; at < text.size(); at += utf8_character_at(text, at).length) ++count;
    return count;
}

size_t byte_offset_of_character(std::string_view text, size_t characters) {
    size_t at = 0;
    // Asking for more characters than the text holds stops at the text's length.
    for (; at < text.size() && characters > 0; --characters) at += utf8_character_at(text, at).length;
    return at;
}

std::string utf8_of(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        // For example, 0xE9 becomes C3 A9. No range check is made, so surrogates encode like any
        // other code point.
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

std::u16string utf16_of(std::string_view utf8) {
    std::u16string units;
    // No character needs more UTF-16 units than it has UTF-8 bytes: four bytes give two units.
    units.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const Utf8Character c = utf8_character_at(utf8, at);
        at += c.length;
        const char32_t code = c.code == kMalformedByte ? kReplacement : c.code;
        if (code < 0x10000) {
            units += static_cast<char16_t>(code);
        } else {
            // For example, 0x1F600 gives above 0xF600, a high unit 0xD83D (0xD800 + 0x3D) and a
            // low unit 0xDE00 (0xDC00 + 0x200).
            const char32_t above = code - 0x10000;
            units += static_cast<char16_t>(kFirstHighSurrogate + (above >> 10));
            units += static_cast<char16_t>(kFirstLowSurrogate + (above & 0x3FF));
        }
    }
    return units;
}

std::string utf8_of(std::u16string_view utf16) {
    std::string bytes;
    bytes.reserve(utf16.size());
    for (size_t at = 0; at < utf16.size(); ++at) {
        const char32_t unit = utf16[at];
        const bool high = unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
        // A high surrogate pairs only when a low one follows; otherwise each unit is written
        // alone.
        if (high && at + 1 < utf16.size() && utf16[at + 1] >= kFirstLowSurrogate && utf16[at + 1] <= kLastSurrogate) {
            const char32_t low = utf16[++at];
            // This reverses the split in utf16_of, so D83D DE00 gives back 0x1F600.
            bytes += utf8_of(0x10000 + ((unit - kFirstHighSurrogate) << 10) + (low - kFirstLowSurrogate));
        } else {
            bytes += utf8_of(unit);  // an unpaired surrogate keeps its own three bytes
        }
    }
    return bytes;
}

}  // namespace duver
