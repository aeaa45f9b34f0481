// The .frev music file: whole 25-byte frames, no header; the format lives only in the name.
#pragma once

#include <string>
#include <string_view>

namespace duver {

inline constexpr std::string_view kFrevMark = ".frev";  // every music file extension begins so

// ".frev" for the standard format 220, else ".frev_" and the format as two upper-case hex digits.
std::string frev_extension(int format);

// A dropped name is a music file when the first five characters of its extension are ".frev".
bool is_music_extension(std::string_view extension);

// The format a music file's extension carries: exactly ".frev" is 220, otherwise its last two
// characters read as hexadecimal from the left, as far as they are hex digits (0 when none).
int format_of_extension(std::string_view extension);

// The FrameCountSuffix: one blank and the count's digits.
std::string frame_count_suffix(float frame_count);

}  // namespace duver
