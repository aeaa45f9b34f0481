#include "common/number_entry.hpp"

#include <string>
#include <vector>

#include "common/console.hpp"

namespace duver {

namespace {

constexpr int kKeyPollMilliseconds = 10;  // one key every 10 ms while a number is typed
constexpr int kBellMilliseconds = 250;
constexpr int kTabWidth = 8;
constexpr size_t kMaxHexDigits = 8;
constexpr size_t kMaxOctalDigits = 11;
constexpr int64_t kMaxUnsigned32 = 4294967295;
constexpr int64_t kMinWhole = -2147483648LL;
constexpr int64_t kMaxWhole = 2147483647LL;

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kBell = 7;
constexpr char kTab = 9;
constexpr char kQuote = '"';

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_decimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int digit_value(char c) {
    if (is_decimal(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// "&", "&H..." or "&O..." (the "&" already taken off).
NumberLine read_radix_form(std::string_view rest) {
    if (rest.empty()) return {true, 0};
    const char letter = static_cast<char>(rest.front() | 0x20);
    const std::string_view digits = rest.substr(1);
    int base = 0;
    if (letter == 'h' && digits.size() <= kMaxHexDigits) base = 16;
    if (letter == 'o' && digits.size() <= kMaxOctalDigits) base = 8;
    if (base == 0) return {};
    int64_t value = 0;
    for (char c : digits) {
        if (base == 16 ? !is_hex(c) : !is_octal(c)) return {};
        value = value * base + digit_value(c);
    }
    if (value > kMaxUnsigned32) return {};
    // The 32 bits are the value's: &HFFFFFFFF is -1.
    return {true, static_cast<int32_t>(static_cast<uint32_t>(value))};
}

// An optional "-" and decimal digits; a first digit 0 must stand alone.
NumberLine read_decimal_form(std::string_view body) {
    const bool negative = !body.empty() && body.front() == '-';
    const std::string_view digits = negative ? body.substr(1) : body;
    if (digits.size() > 1 && digits.front() == '0') return {};
    int64_t value = 0;
    for (char c : digits) {
        if (!is_decimal(c)) return {};
        value = value * 10 + (c - '0');
        if (value > kMaxWhole + 1) return {};  // already out of range; stops the growth too
    }
    if (negative) value = -value;
    if (value < kMinWhole || value > kMaxWhole) return {};
    return {true, static_cast<int32_t>(value)};
}

// The screen as it was when the line began, so that the line can be printed anew.
struct NotedScreen {
    std::vector<ScreenCharacter> cells;
    int row = 1;
    int column = 1;
    bool full_line = false;
    size_t scrolled_count = 0;  // rows scrolled out before the line began
};

NotedScreen note_screen(const TextConsole& console) {
    NotedScreen noted;
    noted.cells.reserve(console.cells.size());
    for (const auto& cell : console.cells) noted.cells.push_back(cell.load(std::memory_order_relaxed));
    noted.row = console.cursor_row.load(std::memory_order_relaxed);
    noted.column = console.cursor_column.load(std::memory_order_relaxed);
    noted.full_line = console.full_line;
    noted.scrolled_count = console.scrolled_out ? console.scrolled_out->size() : 0;
    return noted;
}

// Prints at the cursor without the fitting rule; a line already filled up to column 80 is
// ended first, so that no character overwrites the last one of the row.
void put_at_cursor(Run& run, std::string_view text) {
    if (text.empty()) return;
    if (run.console.full_line) end_line(run);
    put_text(run, text);
}

// Puts back the screen of the line's start and prints the line again.
void reprint_line(Run& run, const NotedScreen& noted, const std::string& line) {
    TextConsole& console = run.console;
    for (size_t i = 0; i < noted.cells.size(); ++i) console.cells[i].store(noted.cells[i], std::memory_order_relaxed);
    console.cursor_row.store(noted.row, std::memory_order_relaxed);
    console.cursor_column.store(noted.column, std::memory_order_relaxed);
    console.full_line = noted.full_line;
    // Rows that scrolled out while the line was longer come back with the screen.
    if (console.scrolled_out && console.scrolled_out->size() > noted.scrolled_count)
        console.scrolled_out->resize(noted.scrolled_count);
    put_at_cursor(run, line);
}

// The text cursor shows only while a number is read, also when the run ends during the wait.
class CursorShown {
public:
    explicit CursorShown(TextConsole& console) : console_(console) { console_.cursor_visible.store(true); }
    ~CursorShown() { console_.cursor_visible.store(false); }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

private:
    TextConsole& console_;
};

// Characters that do nothing in the line: line feed, vertical tab, form feed and 28 to 31.
bool is_ignored_character(char c) { return c == 10 || c == 11 || c == 12 || (c >= 28 && c <= 31); }

}  // namespace

NumberLine read_number_line(std::string_view line) {
    std::string_view body = line;
    if (!body.empty() && body.front() == kQuote) {
        body.remove_prefix(1);
        const size_t closing = body.find(kQuote);
        if (closing != std::string_view::npos) {
            if (closing + 1 != body.size()) return {};  // nothing may follow the closing quote
            body = body.substr(0, closing);
        }
    }
    if (line.size() > kNumberLineMax) return {};
    if (!body.empty() && body.front() == '&') return read_radix_form(body.substr(1));
    return read_decimal_form(body);
}

int32_t ask_whole_number(Run& run) {
    if (run.failed()) return 0;
    put_at_cursor(run, "? ");
    const NotedScreen noted = note_screen(run.console);
    std::string line;
    const CursorShown shown(run.console);
    for (;;) {
        run.frontend.sleep_ms(kKeyPollMilliseconds);
        run.stop_if_ending();
        const std::string key = poll_key(run, KeyWait::Poll);
        if (key.size() != 1) continue;  // nothing yet, or a key without a character
        const char c = key.front();
        if (c == kEnter) {
            end_line(run);
            return read_number_line(line).value;
        }
        if (c == kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                reprint_line(run, noted, line);
            }
            continue;
        }
        if (is_ignored_character(c)) continue;
        if (c == kBell) {
            hold(run, kBellMilliseconds);
            continue;
        }
        // A Tab stands for blanks up to the next multiple of 8, and a blank is never valid.
        const std::string typed = c == kTab ? std::string(kTabWidth - line.size() % kTabWidth, ' ') : key;
        for (char t : typed) {
            if (line.size() >= kNumberLineMax) break;
            // A character that would spoil the line is refused without a sign: printing it and
            // taking it back again leaves the screen as it was, so it is simply not printed.
            if (!read_number_line(line + t).valid) break;
            line += t;
            put_at_cursor(run, std::string_view(&t, 1));
        }
    }
}

}  // namespace duver
