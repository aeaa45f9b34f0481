// The .frev music file: whole 25-byte frames, no header; the format lives only in the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace duver {

// The frame count is a single-precision real, which holds every whole number up to 2^24: the
// longest music the editor and the table printer take (and the editor's music grown by silence).
inline constexpr int64_t kMaxFrames = 16'777'216;
// What both say of a music file beyond that.
inline constexpr std::string_view kMusicTooLongLine = "Die frev-Datei ist zu lang (mehr als 16777216 Frames).";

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
