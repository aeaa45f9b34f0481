/*
 * Keeps a run's text screen as a grid of atomic cells with a cursor, and gives the printed forms
 * of numbers and the character-based text operations. print_items passes each item to print_item,
 * which applies the fitting and wrapping rules and calls end_line; end_line moves the cursor down,
 * or scrolls the print area when the cursor is on its bottom row. full_line marks a cursor parked
 * on the last column after a line was filled exactly, so the next item starts a new line without
 * leaving a blank one. number_text builds both its fixed and its exponent form from the seven
 * digits that seven_digits reads out of snprintf. end_of_run reuses the same cursor state to put
 * its prompt on the bottom row, then ends the run by throwing.
 */
#include "common/console.hpp"

#include <cmath>
#include <cstdio>

#include "common/files.hpp"
#include "common/platform/glyphs.hpp"
#include "common/utf8.hpp"

namespace duver {

namespace {

constexpr ScreenCharacter kBlank = ' ';
constexpr ScreenCharacter kNoGlyph = '?';  // shown for a character the window font lacks
constexpr char kBell = 7;
constexpr int kBellMilliseconds = 250;
constexpr int kEndPromptPollMilliseconds = 100;
constexpr std::string_view kEndPrompt = "Press any key to continue";
constexpr int kSignificantDigits = 7;

void set_cell(TextConsole& console, int row, int column, ScreenCharacter value) {
    // Rows and columns count from 1, so row r, column c is at index (r - 1) * kColumns + c - 1.
    console.cells[(row - 1) * kColumns + column - 1].store(value, std::memory_order_relaxed);
}

// Moves the rows of the print area up by one and blanks its last row.
void scroll_area(TextConsole& console) {
    // The top row is collected before it is overwritten, but only when a collector is set and the
    // area reaches down to kPrintAreaBottom.
    if (console.scrolled_out && console.area_bottom == kPrintAreaBottom)
        console.scrolled_out->push_back(console.row_text(console.area_top));
    for (int row = console.area_top; row < console.area_bottom; ++row)
        for (int column = 1; column <= kColumns; ++column)
            set_cell(console, row, column, console.cell(row + 1, column));
    for (int column = 1; column <= kColumns; ++column) set_cell(console, console.area_bottom, column, kBlank);
}

// A character as the screen holds it: itself where the window font has a glyph for it, else "?".
ScreenCharacter screen_character(char32_t code) {
    // A malformed byte is shown as the same "?" as a character the font lacks.
    return code != kMalformedByte && platform::glyph_of(code) != nullptr ? code : kNoGlyph;
}

void put_character(TextConsole& console, char32_t code) {
    const int row = console.cursor_row.load(std::memory_order_relaxed);
    const int column = console.cursor_column.load(std::memory_order_relaxed);
    set_cell(console, row, column, screen_character(code));
    // The column may end up one past kColumns; each caller checks for that and then ends the line
    // or parks the cursor.
    console.cursor_column.store(column + 1, std::memory_order_relaxed);
}

// Places one item by the printing rules: fitting, the full-line state, wrapping, line ends.
// Widths are counted in characters, one screen cell each.
void print_item(Run& run, std::string_view item) {
    TextConsole& console = run.console;
    if (item.empty()) return;
    const int column = console.cursor_column.load(std::memory_order_relaxed);
    // The fitting rule, with 80 columns: at column 75, an item of 8 characters would end at 75 + 8
    // - 1 = 82, so a new line starts first.
    if (column != 1 && !console.full_line && column + static_cast<int>(character_count(item)) - 1 > kColumns)
        end_line(run);
    // A line filled exactly by the previous print is ended before anything else is placed on it.
    if (console.full_line) end_line(run);
    for (size_t i = 0; i < item.size();) {
        const Utf8Character c = utf8_character_at(item, i);
        i += c.length;
        if (c.code == '\r' || c.code == '\n') {
            end_line(run);
            continue;
        }
        if (c.code == kBell) {
            hold(run, kBellMilliseconds);
            continue;
        }
        put_character(console, c.code);
        if (console.cursor_column.load(std::memory_order_relaxed) > kColumns) {
            // Wrapping happens only while characters remain. An item that ends exactly on the last
            // column parks the cursor there instead, so a following end_line gives one line end,
            // not a blank line.
            if (i < item.size()) {
                end_line(run);
            } else {
                console.cursor_column.store(kColumns, std::memory_order_relaxed);
                console.full_line = true;
            }
        }
    }
}

// The seven significant digits of a nonzero value and its decimal exponent.
struct Digits {
    bool negative;
    std::string digits;  // exactly seven
    int exponent;
};
Digits seven_digits(float real) {
    char buffer[32];
    // With precision 6 the text reads like "1.677722E+07": one digit, the point, six digits, then
    // the exponent.
    std::snprintf(buffer, sizeof buffer, "%.*E", kSignificantDigits - 1, static_cast<double>(real));
    std::string_view text = buffer;
    Digits result{false, {}, 0};
    if (text.front() == '-') {
        result.negative = true;
        text.remove_prefix(1);
    }
    // Index 1 holds the decimal point, so it is skipped.
    result.digits = std::string(1, text[0]) + std::string(text.substr(2, kSignificantDigits - 1));
    result.exponent = std::atoi(std::string(text.substr(text.find('E') + 1)).c_str());
    return result;
}

}  // namespace

TextConsole::TextConsole() {
    for (auto& cell : cells) cell.store(kBlank, std::memory_order_relaxed);
}

std::string TextConsole::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) text += utf8_of(cell(row, column));
    return text;
}

// A number item is its text followed by one blank.
PrintItem::PrintItem(float real) : text(number_text(real) + " ") {}
PrintItem::PrintItem(int32_t whole) : text(number_text(whole) + " ") {}

void end_line(Run& run) {
    TextConsole& console = run.console;
    console.full_line = false;
    console.cursor_column.store(1, std::memory_order_relaxed);
    const int row = console.cursor_row.load(std::memory_order_relaxed);
    // On the area's bottom row the rows scroll and the cursor stays on that row.
    if (row >= console.area_bottom)
        scroll_area(console);
    else
        console.cursor_row.store(row + 1, std::memory_order_relaxed);
}

void put_text(Run& run, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Utf8Character c = utf8_character_at(text, i);
        i += c.length;
        // Unlike print_item, there is no fitting rule here: the text wraps only just before a
        // character would go past the last column.
        if (run.console.cursor_column.load(std::memory_order_relaxed) > kColumns) end_line(run);
        put_character(run.console, c.code);
    }
    if (run.console.cursor_column.load(std::memory_order_relaxed) > kColumns) {
        run.console.cursor_column.store(kColumns, std::memory_order_relaxed);
        run.console.full_line = true;
    }
}

void print_items(Run& run, std::initializer_list<PrintItem> items, bool stay_on_line) {
    // Once the statement has failed, nothing is printed.
    if (run.failed()) return;
    for (const PrintItem& item : items) print_item(run, item.text);
    if (!stay_on_line) end_line(run);
}

std::string number_text(float real) {
    if (real == 0.0f) return " 0";
    const Digits d = seven_digits(real);
    const std::string sign = d.negative ? "-" : " ";
    int significant = kSignificantDigits;
    while (significant > 0 && d.digits[significant - 1] == '0') --significant;
    const int e = d.exponent;
    // For 16777216 the digits are "1677722" with e = 7, which gives " 1.677722E+07". For 0.5, e -
    // significant = -2, so the fixed form is used.
    if (e >= kSignificantDigits || e - significant < -8) {
        std::string text = sign + d.digits.substr(0, 1);
        if (significant > 1) text += "." + d.digits.substr(1, significant - 1);
        const int magnitude = std::abs(e);
        char exponent[16];
        // The exponent has at least two digits, and three once it reaches 100.
        std::snprintf(exponent, sizeof exponent, "E%c%0*d", e < 0 ? '-' : '+', magnitude >= 100 ? 3 : 2, magnitude);
        return text + exponent;
    }
    // Fixed form, built from the same seven digits; a lone "0" before the point is dropped.
    if (e >= 0) {
        std::string text = sign + d.digits.substr(0, e + 1);
        if (significant > e + 1) text += "." + d.digits.substr(e + 1, significant - e - 1);
        return text;
    }
    // For 0.5, with e = -1, this gives " ." followed by no zeros and then "5", which is " .5".
    return sign + "." + std::string(-e - 1, '0') + d.digits.substr(0, significant);
}

std::string number_text(int32_t whole) {
    const int64_t value = whole;
    // The value is widened to 64 bits first, so negating the lowest int32_t cannot overflow.
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

std::string hex_text(float real) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(round_even(real)));
    return buffer;
}

std::string right_aligned(float real, int width) {
    // For width 5 and 42, the last five characters of the blanks plus " 42" are "   42".
    return right_text(std::string(width, ' ') + number_text(real), width);
}

std::string with_leading_zeros(float real, int digits) {
    // For 7 with 3 digits, the NumberText of 1007 is " 1007", and its last three characters give
    // "007".
    return right_text(number_text(real + std::pow(10.0f, static_cast<float>(digits))), digits);
}

std::string poll_key(Run& run, KeyWait wait) {
    run.frontend.yield();
    // The frontend is asked for a key only when none is already queued.
    if (run.keys.empty()) run.frontend.key_wanted(run, wait);
    KeyPress key;
    if (!run.keys.pop(key)) return {};
    // A key with no character but a scan code comes back as two characters: a zero byte, then the
    // scan code.
    if (key.character != 0 || key.scan == 0) return std::string(1, static_cast<char>(key.character));
    return std::string{'\0', static_cast<char>(key.scan)};
}

void end_of_run(Run& run) {
    close_all_files(run);
    TextConsole& console = run.console;
    console.full_line = false;
    // The print area shrinks to the bottom row, so end_line scrolls that single row and blanks it
    // before the prompt is written.
    console.area_top = kRows;
    console.area_bottom = kRows;
    console.cursor_row.store(kRows, std::memory_order_relaxed);
    console.cursor_column.store(1, std::memory_order_relaxed);
    end_line(run);
    put_text(run, kEndPrompt);
    // Keys typed before the prompt appeared are discarded, so only a new key ends the run.
    while (!poll_key(run, KeyWait::Drain).empty()) {
    }
    for (;;) {
        run.frontend.sleep_ms(kEndPromptPollMilliseconds);
        // Between polls the loop sleeps 100 ms and calls stop_if_ending on each round.
        run.stop_if_ending();
        if (!poll_key(run, KeyWait::EndPrompt).empty()) break;
    }
    run.request_end();
    throw StopRun{};
}

void hold(Run& run, int milliseconds) { run.frontend.sleep_ms(milliseconds); }

std::string mid_text(std::string_view text, int position, int count) {
    if (position < 1) {
        // A position below 1 shortens the count by the characters before position 1: position -1
        // with count 4 becomes position 1 with count 2.
        count -= 1 - position;
        position = 1;
    }
    if (count < 1) return {};
    const size_t start = byte_offset_of_character(text, static_cast<size_t>(position - 1));
    const std::string_view rest = text.substr(start);
    return std::string(rest.substr(0, byte_offset_of_character(rest, static_cast<size_t>(count))));
}

std::string left_text(std::string_view text, int count) {
    if (count < 0) count = 0;
    return std::string(text.substr(0, byte_offset_of_character(text, static_cast<size_t>(count))));
}

std::string right_text(std::string_view text, int count) {
    if (count < 0) count = 0;
    const size_t length = character_count(text);
    // A count longer than the text gives the whole text.
    if (static_cast<size_t>(count) > length) count = static_cast<int>(length);
    return std::string(text.substr(byte_offset_of_character(text, length - static_cast<size_t>(count))));
}

int char_code(Run& run, std::string_view text) {
    if (run.failed()) return 0;
    if (text.empty()) {
        run.fail(kErrIllegalFunctionCall);
        return 0;
    }
    // Gives the first byte only, not the whole UTF-8 character.
    return static_cast<uint8_t>(text.front());
}

std::string char_of(Run& run, int code) {
    if (run.failed()) return {};
    if (code < 0 || code > 255) {
        run.fail(kErrIllegalFunctionCall);
        return {};
    }
    return std::string(1, static_cast<char>(code));
}

// std::nearbyint in the default rounding mode rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
int64_t round_even(float real) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(real))); }

int64_t remainder_of(float dividend, float divisor) {
    const int64_t d = round_even(divisor);
    if (d == 0) return 0;
    // The C++ % operator keeps the dividend's sign, so -7 and 2 give -1. A divisor that rounds to
    // 0 gives 0.
    return round_even(dividend) % d;
}

}  // namespace duver
