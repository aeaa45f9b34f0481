#pragma once

#include <string>
#include <string_view>

#include "common/run.hpp"

namespace duver {
// The routine of Kappmesser.
void kappmesser(Run& run);

// How many digits at the end of the stem are the old frame count: the trailing digit run when
// it reads as the frame count, else 0.
int find_frame_count_suffix(std::string_view stem, float frame_count);

// The stem of the saved file: the stem without its old count and the character in front of it,
// then " bearbeitet" and the new count.
std::string edited_stem(std::string_view stem, int suffix_digits, float frame_count);
}  // namespace duver
