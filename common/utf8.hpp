// Texts inside the programs are UTF-8, on every system. Names are kept byte for byte; these
// helpers only count and show them. A byte that begins no well-formed UTF-8 sequence (a name on
// Linux may hold any bytes) counts as one character of its own, which the screen shows as "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace duver {

// Stands for a byte that begins no well-formed sequence.
inline constexpr char32_t kMalformedByte = 0xFFFFFFFF;

struct Utf8Character {
    char32_t code;  // the code point, or kMalformedByte
    size_t length;  // its bytes in the text, at least 1
};
// The character that begins at byte `at` (below the text's length). Surrogate code points count
// as characters: the Windows edge carries an unpaired surrogate of a file name in that form.
Utf8Character utf8_character_at(std::string_view text, size_t at);

size_t character_count(std::string_view text);
// The byte offset where character number `characters` (0-based) begins, or the text's length.
size_t byte_offset_of_character(std::string_view text, size_t characters);

// The UTF-8 bytes of a code point (surrogates included, as above).
std::string utf8_of(char32_t code);

// Exact conversions for a system whose names are UTF-16: every UTF-16 text, an unpaired
// surrogate among it, comes back unchanged from its UTF-8 form. A malformed byte, which no name
// of that system can give, becomes U+FFFD.
std::u16string utf16_of(std::string_view utf8);
std::string utf8_of(std::u16string_view utf16);

}  // namespace duver
