// Reading a whole number typed by the user: one line edited in place, every key refused that
// would make the line anything but a valid entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run.hpp"

namespace duver {

inline constexpr size_t kNumberLineMax = 255;  // characters the typed line can hold

// What a typed line reads as: valid, and then its value.
struct NumberLine {
    bool valid = false;
    int32_t value = 0;
};

// The line validator. Valid are: the empty line and "-" alone (0); an optional "-" and decimal
// digits without a leading zero (0 itself apart) from -2147483648 to 2147483647; "&" alone, "&H"
// with up to 8 hexadecimal digits or "&O" with up to 11 octal digits (letters in either case),
// at most 4294967295 and taken as a signed 32-bit value; any of these after a double quote as the
// first character, up to an optional closing double quote that must end the line.
NumberLine read_number_line(std::string_view line);

// Prints "? " at the cursor, lets the user edit one line until Enter and gives its value; ends
// the line. The text cursor is shown only while the line is read. An end request ends the run at
// once while it waits. Does nothing and gives 0 while an error is pending.
int32_t ask_whole_number(Run& run);

}  // namespace duver
