// The real window under a virtual X server of its own (Xvfb), driven with xdotool: the window
// and its screen, keys, the end prompt, closing, Ctrl+Break, pause, the error dialog and the text
// cursor. Each test starts its own X server, so the tests may run side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/glyphs.hpp"
#include "common/utf8.hpp"
#include "tests/fixtures.hpp"
#include "tests/x11_client.hpp"

namespace duver::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = 10s;
constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kCellWidth = platform::kGlyphWidth;
constexpr int kCellHeight = platform::kGlyphHeight;
constexpr int kRows = 25;
constexpr int kCursorFirstLine = 14;
constexpr uint32_t kLightGrey = 0xAAAAAA;  // a pixel of the 24-bit screen of the X server
constexpr uint32_t kBlack = 0x000000;

// Polls the condition every 20 ms until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kTimeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

// How a program is started beyond its command line: variables of its environment, and signals
// whose action it inherits as "ignore", as nohup and a script's background job hand them on.
struct StartOptions {
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<int> ignored_signals;
};

pid_t spawn(const std::vector<std::string>& command, const std::string& output_file,
            const StartOptions& options = {}) {
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        // The end signals as a desktop hands them on, also when the tests run as a background
        // job, which ignores SIGINT; then the ones this start asks to ignore.
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
        for (const int signal_number : options.ignored_signals) signal(signal_number, SIG_IGN);
        if (!output_file.empty()) {
            const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            close(out);
            const int err = open((output_file + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            close(err);
        }
        std::vector<char*> argv;
        std::vector<std::string> copies = command;
        for (std::string& part : copies) argv.push_back(part.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// The exit code of a child once it ended within the time, else nothing.
std::optional<int> exit_code(pid_t child, std::chrono::milliseconds timeout = kTimeout) {
    std::optional<int> code;
    eventually(
        [&] {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) != child) return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        timeout);
    return code;
}

// The processes whose parent is the given one.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // The parent is the second field after the process's name in brackets, which may hold
        // blanks and brackets of its own.
        std::ifstream stat_file(entry.path() / "stat");
        std::string line;
        std::getline(stat_file, line);
        const size_t name_end = line.rfind(')');
        if (name_end == std::string::npos) continue;
        std::istringstream fields(line.substr(name_end + 1));
        std::string state;
        pid_t process_parent = 0;
        if (fields >> state >> process_parent && process_parent == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// The signals a process holds blocked, one bit per signal (bit n - 1 for signal n).
uint64_t blocked_signals(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// True once the process is gone: reaped here, or no longer there at all (a child of another
// process that reaped it).
bool process_ended(pid_t process, std::chrono::milliseconds timeout = kTimeout) {
    return eventually(
        [&] { return waitpid(process, nullptr, WNOHANG) == process || (kill(process, 0) != 0 && errno == ESRCH); },
        timeout);
}

uint64_t signal_bit(int signal_number) { return uint64_t{1} << (signal_number - 1); }

std::string read_text(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool has_line(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (l == line) return true;
    return false;
}

// The 25 screen rows of a headless run of the same program.
std::vector<std::string> headless_rows_for(const std::string& program, const std::vector<std::string>& arguments) {
    const RunOutput out = run_program(program, arguments);
    std::vector<std::string> rows;
    for (const std::string& line : out.lines) {
        if (line.rfind("DIALOG ", 0) == 0 || line.rfind("END ", 0) == 0) break;
        rows.push_back(line);
    }
    if (rows.size() > 25) rows.erase(rows.begin(), rows.end() - 25);
    return rows;
}

std::vector<std::string> headless_rows(const std::string& program) { return headless_rows_for(program, {}); }

// Runs an action when it goes out of scope, also after a failed assertion.
struct AtScopeEnd {
    std::function<void()> action;
    ~AtScopeEnd() { action(); }
};

// While it lives, the box's process, left without its parent, becomes this test's child, so
// that its end can be seen.
struct BoxProcessAdopted {
    const bool on = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    ~BoxProcessAdopted() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Screen rows first to last; none when last is below first.
struct RowSpan {
    int first = 0;
    int last = -1;
    bool holds(int row) const { return row >= first && row <= last; }
};

// What ends a run from outside in the tests below: a signal, or one of these events.
constexpr int kCloseWindow = -1;    // the window manager's close button
constexpr int kDestroyWindow = -2;  // another program destroys the window
constexpr int kLoseDisplay = -3;    // the X server goes away
constexpr int kKillClient = -4;     // the window's X client killed, as xkill does

std::string event_name(int event) {
    switch (event) {
    case kCloseWindow: return "the window closed";
    case kDestroyWindow: return "the window destroyed";
    case kLoseDisplay: return "the display lost";
    case kKillClient: return "the window's client killed";
    default: return strsignal(event);
    }
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { start_x_server(); }

    void TearDown() override {
        stop_program();
        x_.reset();
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

    // A virtual X server of the test's own, and the test's connection to it.
    void start_x_server() {
        // The X server picks a free display number and writes it to the pipe.
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        server_ = fork();
        if (server_ == 0) {
            close(pipe_ends[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(pipe_ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        std::string number;
        char c;
        while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_ends[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_name_ = ":" + number;
        setenv("DISPLAY", display_name_.c_str(), 1);
        x_ = std::make_unique<X11Client>(display_name_);
        ASSERT_TRUE(x_->connected());
    }

    // The X server goes away at once, as at a desktop logout.
    void lose_display() {
        x_.reset();
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    // Ends the run from outside: a signal to the program, or an event of its window or display.
    void send(int event, unsigned long window = 0) {
        switch (event) {
        case kCloseWindow: close_window(window); break;
        case kDestroyWindow: x_->destroy_window(window); break;
        case kLoseDisplay: lose_display(); break;
        case kKillClient: x_->kill_client(window); break;
        default: kill(program_, event); break;
        }
    }

    // Ends the program if it still runs: a test that failed midway.
    void stop_program() {
        if (program_ > 0 && waitpid(program_, nullptr, WNOHANG) == 0) {
            kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
        }
    }

    void start(const std::string& program, const std::vector<std::string>& arguments = {},
               const StartOptions& options = {}) {
        // A program left running by a failed row would stay behind, maybe in a held write.
        stop_program();
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // What an earlier program of the test wrote is not taken for this one's.
        std::filesystem::remove(output_);
        std::filesystem::remove(output_ + ".err");
        program_ = spawn(command, output_, options);
    }
    std::string output() const { return read_text(output_); }
    std::string errors() const { return read_text(output_ + ".err"); }

    unsigned long find_window(const std::string& title) { return x_->find_window(title); }
    unsigned long wait_for_window(const std::string& title) {
        unsigned long window = 0;
        eventually([&] { return (window = find_window(title)) != 0; });
        return window;
    }

    // Sends the key presses (xdotool names) to the window after giving it the focus.
    void press(unsigned long window, const std::string& keys) {
        const std::string command = "xdotool windowfocus " + std::to_string(window) + " key --delay 30 " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void close_window(unsigned long window) { x_->close_window(window); }

    // True when every pixel of the cell shows the glyph, light grey on black, with the cursor
    // lines lit as well when cursor is set.
    static bool cell_shows(const std::vector<uint32_t>& image, int row, int column, char32_t character,
                           bool cursor = false) {
        const uint8_t* glyph = platform::glyph_shown_for(character);
        for (int line = 0; line < kCellHeight; ++line) {
            const uint8_t bits = (cursor && line >= kCursorFirstLine) ? 0xFF : glyph[line];
            for (int x = 0; x < kCellWidth; ++x) {
                const uint32_t pixel = image[static_cast<size_t>((row - 1) * kCellHeight + line) * kWidth +
                                             (column - 1) * kCellWidth + x];
                if (pixel != ((bits & (0x80 >> x)) ? kLightGrey : kBlack)) return false;
            }
        }
        return true;
    }
    // The rows of the window that another window lies over; all of them when either cannot be found.
    RowSpan rows_under(unsigned long window, unsigned long over) {
        int left = 0, top = 0, over_left = 0, over_top = 0, width = 0, height = 0;
        if (!x_->position(window, left, top) || !x_->position(over, over_left, over_top) ||
            !x_->size(over, width, height))
            return {1, kRows};
        const int x = over_left - left, y = over_top - top;
        if (x >= kWidth || x + width <= 0 || y >= kHeight || y + height <= 0) return {};
        return {std::max(1, y / kCellHeight + 1), std::min(kRows, (y + height - 1) / kCellHeight + 1)};
    }
    // True when the window shows the rows (the rest blank), glyph by glyph; hidden rows are not
    // looked at.
    bool screen_shows(unsigned long window, const std::vector<std::string>& rows, RowSpan hidden = {}) {
        const std::vector<uint32_t> image = x_->pixels(window, kWidth, kHeight);
        if (image.empty()) return false;
        bool same = true;
        for (int row = 1; row <= kRows && same; ++row) {
            if (hidden.holds(row)) continue;
            // The rows are UTF-8, one cell per character.
            const std::string text = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
            size_t at = 0;
            for (int column = 1; column <= 80 && same; ++column) {
                char32_t c = ' ';
                if (at < text.size()) {
                    const Utf8Character next = utf8_character_at(text, at);
                    c = next.code;
                    at += next.length;
                }
                same = cell_shows(image, row, column, c);
            }
        }
        return same;
    }
    bool cursor_shown(unsigned long window, int row, int column, uint8_t character) {
        const std::vector<uint32_t> image = x_->pixels(window, kWidth, kHeight);
        if (image.empty()) return false;
        return cell_shows(image, row, column, character, true);
    }

    TempDir dir_;
    std::string output_ = dir_ / "stdout.txt";
    std::string display_name_;
    std::unique_ptr<X11Client> x_;
    pid_t server_ = -1;
    pid_t program_ = -1;
};

TEST_F(WindowTest, OpensUntitledAt640x400ShowsTheScreenAndEndsOnAKeyAtThePrompt) {
    const std::vector<std::string> rows = headless_rows("Klangschaufel");
    ASSERT_EQ(rows.size(), 25u);
    ASSERT_EQ(rows[24], "Press any key to continue");
    start(std::string(DUVER_BIN_DIR) + "/Klangschaufel");
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    int width = 0, height = 0;
    ASSERT_TRUE(x_->size(window, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // The banner, the hint and the prompt, glyph by glyph.
    EXPECT_TRUE(eventually([&] { return screen_shows(window, rows); }));
    EXPECT_FALSE(screen_shows(window, {"something else"}));
    press(window, "space");
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

TEST_F(WindowTest, KeysArriveAsCharactersOrZeroAndScanCode) {
    start(DUVER_WINDOW_PROBE);
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
    press(window, "a A 7 Return BackSpace Tab Escape Up Down Left Right Home End Prior Next Insert Delete F1 F10 ctrl+c q");
    ASSERT_TRUE(eventually([&] { return has_line(output(), "loop ended"); })) << output();
    const std::string expected =
        "ready\nkey 97\nkey 65\nkey 55\nkey 13\nkey 8\nkey 9\nkey 27\nkey 0 72\nkey 0 80\nkey 0 75\nkey 0 77\n"
        "key 0 71\nkey 0 79\nkey 0 73\nkey 0 81\nkey 0 82\nkey 0 83\nkey 0 59\nkey 0 68\nkey 3\nkey 113\nloop ended\n";
    EXPECT_EQ(output(), expected);
    // The end prompt takes the next key.
    press(window, "x");
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

TEST_F(WindowTest, ClosingTheWindowAtAMenuEndsWithoutThePrompt) {
    start(DUVER_WINDOW_PROBE);
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
    close_window(window);
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_FALSE(has_line(output(), "loop ended"));
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

TEST_F(WindowTest, CtrlBreakAndCtrlScrollLockEndWithoutThePrompt) {
    for (const char* keys : {"ctrl+Pause", "ctrl+Scroll_Lock"}) {
        SCOPED_TRACE(keys);
        start(DUVER_WINDOW_PROBE);
        const unsigned long window = wait_for_window("Untitled");
        ASSERT_NE(window, 0u) << errors();
        ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
        press(window, keys);
        EXPECT_EQ(exit_code(program_), 0);
        EXPECT_EQ(output(), "ready\n");
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
        ASSERT_TRUE(eventually([&] { return find_window("Untitled") == 0; }));
    }
}

TEST_F(WindowTest, PauseHoldsTheRunUntilTheNextKeyWhichIsNotBuffered) {
    for (const char* pause : {"Pause", "ctrl+Num_Lock"}) {
        SCOPED_TRACE(pause);
        start(DUVER_WINDOW_PROBE);
        const unsigned long window = wait_for_window("Untitled");
        ASSERT_NE(window, 0u) << errors();
        ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
        press(window, std::string(pause) + " x y q");
        ASSERT_TRUE(eventually([&] { return has_line(output(), "loop ended"); })) << output();
        EXPECT_EQ(output(), "ready\nkey 121\nkey 113\nloop ended\n");
        close_window(window);
        EXPECT_EQ(exit_code(program_), 0);
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
        ASSERT_TRUE(eventually([&] { return find_window("Untitled") == 0; }));
    }
}

TEST_F(WindowTest, MissingFileShowsTheDialogYesGoesOnNoEnds) {
    for (const char* answer : {"Return", "Escape"}) {
        SCOPED_TRACE(answer);
        start(DUVER_WINDOW_PROBE, {dir_ / "missing.reu"});
        const unsigned long window = wait_for_window("Untitled");
        ASSERT_NE(window, 0u) << errors();
        const unsigned long box = wait_for_window("Unhandled Error #53");
        ASSERT_NE(box, 0u) << errors();
        EXPECT_EQ(output(), "");  // the routine waits for the answer
        // Keys typed into the window while the box is open are dropped.
        press(window, "z");
        press(box, answer);
        if (std::string(answer) == "Return") {
            ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); })) << output();
            press(window, "q");
            ASSERT_TRUE(eventually([&] { return has_line(output(), "loop ended"); })) << output();
            EXPECT_EQ(output(), "after open\nready\nkey 113\nloop ended\n");
            press(window, "space");
        }
        EXPECT_EQ(exit_code(program_), 0);
        if (std::string(answer) == "Escape") {
            EXPECT_EQ(output(), "");
        }
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
    }
}

// The editor through the real window: a menu key, typed digits and Enter reach its number
// question, and the save writes what they asked for.
TEST_F(WindowTest, TypedDigitsAndEnterReachTheEditorsNumberQuestion) {
    const Bytes music = music_bytes(3, 5);
    write_file(dir_ / "lied 3.frev", music);
    start(std::string(DUVER_BIN_DIR) + "/Kappmesser", {dir_ / "lied 3.frev"});
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    press(window, "1");  // cut frames from the start of the music
    std::this_thread::sleep_for(300ms);
    press(window, "2 Return");  // two of the three
    std::this_thread::sleep_for(300ms);
    press(window, "9");  // save
    const std::string saved = dir_ / "lied bearbeitet 1.frev";
    ASSERT_TRUE(eventually([&] { return file_exists(saved); })) << errors();
    press(window, "space");
    EXPECT_EQ(exit_code(program_), 0);
    // The start of the music is the end of the file: the first frame is what stays.
    EXPECT_EQ(read_file(saved), Bytes(music.begin(), music.begin() + 25));
    EXPECT_EQ(read_file(dir_ / "lied 3.frev"), music);
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

// A real program's failing open: the extractor's two dialogs for a missing image, then its line.
TEST_F(WindowTest, TheExtractorsDialogsForAMissingImage) {
    start(std::string(DUVER_BIN_DIR) + "/Klangschaufel", {dir_ / "fehlt.reu"});
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    const unsigned long open_box = wait_for_window("Unhandled Error #53");
    ASSERT_NE(open_box, 0u) << errors();
    press(open_box, "Return");
    const unsigned long length_box = wait_for_window("Unhandled Error #52");
    ASSERT_NE(length_box, 0u) << errors();
    press(length_box, "Return");
    std::vector<std::string> rows = headless_rows_for("Klangschaufel", {"--answer", "yes", "--answer", "yes", "--", dir_ / "fehlt.reu"});
    EXPECT_TRUE(eventually([&] { return screen_shows(window, rows); }));
    press(window, "space");
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

// Names as the user reads them, pixel for pixel: umlauts, the letters of Central Europe, Greek
// and Cyrillic with their own glyphs, "?" for what the font lacks.
TEST_F(WindowTest, NamesShowTheirLettersAndAQuestionMarkForWhatTheFontLacks) {
    struct Name {
        const char* stem;
        const char* shown;
    };
    const std::vector<Name> names = {
        {"Gr\u00FC\u00DFe", "Gr\u00FC\u00DFe"},
        {"\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A"},
        {"P\u0159\u00EDli\u0161", "P\u0159\u00EDli\u0161"},
        {"\u039C\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE", "\u039C\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE"},
        {"\u041C\u0443\u0437\u044B\u043A\u0430", "\u041C\u0443\u0437\u044B\u043A\u0430"},
        {"Lied\u6B4C", "Lied?"},  // a CJK character: no glyph in the font
    };
    constexpr size_t kFirstNameRow = 5;  // below the banner and the hint
    std::vector<std::string> files;
    for (const Name& name : names) {
        files.push_back(dir_ / (std::string(name.stem) + ".reu"));
        write_file(files.back(), {1});
    }
    start(std::string(DUVER_BIN_DIR) + "/Klangschaufel", files);
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    const std::vector<std::string> rows = headless_rows_for("Klangschaufel", files);
    ASSERT_GE(rows.size(), kFirstNameRow + names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rows[kFirstNameRow + i],
                  "Datei " + std::string(names[i].shown) + " ist nicht 16 MB gross und wird uebersprungen.");
    EXPECT_TRUE(eventually([&] { return screen_shows(window, rows); }));
    press(window, "space");
    EXPECT_EQ(exit_code(program_), 0);
}

// The error dialog opens over a screen that already shows every line printed before it: while
// the box is open, each row it leaves in view is the runner's row at that dialog (a No ends the
// runner's run there). Once right after the banner at the start of a run, once right after the
// line for the image before the missing one.
TEST_F(WindowTest, TheDialogOpensOverEverythingPrintedBeforeIt) {
    Image image;
    image.add_pictures(2);
    image.set_music(music_bytes(10));
    image.save(dir_ / "voll.reu");
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        std::string caption;
    };
    const Case cases[] = {
        {"Kappmesser", {dir_ / "nirgends/lied.frev"}, "Unhandled Error #76"},
        {"Klangschaufel", {dir_ / "voll.reu", dir_ / "fehlt.reu"}, "Unhandled Error #53"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<std::string> runner_arguments{"--answer", "no", "--"};
        runner_arguments.insert(runner_arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::vector<std::string> rows = headless_rows_for(c.program, runner_arguments);
        int last_printed = 0;
        for (int row = 1; row <= static_cast<int>(rows.size()); ++row)
            if (!rows[row - 1].empty()) last_printed = row;
        ASSERT_GT(last_printed, 0);

        start(std::string(DUVER_BIN_DIR) + "/" + c.program, c.arguments);
        const unsigned long window = wait_for_window("Untitled");
        ASSERT_NE(window, 0u) << errors();
        const unsigned long box = wait_for_window(c.caption);
        ASSERT_NE(box, 0u) << errors();
        const RowSpan hidden = rows_under(window, box);
        ASSERT_GT(hidden.first, last_printed) << "the box hides the lines this test looks for";
        EXPECT_TRUE(eventually([&] { return screen_shows(window, rows, hidden); }));
        EXPECT_NE(find_window(c.caption), 0u);  // still open: the screen was seen under the box
        press(box, "Escape");
        EXPECT_EQ(exit_code(program_), 0);
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
    }
}

TEST_F(WindowTest, TheTextCursorShowsOnlyWhenAsked) {
    start(DUVER_WINDOW_PROBE);
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
    // "Fensterprobe" on row 1; the cursor waits at row 2, column 1.
    EXPECT_TRUE(eventually([&] { return screen_shows(window, {"Fensterprobe"}); }));
    EXPECT_FALSE(cursor_shown(window, 2, 1, ' '));
    press(window, "c");
    EXPECT_TRUE(eventually([&] { return cursor_shown(window, 2, 1, ' '); }));
    press(window, "c");
    EXPECT_TRUE(eventually([&] { return screen_shows(window, {"Fensterprobe"}); }));
    close_window(window);
    EXPECT_EQ(exit_code(program_), 0);
}

TEST_F(WindowTest, NoDisplayGivesExitCode1) {
    unsetenv("WAYLAND_DISPLAY");
    // SDL's drivers that show nothing count as no display, also when one is chosen by name.
    for (const char* driver : {"offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_VIDEODRIVER", driver, 1);
        start(DUVER_WINDOW_PROBE);
        EXPECT_EQ(exit_code(program_), 1);
        EXPECT_EQ(output(), "");
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    start(DUVER_WINDOW_PROBE);
    EXPECT_EQ(exit_code(program_), 1);
    EXPECT_EQ(output(), "");
    EXPECT_NE(errors().find("no window can be opened"), std::string::npos) << errors();
}

// Like a closed window: the run ends without the prompt, with exit code 0.
TEST_F(WindowTest, TheProcessEndsWhenTheXServerGoesAway) {
    start(DUVER_WINDOW_PROBE);
    ASSERT_NE(wait_for_window("Untitled"), 0u) << errors();
    ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
    lose_display();
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_FALSE(has_line(output(), "loop ended"));
}

// An end from outside while the dialog for a failed write waits: the music file cut short by a
// full medium is removed, the image stays as it was, and the process and its box are gone within
// seconds, after a signal as that signal ends a process, after the loss of the display or of the
// window like a closed window. The box holds the window's thread, so the window's destruction
// must be heard without it; a signal after it joins that end.
TEST_F(WindowTest, AnEndFromOutsideWhileTheDialogWaitsLeavesNothingUnfinished) {
    const BoxProcessAdopted adopted;
    ASSERT_TRUE(adopted.on);
    struct Case {
        std::vector<int> events;  // 100 ms apart
        int status;
    };
    const Case cases[] = {
        {{SIGINT}, 128 + SIGINT},
        {{SIGTERM}, 128 + SIGTERM},
        {{SIGHUP}, 128 + SIGHUP},
        {{kLoseDisplay}, 0},
        {{kDestroyWindow}, 0},
        {{kKillClient}, 0},
        {{kDestroyWindow, SIGINT}, 0},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const int event : c.events) name += (name.empty() ? "" : ", then ") + event_name(event);
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string place = dir / "klein";
        std::filesystem::create_directory(place);
        SmallMount mount(place, "20m");  // the image fits, its music only in part
        if (!mount.mounted()) GTEST_SKIP() << "cannot mount a small folder here";
        const AtScopeEnd stop{[&] { stop_program(); }};  // a program still running keeps the mount busy
        Image image;
        image.set_music(music_bytes(kMaxMusicFrames));
        image.save(place + "/voll.reu");
        const std::string unfinished = place + "/voll " + std::to_string(kMaxMusicFrames) + ".frev";

        if (!x_) start_x_server();
        start(std::string(DUVER_BIN_DIR) + "/Klangschaufel", {place + "/voll.reu"});
        const unsigned long window = wait_for_window("Untitled");
        ASSERT_NE(wait_for_window("Unhandled Error #75"), 0u) << errors();
        ASSERT_TRUE(file_exists(unfinished));
        const std::vector<pid_t> boxes = children_of(program_);
        ASSERT_EQ(boxes.size(), 1u);
        for (size_t i = 0; i < c.events.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(100ms);
            send(c.events[i], window);
        }

        EXPECT_EQ(exit_code(program_), c.status);
        EXPECT_TRUE(process_ended(boxes[0], 5s)) << "the box's process stayed";
        EXPECT_FALSE(file_exists(unfinished));
        EXPECT_TRUE(read_file(place + "/voll.reu") == image.bytes);
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
        if (x_) {  // the box is gone with its program
            EXPECT_TRUE(eventually([&] { return find_window("Unhandled Error #75") == 0; }));
        }
    }
}

// A signal the program was started to ignore (nohup, a script's background job) stays ignored,
// at the editor's menu and while the dialog waits; another end signal still ends the run, with
// its own status.
TEST_F(WindowTest, ASignalIgnoredFromTheStartStaysIgnored) {
    const std::string music = dir_ / "lied.frev";
    write_file(music, music_bytes(3));
    const std::vector<std::string> menu = headless_rows_for("Kappmesser", {music});
    struct Case {
        int ignored;
        int ending;
        std::string program;
        std::string argument;
        std::string caption;  // the window the program waits in
    };
    const Case cases[] = {
        {SIGINT, SIGTERM, "Kappmesser", music, "Untitled"},
        {SIGTERM, SIGHUP, "Kappmesser", music, "Untitled"},
        {SIGHUP, SIGINT, "Kappmesser", music, "Untitled"},
        {SIGHUP, SIGTERM, "Klangschaufel", dir_ / "fehlt.reu", "Unhandled Error #53"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.ignored)) + " ignored, in " + c.program);
        start(std::string(DUVER_BIN_DIR) + "/" + c.program, {c.argument}, {{}, {c.ignored}});
        const unsigned long window = wait_for_window(c.caption);
        ASSERT_NE(window, 0u) << errors();
        if (c.program == "Kappmesser") {
            ASSERT_TRUE(eventually([&] { return screen_shows(window, menu); }));
        }
        kill(program_, c.ignored);
        EXPECT_FALSE(exit_code(program_, 1s).has_value()) << "the ignored signal ended the run";
        EXPECT_NE(find_window(c.caption), 0u);
        kill(program_, c.ending);
        EXPECT_EQ(exit_code(program_), 128 + c.ending);
        EXPECT_TRUE(eventually([&] { return find_window(c.caption) == 0; }));
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
    }
}

class HeldWriteTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        image_.set_music(music_bytes(kMaxMusicFrames));
        image_.save(input_);
    }

    // Klangschaufel extracts the image's music; its music file's write is held: for so many
    // milliseconds, or "forever".
    void start_held(const char* hold) {
        if (!x_) start_x_server();
        start(std::string(DUVER_BIN_DIR) + "/Klangschaufel", {input_},
              {{{"LD_PRELOAD", DUVER_FAIL_READ_SHIM}, {"DUVER_HOLD_WRITE", hold}}, {}});
        ASSERT_NE(window_ = wait_for_window("Untitled"), 0u) << errors();
        ASSERT_TRUE(eventually([&] { return errors().find("write held") != std::string::npos; })) << errors();
    }

    Image image_;
    const std::string input_ = dir_ / "voll.reu";
    const std::string music_ = dir_ / ("voll " + std::to_string(kMaxMusicFrames) + ".frev");
    unsigned long window_ = 0;
};

// The several signals and events of one end from outside (a logout, a closed terminal, a desktop
// that goes) are one request: the run waits for the held write, then ends with the status of the
// first request, its begun music file removed and the image only read.
TEST_F(HeldWriteTest, TheSignalsOfOneEventEndTheRunAfterTheWrite) {
    struct Step {
        int event;
        std::chrono::milliseconds then;  // the time before the next step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int status;
        int or_status = -1;  // signals sent together are taken in the order the system hands them over
    };
    const Case cases[] = {
        {"a logout: SIGTERM with SIGHUP", {{SIGTERM, 0ms}, {SIGHUP, 0ms}}, 128 + SIGTERM, 128 + SIGHUP},
        {"a stopped job's terminal closed: SIGSTOP, then SIGHUP, SIGCONT, SIGTERM",
         {{SIGSTOP, 100ms}, {SIGHUP, 0ms}, {SIGCONT, 0ms}, {SIGTERM, 0ms}},
         128 + SIGHUP},
        {"a desktop logout: the display lost, then SIGHUP", {{kLoseDisplay, 100ms}, {SIGHUP, 0ms}}, 0},
        {"kill, then Ctrl+C 400 ms later", {{SIGTERM, 400ms}, {SIGINT, 0ms}}, 128 + SIGTERM},
        {"SIGHUP twice, 400 ms apart", {{SIGHUP, 400ms}, {SIGHUP, 0ms}}, 128 + SIGHUP},
        {"the window destroyed by another program", {{kDestroyWindow, 0ms}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_held("2000");
        for (const Step& step : c.steps) {
            send(step.event, window_);
            std::this_thread::sleep_for(step.then);
        }
        EXPECT_FALSE(exit_code(program_, 300ms).has_value()) << "the end did not wait for the write";
        const std::optional<int> status = exit_code(program_, 5s);
        EXPECT_TRUE(status == c.status || status == c.or_status) << status.value_or(-1);
        EXPECT_FALSE(file_exists(music_));
        EXPECT_TRUE(read_file(input_) == image_.bytes);
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
        std::filesystem::remove(music_);
    }
}

// A write that never returns (a hung network share) holds every request but the user's own
// repeat: Ctrl+C or kill again, at least a moment after the first of its kind, ends the process
// at once, as that signal ends a process. The image is only read.
TEST_F(HeldWriteTest, OnlyTheUsersRepeatEndsAWriteThatNeverReturns) {
    struct Case {
        std::vector<int> waiting;  // each leaves the program waiting for the write
        int ending;                // ends it at once
    };
    const Case cases[] = {
        {{SIGTERM}, SIGTERM},
        {{SIGINT}, SIGINT},
        {{kCloseWindow, SIGINT}, SIGINT},
        {{SIGTERM, SIGINT}, SIGTERM},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const int event : c.waiting) name += event_name(event) + ", ";
        SCOPED_TRACE(name + "then " + event_name(c.ending));
        start_held("forever");
        for (const int event : c.waiting) {
            send(event, window_);
            EXPECT_FALSE(exit_code(program_, 1s).has_value()) << event_name(event) << " did not wait";
        }
        send(c.ending, window_);
        EXPECT_EQ(exit_code(program_, 5s), 128 + c.ending);
        EXPECT_TRUE(read_file(input_) == image_.bytes);
        EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
        std::filesystem::remove(music_);
    }
}

// A window destroyed by another program at the editor's menu ends the run like a closed one.
TEST_F(WindowTest, AWindowDestroyedAtAMenuEndsLikeAClosedOne) {
    const std::string music = dir_ / "lied.frev";
    write_file(music, music_bytes(3));
    const std::vector<std::string> menu = headless_rows_for("Kappmesser", {music});
    start(std::string(DUVER_BIN_DIR) + "/Kappmesser", {music});
    const unsigned long window = wait_for_window("Untitled");
    ASSERT_NE(window, 0u) << errors();
    ASSERT_TRUE(eventually([&] { return screen_shows(window, menu); }));
    x_->destroy_window(window);
    EXPECT_EQ(exit_code(program_), 0);
    EXPECT_TRUE(read_file(music) == music_bytes(3));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 3);  // and stdout, stderr
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

// SDL shows the box in a process of its own. It answers the end signals as any process does, and
// it goes with its program, also when that is killed with SIGKILL.
TEST_F(WindowTest, TheBoxGoesWithItsProgramAlsoAfterSigkill) {
    const BoxProcessAdopted adopted;
    ASSERT_TRUE(adopted.on);
    start(std::string(DUVER_BIN_DIR) + "/Klangschaufel", {dir_ / "fehlt.reu"});
    ASSERT_NE(wait_for_window("Unhandled Error #53"), 0u) << errors();
    const std::vector<pid_t> boxes = children_of(program_);
    ASSERT_EQ(boxes.size(), 1u);
    const pid_t box = boxes[0];
    EXPECT_EQ(blocked_signals(box) & (signal_bit(SIGINT) | signal_bit(SIGTERM) | signal_bit(SIGHUP)), 0u);
    kill(program_, SIGKILL);
    EXPECT_EQ(exit_code(program_), 128 + SIGKILL);
    EXPECT_EQ(exit_code(box, 5s), 128 + SIGKILL);
    EXPECT_TRUE(eventually([&] { return find_window("Unhandled Error #53") == 0; }));
}

// A signal at a menu, with nothing unfinished, ends the program within a moment too.
TEST_F(WindowTest, ASignalAtAMenuEndsTheProgram) {
    start(DUVER_WINDOW_PROBE);
    ASSERT_NE(wait_for_window("Untitled"), 0u) << errors();
    ASSERT_TRUE(eventually([&] { return has_line(output(), "ready"); }));
    kill(program_, SIGTERM);
    EXPECT_EQ(exit_code(program_), 128 + SIGTERM);
    EXPECT_FALSE(has_line(output(), "loop ended"));
}

}  // namespace
}  // namespace duver::test
