/*
 * Turns a music format number into a .frev extension and back, and writes frame counts as text;
 * frev_extension and format_of_extension use the same two-hex-digit tail after ".frev_".
 */
#include "common/music_file.hpp"

#include "common/console.hpp"
#include "common/image_layout.hpp"

namespace duver {

std::string frev_extension(int format) {
    if (format == kStandardFormat) return std::string(kFrevMark);
    // The leading "0" gives a one-digit hex text two digits, and only the last two characters are
    // kept.
    const std::string padded = "0" + hex_text(static_cast<float>(format));
    return std::string(kFrevMark) + "_" + padded.substr(padded.size() - 2);
}

bool is_music_extension(std::string_view extension) {
    return extension.substr(0, kFrevMark.size()) == kFrevMark;
}

namespace {
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

int format_of_extension(std::string_view extension) {
    if (extension == kFrevMark) return kStandardFormat;
    // An extension shorter than two characters is read whole.
    const std::string_view last_two = extension.substr(extension.size() < 2 ? 0 : extension.size() - 2);
    int value = 0;
    for (char c : last_two) {
        const int digit = hex_digit_value(c);
        // Reading stops at the first non-hex character, so a tail of "1G" gives 1 and "G1" gives
        // 0.
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

std::string frame_count_suffix(float frame_count) { return number_text(frame_count); }

}  // namespace duver
