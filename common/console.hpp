// The text screen of a run: printing, the text forms of numbers, key polling and the end of a
// run, plus the few text operations whose edge behaviour the programs' steps rely on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/error_numbers.hpp"
#include "common/run.hpp"

namespace duver {


// One item of a printed line: a text, or a number printed as its NumberText and one blank.
struct PrintItem {
    PrintItem(const char* text) : text(text) {}
    PrintItem(std::string_view text) : text(text) {}
    PrintItem(const std::string& text) : text(text) {}
    PrintItem(float real);
    PrintItem(int32_t whole);
    std::string text;
};

// Prints the items at the cursor: an item that does not fit the rest of the line starts a new
// line first (unless the cursor is in column 1), text wraps at column 80, and the line is ended
// after the last item unless stay_on_line is set. An empty list prints a blank line.
void print_items(Run& run, std::initializer_list<PrintItem> items, bool stay_on_line = false);
inline void print_line(Run& run) { print_items(run, {}); }

// Console primitives for number entry: a character at the cursor without the fitting rule, and
// the ending of a line.
void put_text(Run& run, std::string_view text);
void end_line(Run& run);

// " 1234", "-1", " .5", " 1.677722E+07": sign place, then up to seven significant digits.
std::string number_text(float real);
std::string number_text(int32_t whole);
// Upper-case hexadecimal of the rounded value, without leading zeros.
std::string hex_text(float real);
// The last `width` characters of blanks followed by the NumberText: a right-aligned number.
std::string right_aligned(float real, int width);
// The last `digits` characters of the NumberText of real + 10^digits: leading zeros.
std::string with_leading_zeros(float real, int digits);

// The oldest waiting key: "" when none, one character, or a zero byte and the scan code.
std::string poll_key(Run& run, KeyWait wait = KeyWait::Poll);

// Closes every file, shows "Press any key to continue" on row 25, drops the keys typed before,
// waits for a new key and ends the run. Never returns.
[[noreturn]] void end_of_run(Run& run);

// Holds the routine; character 7 in a print holds it 250 ms.
void hold(Run& run, int milliseconds);

// Text operations (positions and counts in characters of the UTF-8 text, from 1).
std::string mid_text(std::string_view text, int position, int count);
std::string left_text(std::string_view text, int count);
std::string right_text(std::string_view text, int count);
int char_code(Run& run, std::string_view text);   // 5 for the empty text
std::string char_of(Run& run, int code);          // 5 outside 0 to 255
// Rounding as the programs do it: to the nearest whole number, ties to the even one.
int64_t round_even(float real);
// The remainder with the sign of the dividend, both rounded first.
int64_t remainder_of(float dividend, float divisor);

}  // namespace duver

namespace duver {
// The credit text of every banner: 22 characters.
inline constexpr std::string_view kCreditText = "Duver-Werkzeuge (2026)";
static_assert(kCreditText.size() == 22);

// The banner's credit line: "-+", dashes, the credit text between two blanks, dashes, "+-".
inline std::string credit_line(int dashes_before, int dashes_after) {
    return "-+" + std::string(static_cast<size_t>(dashes_before), '-') + " " + std::string(kCreditText) + " " +
           std::string(static_cast<size_t>(dashes_after), '-') + "+-";
}
}  // namespace duver
