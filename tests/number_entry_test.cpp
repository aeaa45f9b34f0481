// The number entry: the line validator as a table, and typed lines on a headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/number_entry.hpp"
#include "common/platform/headless.hpp"

namespace duver {
namespace {

// One row of the validator table; value is only compared when valid is true.
struct LineCase {
    const char* line;
    bool valid;
    int32_t value;
};

TEST(ReadNumberLine, AcceptsTheValidFormsAndRefusesTheRest) {
    // The table fixes the rules: decimal with an optional leading minus, no leading zero, within
    // the 32-bit range; "&H" and "&O" take up to 32 bits and wrap into signed values (&HFFFFFFFF
    // is -1); hex allows at most 8 digits even when they are zeros; a quote may open the line and
    // one closing quote may end it; unfinished forms such as "-", "&H" or a lone quote count as
    // valid and give 0.
    const LineCase cases[] = {
        {"", true, 0},
        {"-", true, 0},
        {"0", true, 0},
        {"-0", true, 0},
        {"7", true, 7},
        {"-7", true, -7},
        {"00", false, 0},
        {"01", false, 0},
        {"-01", false, 0},
        {"10", true, 10},
        {"214748364", true, 214748364},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"--1", false, 0},
        {"1-", false, 0},
        {"+1", false, 0},
        {" ", false, 0},
        {"1 ", false, 0},
        {"1,5", false, 0},
        {",", false, 0},
        {"1.5", false, 0},
        {"x", false, 0},
        {"&", true, 0},
        {"&H", true, 0},
        {"&h", true, 0},
        {"&HFF", true, 255},
        {"&hff", true, 255},
        {"&HFFFFFFFF", true, -1},
        {"&H7FFFFFFF", true, 2147483647},
        {"&H80000000", true, -2147483647 - 1},
        {"&H00000001", true, 1},
        {"&H000000001", false, 0},
        {"&HG", false, 0},
        {"&O", true, 0},
        {"&o17", true, 15},
        {"&O37777777777", true, -1},
        {"&O40000000000", false, 0},
        {"&O8", false, 0},
        {"&O000000000017", false, 0},
        {"&X1", false, 0},
        {"&-1", false, 0},
        {"-&H1", false, 0},
        {"\"", true, 0},
        {"\"\"", true, 0},
        {"\"12", true, 12},
        {"\"12\"", true, 12},
        {"\"-5\"", true, -5},
        {"\"&HF\"", true, 15},
        {"\"12\"3", false, 0},
        {"\"12\"\"", false, 0},
        {"1\"", false, 0},
        {"\"01\"", false, 0},
    };
    // An invalid line's value is not checked, because the table sets it to 0 only as a filler.
    for (const LineCase& c : cases) {
        const NumberLine read = read_number_line(c.line);
        EXPECT_EQ(read.valid, c.valid) << "line [" << c.line << "]";
        if (c.valid) {
            EXPECT_EQ(read.value, c.value) << "line [" << c.line << "]";
        }
    }
}

TEST(ReadNumberLine, HoldsAtMost255Characters) {
    // A quote opens a line that may grow while it stays valid; the length still ends it.
    EXPECT_FALSE(read_number_line(std::string(256, '"')).valid);
    // One quote and 255 digits make 256 characters, one past what a line may hold.
    EXPECT_FALSE(read_number_line("\"" + std::string(255, '0')).valid);
}

// ---- typed lines on a headless screen ----

// What one typed line gave: the value, the screen and the cursor's visibility.
struct Typed {
    // Stays 0 when the run ends before ask_whole_number returns.
    int32_t value = 0;
    bool returned = false;
    std::vector<std::string> rows;      // the 25 rows
    std::vector<std::string> scrolled;  // rows that left the print area
    // One entry per key wait, pushed by WatchingFrontend before each wait is handled.
    std::vector<bool> visible_while_waiting;
    // Starts true so that a false read after the run shows the run hid the cursor.
    bool visible_at_end = true;
};

// Where the question starts: row and column, set before each run.
int g_start_row = 1;
// ask_once receives only the Run, so type_line passes it the start position and the result slot
// through these globals.
int g_start_column = 1;
// Points at type_line's local result only while type_line runs, and is null otherwise.
Typed* g_typed = nullptr;

class WatchingFrontend : public HeadlessFrontend {
public:
    // Notes whether the cursor was visible at this wait, then hands the wait to the headless
    // frontend unchanged.
    void key_wanted(Run& run, KeyWait wait) override {
        g_typed->visible_while_waiting.push_back(run.console.cursor_visible.load());
        HeadlessFrontend::key_wanted(run, wait);
    }
};

// returned is set only if ask_whole_number comes back; "danach" then marks the row after the typed
// line.
void ask_once(Run& run) {
    run.console.cursor_row.store(g_start_row);
    run.console.cursor_column.store(g_start_column);
    print_items(run, {"Zahl "}, true);
    g_typed->value = ask_whole_number(run);
    g_typed->returned = true;
    print_items(run, {"danach"});
    end_of_run(run);
}

std::vector<ScriptedInput> keys_of(const std::string& text) {
    std::vector<ScriptedInput> inputs;
    // Each character becomes a plain key event with its byte as the first code and 0 as the
    // second.
    for (char c : text) inputs.push_back({ScriptedInput::Kind::Key, {static_cast<uint8_t>(c), 0}});
    return inputs;
}

// Row and column start at 1; the Run lives in an inner block so that its screen is read before it
// is destroyed.
Typed type_line(const std::vector<ScriptedInput>& inputs, int row = 1, int column = 1) {
    Typed typed;
    g_typed = &typed;
    g_start_row = row;
    g_start_column = column;
    WatchingFrontend frontend;
    frontend.inputs.assign(inputs.begin(), inputs.end());
    HeadlessResult result;
    {
        Run run(frontend, "");
        run.console.scrolled_out = &result.scrolled;
        run_routine(run, ask_once);
        // Clears the console's pointer into result before the run is destroyed.
        run.console.scrolled_out = nullptr;
        for (int r = 1; r <= kRows; ++r) {
            std::string text = run.console.row_text(r);
            // Trailing blanks are cut; on an all-blank row find_last_not_of gives npos, npos + 1
            // wraps to 0, and the row becomes "".
            text.erase(text.find_last_not_of(' ') + 1);
            typed.rows.push_back(text);
        }
        typed.visible_at_end = run.console.cursor_visible.load();
    }
    typed.scrolled = result.scrolled;
    g_typed = nullptr;
    return typed;
}

const ScriptedInput kEnter{ScriptedInput::Kind::Key, {13, 0}};
const ScriptedInput kBackspace{ScriptedInput::Kind::Key, {8, 0}};
const ScriptedInput kTab{ScriptedInput::Kind::Key, {9, 0}};
// An extended key: first code 0, second code 75.
const ScriptedInput kLeft{ScriptedInput::Kind::Key, {0, 75}};
const ScriptedInput kClose{ScriptedInput::Kind::Close, {}};

// The left operand is taken by value, so chains such as keys_of(...) + kEnter + kEnter copy and
// extend without touching their inputs.
std::vector<ScriptedInput> operator+(std::vector<ScriptedInput> a, const std::vector<ScriptedInput>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<ScriptedInput> operator+(std::vector<ScriptedInput> a, const ScriptedInput& b) {
    a.push_back(b);
    return a;
}

TEST(AskWholeNumber, ReadsTheTypedLineAndEndsIt) {
    const Typed typed = type_line(keys_of("1234") + kEnter);
    EXPECT_TRUE(typed.returned);
    EXPECT_EQ(typed.value, 1234);
    EXPECT_EQ(typed.rows[0], "Zahl ? 1234");
    EXPECT_EQ(typed.rows[1], "danach");
}

TEST(AskWholeNumber, EmptyLineAndMinusAloneGiveZero) {
    EXPECT_EQ(type_line({kEnter}).value, 0);
    const Typed minus = type_line(keys_of("-") + kEnter);
    EXPECT_EQ(minus.value, 0);
    EXPECT_EQ(minus.rows[0], "Zahl ? -");
}

TEST(AskWholeNumber, RefusedKeysLeaveNoTrace) {
    // After a first 0 a further digit is refused; blanks, commas, letters, Tab and arrows too.
    const Typed typed = type_line(keys_of("0") + keys_of("5 ,x") + kTab + kLeft + kEnter);
    EXPECT_EQ(typed.value, 0);
    EXPECT_EQ(typed.rows[0], "Zahl ? 0");
    EXPECT_EQ(typed.rows[1], "danach");
}

TEST(AskWholeNumber, TheLimitsOfTheDecimalForm) {
    // The tenth digit would push the value past 2147483647, so it is refused and 214748364 stays;
    // the negative form takes all ten digits because -2147483648 is in range.
    const Typed positive = type_line(keys_of("2147483648") + kEnter);
    EXPECT_EQ(positive.value, 214748364);
    EXPECT_EQ(positive.rows[0], "Zahl ? 214748364");
    const Typed negative = type_line(keys_of("-2147483648") + kEnter);
    EXPECT_EQ(negative.value, -2147483647 - 1);
    EXPECT_EQ(type_line(keys_of("&HFFFFFFFF") + kEnter).value, -1);
    EXPECT_EQ(type_line(keys_of("\"42\"") + kEnter).value, 42);
}

TEST(AskWholeNumber, BackspaceTakesBackTheLastCharacter) {
    // The first Backspace meets an empty line and does nothing; "123" less two characters is "1",
    // and the 9 makes 19.
    const Typed typed = type_line(std::vector<ScriptedInput>{kBackspace} + keys_of("123") + kBackspace + kBackspace +
                                  keys_of("9") + kEnter);
    EXPECT_EQ(typed.value, 19);
    EXPECT_EQ(typed.rows[0], "Zahl ? 19");
}

TEST(AskWholeNumber, BackspaceAfterALineThatScrolledPutsTheScreenBack) {
    // The question ends near the right edge of the last print row: the digits wrap and scroll.
    const Typed typed = type_line(keys_of("-21474836") + kBackspace + kBackspace + kBackspace + kBackspace +
                                  kBackspace + kBackspace + kEnter,
                                  24, 70);
    // rows is zero-based, so rows[21] is screen row 22: the question began on row 24 and moved up
    // one row for each scroll.
    EXPECT_EQ(typed.value, -21);
    EXPECT_EQ(typed.rows[21], std::string(69, ' ') + "Zahl ? -21");
    EXPECT_EQ(typed.rows[22], "danach");
    // One row left the screen for the line's end and one for "danach"; none came twice.
    EXPECT_EQ(typed.scrolled.size(), 2u);
}

TEST(AskWholeNumber, ShowsTheCursorOnlyWhileReading) {
    const Typed typed = type_line(keys_of("5") + kEnter);
    ASSERT_FALSE(typed.visible_while_waiting.empty());
    // front is the wait for the first typed key, while the cursor is shown.
    EXPECT_TRUE(typed.visible_while_waiting.front());
    EXPECT_FALSE(typed.visible_while_waiting.back());  // the end prompt's wait
    EXPECT_FALSE(typed.visible_at_end);
}

TEST(AskWholeNumber, AnEndRequestEndsTheRunWhileItWaits) {
    const Typed typed = type_line(keys_of("12") + kClose);
    // returned stays false, so ask_whole_number never came back to ask_once: neither "danach" nor
    // end_of_run ran, and the typed digits stay on screen.
    EXPECT_FALSE(typed.returned);
    EXPECT_FALSE(typed.visible_at_end);
    EXPECT_EQ(typed.rows[0], "Zahl ? 12");
    EXPECT_EQ(typed.rows[24], "");  // no end prompt
}

}  // namespace
}  // namespace duver
