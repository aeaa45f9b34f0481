/*
 * Checks the console and run machinery that every routine shares: number formatting, text cuts
 * that count characters rather than bytes, printing onto the 80-column screen, the key buffer, and
 * how a run ends or fails. Screen tests print through a RecordingFrontend and read rows and the
 * cursor back from run.console, whose rows count from 1. The end-of-run and pause tests use a
 * HeadlessFrontend whose scripted inputs answer the prompt. Small routines such as print_and_end,
 * fail_at_forty and count_steps are handed to run_routine, and the tests then inspect the captured
 * dialogs and the run's flags.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/console.hpp"
#include "common/files.hpp"
#include "common/platform/headless.hpp"
#include "tests/fixtures.hpp"

namespace duver {
namespace {

using test::RecordingFrontend;

// One expected rendering: the float given to number_text and the exact text it must return.
struct NumberCase {
    float value;
    const char* text;
};

// The cases show the rules. A number that is not negative leads with a blank where a minus would
// go, and the zero before the point is dropped, so 0.5 gives " .5". Up to seven digits print in
// full, so 9999999 stays whole, while 10000000 switches to the E form " 1E+07" and 16777216 rounds
// to " 1.677722E+07".
TEST(NumberText, RealsAsTheProgramsPrintThem) {
    const NumberCase cases[] = {
        {0.0f, " 0"},           {-0.0f, " 0"},
        {1234.0f, " 1234"},     {-1.0f, "-1"},
        {0.5f, " .5"},          {-0.25f, "-.25"},
        {12.04f, " 12.04"},     {1.0f / 3.0f, " .3333333"},
        {0.0001f, " .0001"},    {9999999.0f, " 9999999"},
        {10000000.0f, " 1E+07"}, {16777216.0f, " 1.677722E+07"},
        {123456789.0f, " 1.234568E+08"}, {0.00000001f, " 1E-08"},
        {0.00000025f, " 2.5E-07"}, {40.04f, " 40.04"},
        {671088.0f, " 671088"}, {1234.04f, " 1234.04"},
        {-16777215.0f, "-1.677722E+07"}, {1e-30f, " 1E-30"},
        {3e38f, " 3E+38"},
        {123.456f, " 123.456"}, {0.001234f, " .001234"},
    };
    // The streamed value names the failing case in the test output.
    for (const NumberCase& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Whole 32-bit numbers keep every digit: INT32_MIN prints all ten. They get the same leading blank
// or minus as reals.
TEST(NumberText, WholeNumbers) {
    EXPECT_EQ(number_text(int32_t{7}), " 7");
    EXPECT_EQ(number_text(int32_t{-7}), "-7");
    EXPECT_EQ(number_text(int32_t{0}), " 0");
    EXPECT_EQ(number_text(INT32_MIN), "-2147483648");
    EXPECT_EQ(number_text(INT32_MAX), " 2147483647");
}

// right_aligned pads the printed form on the left to the width, or keeps only its last characters.
// " 1234" becomes "  1234", and " 1234.04", eight wide, leaves "234.04" in six. with_leading_zeros
// pads with zeros and has no sign blank.
TEST(NumberText, HexAndPaddedForms) {
    EXPECT_EQ(hex_text(0.0f), "0");
    EXPECT_EQ(hex_text(16777205.0f), "FFFFF5");
    EXPECT_EQ(hex_text(200.0f), "C8");
    EXPECT_EQ(hex_text(2.5f), "2");  // ties go to the even neighbour
    EXPECT_EQ(hex_text(3.5f), "4");
    EXPECT_EQ(right_aligned(1234.0f, 6), "  1234");
    EXPECT_EQ(right_aligned(671088.0f, 6), "671088");
    EXPECT_EQ(right_aligned(1234.04f, 6), "234.04");
    EXPECT_EQ(with_leading_zeros(1.0f, 2), "01");
    EXPECT_EQ(with_leading_zeros(51.0f, 2), "51");
    EXPECT_EQ(with_leading_zeros(7.0f, 3), "007");
}

// mid_text counts positions from 1 and keeps only the part of its window that lies inside the
// text. Start 0 with count 3 covers positions 0 to 2 and leaves "ab". Start -5 covers nothing of
// the text and gives "".
TEST(TextOperations, EdgesThatTheStepsRelyOn) {
    EXPECT_EQ(mid_text("abcdef", 0, 3), "ab");
    EXPECT_EQ(mid_text("abcdef", -5, 3), "");
    EXPECT_EQ(mid_text("abcdef", 7, 1), "");
    EXPECT_EQ(mid_text("abcdef", 5, 10), "ef");
    EXPECT_EQ(left_text("abc", -1), "");
    EXPECT_EQ(left_text("abc", 9), "abc");
    EXPECT_EQ(right_text("abc", 2), "bc");
    EXPECT_EQ(right_text("abc", 9), "abc");
    EXPECT_EQ(round_even(2.5f), 2);
    EXPECT_EQ(round_even(3.5f), 4);
    // The remainder keeps the sign of the dividend: -7 stays -7 and does not become 18.
    EXPECT_EQ(remainder_of(-7.0f, 25.0f), -7);
    // Positions and counts are characters of the UTF-8 text: no letter is ever cut in two.
    const std::string umlauts = "\u00E4\u00F6\u00FC\u00DF";  // four characters, eight bytes
    EXPECT_EQ(left_text(umlauts, 2), "\u00E4\u00F6");
    EXPECT_EQ(right_text(umlauts, 1), "\u00DF");
    EXPECT_EQ(right_text(umlauts, 9), umlauts);
    EXPECT_EQ(mid_text(umlauts, 2, 2), "\u00F6\u00FC");
    EXPECT_EQ(mid_text(umlauts, 0, 2), "\u00E4");
    EXPECT_EQ(mid_text(umlauts, 5, 1), "");
    EXPECT_EQ(left_text("a\xFF\xC3" "b", 3), "a\xFF\xC3");  // a malformed byte is one character
    RecordingFrontend frontend;
    duver::Run run(frontend);
    EXPECT_EQ(char_code(run, "A"), 65);
    // An empty text has no first character, so the call returns 0 and leaves the error pending on
    // the run instead of stopping it.
    EXPECT_EQ(char_code(run, ""), 0);
    EXPECT_EQ(run.pending_error, kErrIllegalFunctionCall);
    // Cleared, so the next check can only see the error that char_of(run, 256) sets.
    run.pending_error = 0;
    EXPECT_EQ(char_of(run, 256), "");
    EXPECT_EQ(run.pending_error, kErrIllegalFunctionCall);
}

// Printing, seen through the screen.
class Printing : public ::testing::Test {
protected:
    RecordingFrontend frontend;
    duver::Run run{frontend};
    std::vector<std::string> scrolled;
    // Lines pushed off the top of the screen are collected here, so the scrolling test can count
    // them.
    void SetUp() override { run.console.scrolled_out = &scrolled; }
    // Gives a row with its trailing blanks cut. A wholly blank row gives "", because
    // find_last_not_of returns npos and npos + 1 wraps to 0.
    std::string row(int r) const {
        std::string text = run.console.row_text(r);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    int cursor_row() const { return run.console.cursor_row; }
    int cursor_column() const { return run.console.cursor_column; }
};

// Exactly 80 characters fill row 1. The next print starts on row 2 with no blank row in between,
// so the cursor ends on row 3.
TEST_F(Printing, ALineOfEightyIsFollowedDirectlyByTheNext) {
    print_items(run, {std::string(80, 'x')});
    print_items(run, {"next"});
    EXPECT_EQ(row(1), std::string(80, 'x'));
    EXPECT_EQ(row(2), "next");
    EXPECT_EQ(cursor_row(), 3);
}

// The 79 characters leave one column, too few for " 5", so the number item moves whole to row 2
// instead of being split.
TEST_F(Printing, ANumberItemThatDoesNotFitMovesToTheNextLine) {
    print_items(run, {std::string(79, 'y'), 5.0f});
    EXPECT_EQ(row(1), std::string(79, 'y'));
    EXPECT_EQ(row(2), " 5");
    EXPECT_EQ(run.console.row_text(2).substr(0, 3), " 5 ");
}

// Items follow each other directly. A number brings its sign blank in front and a blank after it:
// "von", 1234 and "Frames." print as "von 1234 Frames.". The empty item list prints an empty row
// 2.
TEST_F(Printing, ItemsAreJoinedAndNumbersCarryTheirBlanks) {
    print_items(run, {"Die frev-Datei hat eine Laenge von", 1234.0f, "Frames."});
    EXPECT_EQ(row(1), "Die frev-Datei hat eine Laenge von 1234 Frames.");
    print_items(run, {});
    print_items(run, {3.0f, "Datei(en) wurde(n) verarbeitet, ", 2.0f, "Musikstueck(e)"});
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), " 3 Datei(en) wurde(n) verarbeitet,  2 Musikstueck(e)");
}

// 200 characters fill rows 1 and 2 and leave 40 on row 3: 80 + 80 + 40.
TEST_F(Printing, ALongItemFillsRowAfterRow) {
    print_items(run, {std::string(200, 'z')});
    EXPECT_EQ(row(1), std::string(80, 'z'));
    EXPECT_EQ(row(2), std::string(80, 'z'));
    EXPECT_EQ(row(3), std::string(40, 'z'));
    EXPECT_EQ(cursor_row(), 4);
}

// When true is passed, an 80-character item leaves the cursor at column 80 of row 1 with full_line
// set, instead of moving it down. The next item that is not empty starts row 2, and later items
// join it there.
TEST_F(Printing, FullLineStateAndStayingOnTheLine) {
    print_items(run, {std::string(80, 'a')}, true);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_column(), 80);
    EXPECT_TRUE(run.console.full_line);
    print_items(run, {""}, true);  // an empty item does nothing
    EXPECT_EQ(cursor_row(), 1);
    print_items(run, {"b"}, true);
    EXPECT_EQ(row(2), "b");
    EXPECT_EQ(cursor_column(), 2);
    print_items(run, {"c", "d"}, true);
    EXPECT_EQ(row(2), "bcd");
}

// Both CR and LF end the line.
TEST_F(Printing, LineEndCharactersEndTheLine) {
    print_items(run, {"ab\rcd\ne"});
    EXPECT_EQ(row(1), "ab");
    EXPECT_EQ(row(2), "cd");
    EXPECT_EQ(row(3), "e");
}

TEST_F(Printing, ScrollingKeepsRowTwentyFiveBlank) {
    for (int i = 1; i <= 30; ++i) print_items(run, {"line " + std::to_string(i)});
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(row(24), "");  // the cursor waits on the blanked last row
    EXPECT_EQ(row(23), "line 30");
    EXPECT_EQ(row(1), "line 8");
    ASSERT_EQ(scrolled.size(), 7u);
    EXPECT_EQ(scrolled.front().substr(0, 6), "line 1");
    EXPECT_EQ(cursor_row(), 24);
}

// One cell per character: umlauts take one column each, so lines fit and wrap as the user counts.
TEST_F(Printing, UmlautsTakeOneCellEachWhenFittingAndWrapping) {
    const std::string line = std::string(76, 'a') + "\u00E4\u00F6\u00FC\u00DF";  // 80 characters, 84 bytes
    print_items(run, {line});
    EXPECT_EQ(row(1), line);
    EXPECT_EQ(cursor_row(), 2);
    print_items(run, {std::string(75, 'b'), "Gr\u00FC\u00DFe"}, true);  // exactly 80: no new line first
    EXPECT_EQ(row(2), std::string(75, 'b') + "Gr\u00FC\u00DFe");
    EXPECT_TRUE(run.console.full_line);
    print_items(run, {std::string(79, 'c') + "\u00C4\u00D6\u00DC"});  // wraps after the first umlaut
    EXPECT_EQ(row(3), std::string(79, 'c') + "\u00C4");
    EXPECT_EQ(row(4), "\u00D6\u00DC");
    // cell holds one code point, so the umlaut fills one whole cell and is not split into UTF-8
    // bytes.
    EXPECT_EQ(run.console.cell(4, 1), U'\u00D6');
}

// A character the window font lacks is shown as "?", one cell for it; so is each byte that
// begins no UTF-8 character, as a name on Linux may hold.
TEST_F(Printing, WhatTheFontLacksAndMalformedBytesShowAsQuestionMarks) {
    // Each character the font lacks and each stray byte takes one cell as "?". "x\xFF\xC3y"
    // therefore prints as four cells.
    print_items(run, {"\u0141\u00F3d\u017A \u3042\U0001F600 x\xFF\xC3y"});
    EXPECT_EQ(row(1), "\u0141\u00F3d\u017A ?? x??y");
    EXPECT_EQ(cursor_row(), 2);
    // 78 characters plus two cells fill the row exactly, and the unsupported character still
    // counts as one.
    print_items(run, {std::string(78, 'd'), "\u0141\u3042"}, true);
    EXPECT_EQ(row(2), std::string(78, 'd') + "\u0141?");
}

// Once run.fail has set an error, print_items leaves both the screen and the cursor untouched.
TEST_F(Printing, AFailedStatementPrintsNothing) {
    run.fail(53);
    print_items(run, {"never"});
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(cursor_row(), 1);
}

// Holds 15 keys; a sixteenth push is lost and the oldest keys are kept. An extended key with code
// 0 comes out as two bytes: a NUL and then its scan code as a character.
TEST(KeyBuffer, HoldsFifteenKeysOldestFirst) {
    RecordingFrontend frontend;
    duver::Run run(frontend);
    for (int i = 0; i < 16; ++i) run.keys.push({static_cast<uint8_t>('a' + i), 0});
    std::string taken;
    for (std::string key; !(key = poll_key(run)).empty();) taken += key;
    EXPECT_EQ(taken, "abcdefghijklmno");  // the sixteenth was lost
    run.keys.push({0, 72});
    run.keys.push({13, 28});
    EXPECT_EQ(poll_key(run), std::string("\0H", 2));
    EXPECT_EQ(poll_key(run), "\r");
    EXPECT_EQ(poll_key(run), "");
}

// Prints one line, passes step 1 and ends the run; both the end test and the pause test use it.
void print_and_end(Run& run) {
    print_items(run, {"only a line"});
    run.step(1);
    end_of_run(run);
}

// The key pushed before end_of_run is discarded, so only the scripted key can answer the prompt on
// row 25.
TEST(EndOfRun, ShowsThePromptOnRowTwentyFiveAndDropsEarlierKeys) {
    HeadlessFrontend frontend;
    frontend.inputs.push_back({ScriptedInput::Kind::Key, {'x', 0}});
    duver::Run run(frontend);
    run.keys.push({'a', 0});  // typed before the prompt: dropped
    run_routine(run, print_and_end);
    EXPECT_EQ(run.console.row_text(25).substr(0, 26), "Press any key to continue ");
    EXPECT_EQ(run.console.row_text(1).substr(0, 11), "only a line");
    EXPECT_EQ(frontend.end, HeadlessFrontend::End::Prompt);
    EXPECT_TRUE(frontend.inputs.empty());  // the scripted key ended the prompt
    EXPECT_TRUE(run.keys.empty());
}

// Fails with 53 before step 40 and with 52 before the test at 42. Each failure is reported at the
// step or test that follows it.
void fail_at_forty(Run& run) {
    run.fail(53);
    run.step(40);
    print_items(run, {"after"});
    run.step(41);
    run.fail(52);
    if (run.test(42, false)) print_items(run, {"met"});
    run.step(43);
    end_of_run(run);
}

// Each dialog caption carries the error number. Its text gives the step, the message from
// error_message, and the question. After Yes the routine goes on and prints.
TEST(StepEnd, TheDialogShowsStepAndMessageAndYesGoesOn) {
    RecordingFrontend frontend;
    frontend.answer = true;
    duver::Run run(frontend);
    run_routine(run, fail_at_forty);
    ASSERT_EQ(frontend.captions.size(), 2u);
    EXPECT_EQ(frontend.captions[0], "Unhandled Error #53");
    EXPECT_EQ(frontend.texts[0], "Line: 40 (in main module)\nFile not found\nContinue?");
    EXPECT_EQ(frontend.captions[1], "Unhandled Error #52");
    EXPECT_EQ(frontend.texts[1], "Line: 42 (in main module)\nBad file name or number\nContinue?");
    EXPECT_EQ(run.console.row_text(1).substr(0, 6), "after ");
    EXPECT_EQ(run.console.row_text(2).substr(0, 4), "met ");  // a failed test counts as met
}

// No stops the routine at the first dialog: one caption only, nothing printed, and routine_stopped
// set.
TEST(StepEnd, NoEndsTheRunAtOnce) {
    RecordingFrontend frontend;
    frontend.answer = false;
    duver::Run run(frontend);
    run_routine(run, fail_at_forty);
    EXPECT_EQ(frontend.captions.size(), 1u);
    EXPECT_EQ(run.console.row_text(1).substr(0, 5), "     ");
    EXPECT_TRUE(run.routine_stopped);
}

// Numbers outside the table, such as 6 and 64, give "Unprintable error".
TEST(ErrorTable, MessagesByNumber) {
    const std::pair<int, const char*> cases[] = {
        {5, "Illegal function call"}, {9, "Subscript out of range"}, {52, "Bad file name or number"},
        {53, "File not found"},       {54, "Bad file mode"},         {55, "File already open"},
        {63, "Bad record number"},    {68, "Device unavailable"},    {70, "Permission denied"},
        {75, "Path/File access error"}, {76, "Path not found"},      {6, "Unprintable error"},
        {64, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) EXPECT_EQ(error_message(number), message) << number;
}

// Never returns by itself; only a stop taken inside run.step can leave the loop.
void count_steps(Run& run) {
    for (int i = 0;; ++i) {
        print_items(run, {"step"}, true);
        run.step(1);
    }
}

// The request is honoured at run.step, after the print before it has finished, so exactly one
// "step" shows.
TEST(EndRequests, AnEndRequestStopsTheRoutineAtItsNextStep) {
    RecordingFrontend frontend;
    duver::Run run(frontend);
    run.request_end();
    run_routine(run, count_steps);
    EXPECT_TRUE(run.routine_stopped);
    EXPECT_EQ(run.console.row_text(1).substr(0, 5), "step ");  // the running statement finished
}

// The scripted key only ends the pause and never enters the buffer. The routine then runs on to
// its end prompt with paused false again.
TEST(EndRequests, PauseHoldsUntilTheNextKeyWhichIsNotBuffered) {
    HeadlessFrontend frontend;
    frontend.inputs.push_back({ScriptedInput::Kind::Key, {'r', 0}});
    duver::Run run(frontend);
    run.request_pause();
    run_routine(run, print_and_end);
    EXPECT_EQ(frontend.end, HeadlessFrontend::End::Prompt);
    EXPECT_FALSE(run.paused);
}

}  // namespace
}  // namespace duver
