// Whole runs of the music editor through the headless runner: loading and its refusals, the
// menu, every edit with its questions and reports, saving and discarding.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "edit/edits.hpp"
#include "edit/kappmesser.hpp"
#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

using Args = std::vector<std::string>;

// Drives the Kappmesser music editor through run_program with scripted keys, typed answers and
// dialog answers, then compares the printed lines and the bytes of the dropped file and the saved
// one. Music files are rows of kFrame-byte frames. The expectations show that file order runs from
// the music's end to its start: a cut from the start keeps the first file frames, and silence
// before the music goes to the file's end. Most runs also check that the dropped file keeps its
// bytes. Two tests call find_frame_count_suffix and fade_step directly.
constexpr size_t kFrame = 25;
// Offset of the volume byte in each frame, the last of its 25 bytes. The volume is its low four
// bits and the edits keep the high four, so frame f's volume sits at f * kFrame + kVolume.
constexpr size_t kVolume = 24;

const std::string kCredit = "Duver-Werkzeuge (2026)";
// The same banner the frame test expects, followed by its blank row.
const std::vector<std::string> kBanner = {
    "   Kappmesser - Tool zum Kuerzen von *.frev-Dateien des Klangschaufels",
    "-+" + std::string(24, '-') + " " + kCredit + " " + std::string(27, '-') + "+-",
    "",
};
// Menu before any edit, items 1 to 8 only. Its three trailing blank rows stay when other parts
// follow it in screen_of and are dropped when it comes last.
const std::vector<std::string> kFirstMenu = {
    "",
    "(1) Frames vom Anfang der Musik wegschneiden",
    "(2) Frames vom Ende der Musik wegschneiden",
    "",
    "(3) Lautstaerke normalisieren (auf Wert 15)",
    "(4) Lautstaerke auf gewuenschten Wert einstellen",
    "",
    "(5) Musik einblenden",
    "(6) Musik ausblenden",
    "",
    "(7) Stille (Pause) vor der Musik einfuegen",
    "(8) Stille (Pause) nach der Musik einfuegen",
    "",
    "Was moechtest du tun ? (Auswahl 1-8)",
    "",
    "",
    "",
};
// Tail of every later menu, from item 8 on. The first 11 rows of kFirstMenu, up to item 7, come
// before it, and items 9 and 0 appear only here.
const std::vector<std::string> kLaterMenuEnd = {
    "(8) Stille (Pause) nach der Musik einfuegen",
    "",
    "(9) bearbeitete frev-Datei speichern und Programm beenden",
    "(0) Aenderungen verwerfen und Programm beenden",
    "",
    "Was moechtest du tun ? (Auswahl 1-9 oder 0)",
    "",
    "",
    "",
};
// Shown for a wrong or differently cased extension, for a name given twice and for a name without
// a dot, as RefusesOtherTypesAndSecondNames checks.
const std::vector<std::string> kWrongType = {
    "Mehrere Dateien oder falschen Dateityp ausgewaehlt.",
    "Bitte nur eine frev-Datei auf die Kappmesser_v01.exe",
    "per Drag & Drop ziehen !",
};

// Menu keys, typed without Enter.
Args keys(const std::string& text) { return {"--type", text}; }
// An answer to a question: the text and Enter.
Args answer(const std::string& text) {
    Args args;
    // An empty text sends Enter alone. The volume question takes that as 0, while the fade, cut
    // and silence questions ask again.
    if (!text.empty()) args = {"--type", text};
    args.insert(args.end(), {"--key", "enter"});
    return args;
}
Args key(const std::string& name) { return {"--key", name}; }

// Joins the script parts in order, then "--", then the file names, so a file name that begins with
// dashes is not read as a runner option.
RunOutput edit(const std::vector<std::string>& files, std::initializer_list<Args> script) {
    Args args;
    for (const Args& part : script) args.insert(args.end(), part.begin(), part.end());
    args.push_back("--");
    args.insert(args.end(), files.begin(), files.end());
    return run_program("Kappmesser", args);
}
RunOutput edit(const std::string& file, std::initializer_list<Args> script) {
    return edit(std::vector<std::string>{file}, script);
}

// The lines of the run in the order printed: scrolled rows and the print area, without the
// blank rows at the bottom, the prompt row and what follows the screen.
std::vector<std::string> printed(const RunOutput& out) {
    std::vector<std::string> lines;
    for (const std::string& line : out.lines) {
        // rfind(prefix, 0) == 0 matches only at position 0, so this is a prefix test. A run that
        // opens a dialog is compared only up to the dialog.
        if (line == "Press any key to continue" || line.rfind("END ", 0) == 0 || line.rfind("DIALOG ", 0) == 0) break;
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// True when the lines stand in the output one after the other.
bool has_block(const RunOutput& out, const std::vector<std::string>& block) {
    // Searches all lines, including the dialog and END lines, for the block as one unbroken run;
    // blank lines in the block must match too.
    return std::search(out.lines.begin(), out.lines.end(), block.begin(), block.end()) != out.lines.end();
}
int count_of(const RunOutput& out, const std::string& line) {
    // Counts whole-line matches only, never parts of a line.
    return static_cast<int>(std::count(out.lines.begin(), out.lines.end(), line));
}

// The parts one after the other; blank lines at the end go, as printed() drops them.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    // Also joins argument lists, since Args is the same vector type, as concat({keys("4"),
    // answer("0")}) does.
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
std::vector<std::string> screen_of(std::initializer_list<std::vector<std::string>> parts) {
    // Drops the same trailing blanks that printed() drops, so both sides compare equal.
    std::vector<std::string> all = concat(parts);
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
}
// A question line with an empty answer, as the runner shows it: without its last blank.
std::string unanswered(const std::string& question) { return question.substr(0, question.size() - 1); }

Bytes frames_of(const Bytes& music, size_t first, size_t count) {
    // Bytes of frames first to first + count - 1: frames_of(music, 34, 1200) takes bytes 850 to
    // 30849. The range must lie inside music.
    return Bytes(music.begin() + static_cast<long>(first * kFrame), music.begin() + static_cast<long>((first + count) * kFrame));
}

// ---- loading ----

TEST(KappmesserLoad, ShowsTheLengthAndTheFirstMenu) {
    TempDir dir;
    const std::string file = dir / "demo 1234.frev";
    const Bytes music = music_bytes(1234);
    write_file(file, music);
    // With an empty script the menu waits for a key until the runner closes the window, so the
    // last line is END closed instead of the prompt.
    const RunOutput out = edit(file, {});
    EXPECT_EQ(printed(out), screen_of({kBanner, {"Die frev-Datei hat eine Laenge von 1234 Frames."}, kFirstMenu}))
        << out.text;
    EXPECT_EQ(out.lines.back(), "END closed");  // the menu waited for a key and the window closed
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserLoad, TakesEveryMusicExtension) {
    // The plain extension, the _C8 one, the longer frevx and a name with a blank are each taken
    // and left unchanged.
    for (const char* name : {"demo.frev", "demo.frev_C8", "demo.frevx", "mit blank.frev"}) {
        TempDir dir;
        const std::string file = dir / name;
        write_file(file, music_bytes(2));
        const RunOutput out = edit(file, {});
        EXPECT_TRUE(out.contains_line("Die frev-Datei hat eine Laenge von 2 Frames.")) << name << "\n" << out.text;
        EXPECT_EQ(read_file(file), music_bytes(2));
    }
}

TEST(KappmesserLoad, RefusesOtherTypesAndSecondNames) {
    TempDir dir;
    // Except for ohne-punkt, every name exists, so each refusal follows from the names alone.
    for (const char* name : {"demo.FREV", "demo.fre", "demo.txt", "a.frev", "song.alt final.frev"})
        write_file(dir / name, music_bytes(3));
    const std::vector<std::vector<std::string>> runs = {
        {dir / "demo.FREV"}, {dir / "demo.fre"}, {dir / "demo.txt"},
        {dir / "a.frev", dir / "a.frev"}, {dir / "song.alt final.frev"}, {"ohne-punkt"},
    };
    for (const auto& files : runs) {
        const RunOutput out = edit(files, {});
        EXPECT_EQ(printed(out), screen_of({kBanner, kWrongType})) << files[0] << "\n" << out.text;
        EXPECT_EQ(out.lines.back(), "END prompt");
    }
    for (const char* name : {"demo.FREV", "demo.fre", "demo.txt", "a.frev", "song.alt final.frev"})
        EXPECT_EQ(read_file(dir / name), music_bytes(3)) << name;
}

TEST(KappmesserLoad, RefusesLengthsOfNoWholeFrameAndASingleFrame) {
    struct Case {
        size_t length;
        std::vector<std::string> message;
    };
    // 0, 24 and 26 bytes are no whole, nonzero number of 25-byte frames. 25 bytes are a single
    // frame, which has nothing to cut, and the run stops at the prompt without showing the menu.
    const Case cases[] = {
        {0, {"Ungueltige Laenge der frev-Datei."}},
        {24, {"Ungueltige Laenge der frev-Datei."}},
        {26, {"Ungueltige Laenge der frev-Datei."}},
        {25, {"Die Datei enthaelt nur noch 1 Frame.", "Hier gibt es nichts mehr zu schneiden."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir / "kurz.frev";
        const Bytes bytes(c.length, 0x5A);
        write_file(file, bytes);
        const RunOutput out = edit(file, {});
        EXPECT_EQ(printed(out), screen_of({kBanner, c.message})) << c.length << "\n" << out.text;
        EXPECT_EQ(out.lines.back(), "END prompt");
        EXPECT_EQ(read_file(file), bytes);
    }
}

TEST(KappmesserLoad, AFileLongerThanTheBufferLoadsWhole) {
    TempDir dir;
    const std::string file = dir / "lang.frev";
    const int64_t frames = kImageSize / static_cast<int64_t>(kFrame) + 1;  // 671,089: 9 bytes past the buffer
    const Bytes music = music_bytes(frames);
    write_file(file, music);
    // Cut one frame from the music's end and save. That end is file frame 0, so the saved file
    // holds file frames 1 to 671088.
    const RunOutput out = edit(file, {keys("2"), answer("1"), keys("9")});
    EXPECT_TRUE(out.contains_line("Die frev-Datei hat eine Laenge von 671089 Frames.")) << out.text;
    // The stem "lang" carries no count, so the new count 671088 follows " bearbeitet ".
    EXPECT_TRUE(read_file(dir / "lang bearbeitet 671088.frev") == frames_of(music, 1, static_cast<size_t>(frames) - 1));
    EXPECT_TRUE(read_file(file) == music);
}

TEST(KappmesserLoad, RefusesMoreFramesThanTheCountCanHold) {
    // 2^24 + 1 frames: a sparse file, refused before anything is read.
    TempDir dir;
    const std::string file = dir / "riesig.frev";
    write_file(file, {});
    // Resizing an empty file gives 16777217 frames of 25 bytes, 419430425 bytes, without writing
    // them.
    std::filesystem::resize_file(file, (16777216 + 1) * kFrame);
    const RunOutput out = edit(file, {});
    EXPECT_EQ(printed(out), screen_of({kBanner, {"Die frev-Datei ist zu lang (mehr als 16777216 Frames)."}})) << out.text;
    // The file keeps the size it was given.
    EXPECT_EQ(std::filesystem::file_size(file), (16777216 + 1) * kFrame);
}

TEST(KappmesserLoad, AMissingFileIsNotCreated) {
    TempDir dir;
    const std::string file = dir / "fehlt.frev";
    // Two scripted yes answers, one for each error dialog. After both, the run goes on and reports
    // an invalid length.
    const RunOutput out = edit(file, {{"--answer", "yes"}, {"--answer", "yes"}});
    EXPECT_TRUE(has_block(out, {"DIALOG Unhandled Error #53", "  Line: 31 (in main module)", "  File not found",
                                "  Continue?", "ANSWER yes", "DIALOG Unhandled Error #52",
                                "  Line: 32 (in main module)"}))
        << out.text;
    EXPECT_EQ(printed(out), screen_of({kBanner, {"Ungueltige Laenge der frev-Datei."}}));
    // No file of that name is left behind after the failed load.
    EXPECT_FALSE(file_exists(file));
}

TEST(KappmesserLoad, AMissingFolderOpensTheErrorDialogAtItsStep) {
    TempDir dir;
    // A missing folder opens its dialog at the same step as a missing file, and the second dialog
    // follows as before.
    const RunOutput out = edit(dir / "nirgends/demo.frev", {{"--answer", "yes"}, {"--answer", "yes"}});
    EXPECT_TRUE(has_block(out, {"DIALOG Unhandled Error #76", "  Line: 31 (in main module)", "  Path not found",
                                "  Continue?", "ANSWER yes", "DIALOG Unhandled Error #52",
                                "  Line: 32 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line("Ungueltige Laenge der frev-Datei."));
}

TEST(KappmesserLoad, FindsTheOldFrameCountSuffix) {
    struct Case {
        const char* stem;
        float frames;
        int digits;
    };
    // For "demo 01234" the leading zero counts, giving 5. A different frame count (1200) or digits
    // that do not end the stem give 0. Seven written with 21 digits counts all 21, while 20 nines
    // do not equal 7.
    const Case cases[] = {
        {"demo 1234", 1234, 4}, {"demo 01234", 1234, 5}, {"demo 1234", 1200, 0}, {"demo1234", 1234, 4},
        {"1234", 1234, 4},      {"demo 12 x", 12, 0},    {"demo", 7, 0},        {"", 7, 0},
        {"demo 000000000000000000007", 7, 21},           {"demo 99999999999999999999", 7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(find_frame_count_suffix(c.stem, c.frames), c.digits) << c.stem;
}

// ---- the menu ----

TEST(KappmesserMenu, DropsEveryKeyItDoesNotTake) {
    TempDir dir;
    const std::string file = dir / "demo.frev";
    const Bytes music = music_bytes(10);
    write_file(file, music);
    // 9 and 0 before the first edit, letters, Enter, arrows and function keys: all dropped.
    const RunOutput out = edit(file, {keys("90xA"), key("enter"), key("up"), key("f1"), key("escape"), keys("3"),
                                      keys("x"), key("down"), keys("0")});
    // The dropped keys leave no line: the first menu appears once, then the normalise report, the
    // later menu and the discard message.
    EXPECT_EQ(printed(out),
              screen_of({kBanner, {"Die frev-Datei hat eine Laenge von 10 Frames."}, kFirstMenu,
                      {"", "", "Die gesamte Musik wurde auf Lautstaerke 15 eingestellt.", ""}, {kFirstMenu.begin(), kFirstMenu.begin() + 11},
                      kLaterMenuEnd, {"Alle Aenderungen wurden verworfen."}}))
        << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserMenu, DiscardWritesNothing) {
    TempDir dir;
    const std::string file = dir / "demo 10.frev";
    const Bytes music = music_bytes(10);
    write_file(file, music);
    const RunOutput out = edit(file, {keys("1"), answer("3"), keys("7"), answer("5"), keys("0")});
    EXPECT_TRUE(out.contains_line("Alle Aenderungen wurden verworfen."));
    EXPECT_EQ(out.lines.back(), "END prompt");
    // After a cut, a silence and a discard, the folder still holds only the dropped file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(read_file(file), music);
}

// ---- the edits ----

TEST(KappmesserEdits, CutFromTheStartKeepsTheFirstFileFrames) {
    TempDir dir;
    const std::string file = dir / "demo 1234.frev";
    const Bytes music = music_bytes(1234);
    write_file(file, music);
    // The question offers 1 to 1233, one less than the 1234 frames, so at least one frame always
    // remains.
    const RunOutput out = edit(file, {keys("1"), answer("34"), keys("9")});
    EXPECT_TRUE(has_block(out, {"Wieviele Frames sollen vom Anfang abgeschnitten werden ( 1 - 1233 ) ? 34", "",
                                " 34 Frames wurden vom Anfang abgeschnitten.", " Restlaenge der Musik: 1200 Frames.", "",
                                ""}))
        << out.text;
    // After key 9 the later menu is followed by a blank line and the save report.
    EXPECT_TRUE(has_block(out, concat({kLaterMenuEnd, {"", "Neue frev-Datei erstellt.",
                                                        "Dateiname: demo bearbeitet 1200.frev"}})));
    // The stem's count 1234 equals the frame count, so it is replaced: "demo 1234" becomes "demo
    // bearbeitet 1200". The kept frames are the first 1200 in the file.
    EXPECT_EQ(read_file(dir / "demo bearbeitet 1200.frev"), frames_of(music, 0, 1200));
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, CutFromTheEndKeepsTheLastFileFrames) {
    TempDir dir;
    const std::string file = dir / "demo 1234.frev";
    const Bytes music = music_bytes(1234);
    write_file(file, music);
    const RunOutput out = edit(file, {keys("2"), answer("34"), keys("9")});
    EXPECT_TRUE(has_block(out, {"Wieviele Frames sollen vom Ende abgeschnitten werden ( 1 - 1233 ) ? 34", "",
                                " 34 Frames wurden vom Ende abgeschnitten.", " Restlaenge der Musik: 1200 Frames.", ""}))
        << out.text;
    // A cut from the music's end drops the first 34 file frames.
    EXPECT_EQ(read_file(dir / "demo bearbeitet 1200.frev"), frames_of(music, 34, 1200));
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, AnswersOutOfRangeAreAskedAgain) {
    TempDir dir;
    const std::string file = dir / "zwei.frev";
    const Bytes music = music_bytes(2);
    write_file(file, music);
    // Cuts and fades of a music of two frames take only 1; the volume only 0 to 15.
    const RunOutput out = edit(file, {keys("5"), answer("0"), answer("2"), answer("-1"), answer(""), answer("1"),
                                      keys("4"), answer("16"), answer("-1"), answer("15"),
                                      keys("2"), answer("2"), answer("1"), keys("9")});
    const std::string fade = "Ueber wieviele Frames soll die Musik eingeblendet werden ( 1 - 1 ) ? ";
    // Each refused answer stays on a line of its own before the question is asked again. The empty
    // answer appears without the question's trailing blank.
    EXPECT_TRUE(has_block(out, {fade + "0", fade + "2", fade + "-1", unanswered(fade), fade + "1", "", "",
                                "Die Musik wurde ueber 1 Frames eingeblendet.", ""}))
        << out.text;
    const std::string volume = "Auf welche Lautstaerke soll die Musik eingestellt werden ( 0 - 15 ) ? ";
    // The volume range is 0 to 15: 16 and -1 are asked again and 15 is taken.
    EXPECT_TRUE(has_block(out, {volume + "16", volume + "-1", volume + "15", "", "",
                                "Die gesamte Musik wurde auf Lautstaerke 15 eingestellt.", ""}));
    const std::string cut = "Wieviele Frames sollen vom Ende abgeschnitten werden ( 1 - 1 ) ? ";
    EXPECT_TRUE(has_block(out, {cut + "2", cut + "1", "", " 1 Frames wurden vom Ende abgeschnitten.",
                                " Restlaenge der Musik: 1 Frames."}));
    // The cut from the end leaves file frame 1. The later volume 15 overwrote the fade on that
    // frame and kept its high four bits.
    Bytes expected = frames_of(music, 1, 1);
    expected[kVolume] = static_cast<uint8_t>((expected[kVolume] & 0xF0) | 15);
    EXPECT_EQ(read_file(dir / "zwei bearbeitet 1.frev"), expected);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, VolumeEditsChangeOnlyTheLowFourBits) {
    struct Case {
        Args script;
        std::string report;
        uint8_t expected[3];
    };
    // Normalise sets 15, and an empty answer counts as 0, the same as typing 0. The start volumes
    // 0x00, 0x3A and 0xFF keep their high digits 0, 3 and F.
    const Case cases[] = {
        {keys("3"), "Die gesamte Musik wurde auf Lautstaerke 15 eingestellt.", {0x0F, 0x3F, 0xFF}},
        {concat({keys("4"), answer("0")}), "Die gesamte Musik wurde auf Lautstaerke 0 eingestellt.", {0x00, 0x30, 0xF0}},
        {concat({keys("4"), answer("")}), "Die gesamte Musik wurde auf Lautstaerke 0 eingestellt.", {0x00, 0x30, 0xF0}},
        {concat({keys("4"), answer("7")}), "Die gesamte Musik wurde auf Lautstaerke 7 eingestellt.", {0x07, 0x37, 0xF7}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir / "vol.frev";
        Bytes music = music_bytes(3);
        const uint8_t volumes[3] = {0x00, 0x3A, 0xFF};
        for (size_t f = 0; f < 3; ++f) music[f * kFrame + kVolume] = volumes[f];
        write_file(file, music);
        const RunOutput out = edit(file, {c.script, keys("9")});
        EXPECT_TRUE(has_block(out, {"", "", c.report, ""})) << out.text;
        Bytes expected = music;
        for (size_t f = 0; f < 3; ++f) expected[f * kFrame + kVolume] = c.expected[f];
        EXPECT_EQ(read_file(dir / "vol bearbeitet 3.frev"), expected) << c.report;
        EXPECT_EQ(read_file(file), music);
    }
}

// The worked examples of the fade rule: the volumes of the faded frames in file order.
TEST(KappmesserEdits, FadesGiveTheWorkedExamples) {
    struct Case {
        int reference;
        int n;
        std::vector<int> fade_out;  // file frames 0 to n - 1
        std::vector<int> fade_in;   // file frames F - n to F - 1
    };
    // With R 15 and n 4, q(x) = 1 + x * 14 / 4 gives 1, 4, 8 and 11. A fade-out writes q(x) to
    // file frame x, and a fade-in writes R - q(x) = 14, 11, 7, 4. With R 1 every q is 1, so a
    // fade-in gives 0.
    const Case cases[] = {
        {15, 4, {1, 4, 8, 11}, {14, 11, 7, 4}},
        {8, 10, {1, 1, 2, 3, 3, 4, 5, 5, 6, 7}, {7, 7, 6, 5, 5, 4, 3, 3, 2, 1}},
        {15, 1, {1}, {14}},
        {1, 5, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const bool out_fade : {true, false}) {
            TempDir dir;
            const std::string file = dir / "fade.frev";
            const size_t frames = static_cast<size_t>(c.n) + 3;
            Bytes music = music_bytes(static_cast<int64_t>(frames));
            // Every frame keeps high bits of its own; the faded frames' old volumes do not count.
            for (size_t f = 0; f < frames; ++f) music[f * kFrame + kVolume] = static_cast<uint8_t>(((f % 16) << 4) | (f * 5 % 16));
            // The reference is the first frame outside the fade: file frame n for a fade-out and F
            // - n - 1 for a fade-in.
            const size_t reference = out_fade ? static_cast<size_t>(c.n) : frames - static_cast<size_t>(c.n) - 1;
            // The low four bits are R; the high bits of 0x90 do not enter the expected volumes.
            music[reference * kFrame + kVolume] = static_cast<uint8_t>(0x90 | c.reference);
            write_file(file, music);
            // Key 6 fades out, key 5 fades in.
            const RunOutput out = edit(file, {keys(out_fade ? "6" : "5"), answer(std::to_string(c.n)), keys("9")});
            const std::string word = out_fade ? "ausgeblendet." : "eingeblendet.";
            EXPECT_TRUE(has_block(out, {"", "", "Die Musik wurde ueber " + std::to_string(c.n) + " Frames " + word, ""}))
                << out.text;
            Bytes expected = music;
            const size_t first = out_fade ? 0 : frames - static_cast<size_t>(c.n);
            const std::vector<int>& volumes = out_fade ? c.fade_out : c.fade_in;
            for (size_t x = 0; x < volumes.size(); ++x) {
                uint8_t& byte = expected[(first + x) * kFrame + kVolume];
                // Only the low four bits of each faded frame change.
                byte = static_cast<uint8_t>((byte & 0xF0) | volumes[x]);
            }
            // The stem "fade" has no count, so the new name carries the unchanged frame count n +
            // 3.
            EXPECT_EQ(read_file(dir / ("fade bearbeitet " + std::to_string(frames) + ".frev")), expected)
                << "R " << c.reference << " n " << c.n << (out_fade ? " out" : " in");
            EXPECT_EQ(read_file(file), music);
        }
    }
}

// fade_step(x, n, R) is the q(x) of the fade examples: fade_step(3, 4, 15) = 1 + 42 / 4 = 11.
// 2097151 is the largest n below 2^21.
TEST(KappmesserEdits, FadeStepRoundsThroughASinglePrecisionReal) {
    // Below 2^21 frames the step is 1 + x (R - 1) / n in whole numbers.
    for (const int64_t n : {1, 2, 3, 7, 10, 1000, 2097151})
        for (const int r : {1, 2, 8, 15})
            for (const int64_t x : {int64_t{0}, n / 3, n / 2, n - 1})
                EXPECT_EQ(fade_step(x, n, r), 1 + x * (r - 1) / n) << x << " " << n << " " << r;
    // Longer fades: 7.99999994 becomes the real 8, one step above the whole-number quotient.
    EXPECT_EQ(fade_step(14680063, 16777215, 9), 8);
    // Here the whole-number result 1 + 16777214 * 14 / 16777215 = 14 is kept, so a long fade does
    // not always step up.
    EXPECT_EQ(fade_step(16777214, 16777215, 15), 14);
}

TEST(KappmesserEdits, SilenceBeforeAndAfterTheMusic) {
    TempDir dir;
    const std::string file = dir / "demo 1234.frev";
    const Bytes music = music_bytes(1234);
    write_file(file, music);
    // 100 frames of silence before the music and 3 after, then a cut of 1 from the start, where 0
    // is refused and 1 is taken.
    const RunOutput out = edit(file, {keys("7"), answer("100"), keys("8"), answer("3"), keys("1"), answer("0"),
                                      answer("1"), keys("9")});
    EXPECT_TRUE(has_block(out, {"Wieviele Frames Stille sollen vor der Musik eingefuegt werden ? 100", "",
                                " 100 Frames Stille wurden vor der Musik eingefuegt.",
                                " Neue Laenge der Musik: 1334 Frames.", ""}))
        << out.text;
    EXPECT_TRUE(has_block(out, {"Wieviele Frames Stille sollen nach der Musik eingefuegt werden ? 3", "",
                                " 3 Frames Stille wurden nach der Musik eingefuegt.",
                                " Neue Laenge der Musik: 1337 Frames.", ""}));
    // The range of the next question follows the new length.
    EXPECT_TRUE(out.contains_line("Wieviele Frames sollen vom Anfang abgeschnitten werden ( 1 - 1336 ) ? 1"));
    // Silence frames are all zero bytes. The 3 after the music come first in the file and the 100
    // before it come last, less the one frame cut: 3 + 1234 + 99 = 1336.
    Bytes expected(3 * kFrame, 0);
    expected.insert(expected.end(), music.begin(), music.end());
    expected.insert(expected.end(), 99 * kFrame, 0);
    EXPECT_EQ(read_file(dir / "demo bearbeitet 1336.frev"), expected);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, SilenceOfNoFramesAndCountsTheMusicCannotTake) {
    TempDir dir;
    const std::string file = dir / "demo.frev";
    const Bytes music = music_bytes(2);
    write_file(file, music);
    const std::string question = "Wieviele Frames Stille sollen vor der Musik eingefuegt werden ? ";
    // With two frames, -1, 16777215 and 2147483647 are each refused. An empty answer is asked
    // again here instead of read as 0.
    const RunOutput out = edit(file, {keys("7"), answer("-1"), answer("16777215"), answer("2147483647"), answer(""),
                                      keys("8"), answer("0"), keys("9")});
    EXPECT_TRUE(has_block(out, {question + "-1", question + "16777215", question + "2147483647", unanswered(question), "",
                                " 0 Frames Stille wurden vor der Musik eingefuegt.", " Neue Laenge der Musik: 2 Frames."}))
        << out.text;
    EXPECT_TRUE(out.contains_line(" 0 Frames Stille wurden nach der Musik eingefuegt."));
    // Zero frames on either side leave the music as it was; the stem carries no count, so the name
    // ends in 2.
    EXPECT_EQ(read_file(dir / "demo bearbeitet 2.frev"), music);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, SilenceThenTheSameCutGivesTheMusicBack) {
    TempDir dir;
    const std::string file = dir / "demo 40.frev";
    const Bytes music = music_bytes(40);
    write_file(file, music);
    // 5 frames of silence before, then 5 cut from the start; 6 after, then 6 cut from the end.
    // Each cut removes exactly the silence just added.
    const RunOutput out = edit(file, {keys("7"), answer("5"), keys("1"), answer("5"), keys("8"), answer("6"),
                                      keys("2"), answer("6"), keys("9")});
    EXPECT_EQ(read_file(dir / "demo bearbeitet 40.frev"), music) << out.text;
}

TEST(KappmesserEdits, FadeTowardsInsertedSilenceChangesNothing) {
    TempDir dir;
    const std::string file = dir / "demo.frev";
    Bytes music = music_bytes(6);
    for (size_t f = 0; f < 6; ++f) music[f * kFrame + kVolume] = 0x2C;  // volume 12
    write_file(file, music);
    // Fade in over fewer frames than the silence: the reference frame is silent. Then over
    // exactly the silence: the old music's first frame played is the reference.
    const RunOutput out = edit(file, {keys("7"), answer("3"), keys("5"), answer("2"), keys("5"), answer("3"),
                                      keys("9")});
    EXPECT_TRUE(out.contains_line("Die Musik wurde ueber 2 Frames eingeblendet.")) << out.text;
    // The fade over 3 has file frame 5 as its reference, the last of the old music, at volume 12:
    // q(x) = 1 + x * 11 / 3 gives 1, 4 and 8.
    Bytes expected = music;
    const uint8_t faded[3] = {11, 8, 4};  // 12 - q(x), q = 1, 4, 8
    for (uint8_t volume : faded) {
        // Each inserted frame is zero bytes with only its last byte, the volume, set. These frames
        // follow the music because silence before the music goes to the file's end.
        expected.insert(expected.end(), kFrame, 0);
        expected.back() = volume;
    }
    // 6 + 3 frames; the stem "demo" carries no count.
    EXPECT_EQ(read_file(dir / "demo bearbeitet 9.frev"), expected);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, ASingleFrameLeftHasNothingToCutOrFade) {
    TempDir dir;
    const std::string file = dir / "demo 2.frev";
    const Bytes music = music_bytes(2);
    write_file(file, music);
    // No question for a cut or a fade of one frame; the other edits still work on it.
    const RunOutput out = edit(file, {keys("1"), answer("1"), keys("1"), keys("2"), keys("5"), keys("6"), keys("3"),
                                      keys("9")});
    // Key 1 again, then keys 2, 5 and 6 each print the one-frame line, four times in all, each
    // with its own second line; key 3 still normalises.
    EXPECT_EQ(count_of(out, "Die Musik enthaelt nur noch 1 Frame."), 4) << out.text;
    EXPECT_TRUE(has_block(out, {"", "Die Musik enthaelt nur noch 1 Frame.", "Hier gibt es nichts mehr zu schneiden.", ""}));
    EXPECT_TRUE(out.contains_line("Hier gibt es nichts mehr einzublenden."));
    EXPECT_TRUE(out.contains_line("Hier gibt es nichts mehr auszublenden."));
    EXPECT_TRUE(out.contains_line("Die gesamte Musik wurde auf Lautstaerke 15 eingestellt."));
    Bytes expected = frames_of(music, 0, 1);
    // The cut from the start keeps file frame 0, and normalising sets its low four bits to 15.
    expected[kVolume] = static_cast<uint8_t>(expected[kVolume] | 0x0F);
    EXPECT_EQ(read_file(dir / "demo bearbeitet 1.frev"), expected);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserEdits, ClosingTheWindowDuringAQuestionWritesNothing) {
    TempDir dir;
    const std::string file = dir / "demo.frev";
    const Bytes music = music_bytes(5);
    write_file(file, music);
    // The 2 goes into the cut question without Enter, then the window closes, so the run ends as
    // END closed without writing a file.
    const RunOutput out = edit(file, {keys("1"), keys("2"), key("close")});
    EXPECT_EQ(out.lines.back(), "END closed");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(read_file(file), music);
}

// A pause holds the run wherever it waits for a key, as the window does: the key after it
// resumes the run and is not typed, at a number question as at the menu.
TEST(KappmesserEdits, TheKeyAfterAPauseResumesTheRunAndIsNotTyped) {
    struct Case {
        const char* where;
        Args script;
        int volume;
    };
    const Case cases[] = {
        // The 5 resumes, Enter answers with an empty line: volume 0.
        {"at a number question", concat({keys("4"), key("pause"), answer("5"), keys("9")}), 0},
        // The 4 resumes, the 3 normalises to 15.
        {"at the menu", concat({key("pause"), keys("439")}), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        const std::string file = dir / "demo.frev";
        const Bytes music = music_bytes(3);
        write_file(file, music);
        const RunOutput out = edit(file, {c.script});
        EXPECT_TRUE(out.contains_line("Die gesamte Musik wurde auf Lautstaerke " + std::to_string(c.volume) +
                                      " eingestellt."))
            << out.text;
        EXPECT_EQ(out.lines.back(), "END prompt");
        Bytes expected = music;
        for (size_t f = 0; f < 3; ++f)
            expected[f * kFrame + kVolume] = static_cast<uint8_t>((music[f * kFrame + kVolume] & 0xF0) | c.volume);
        EXPECT_EQ(read_file(dir / "demo bearbeitet 3.frev"), expected);
        EXPECT_EQ(read_file(file), music);
    }
}

// ---- saving ----

TEST(KappmesserSave, NewNamesFromTheOldStem) {
    struct Case {
        const char* stem;
        int64_t frames;
        Args script;
        const char* new_stem;
        std::string folder = "";        // below the temporary folder
        const char* shown = nullptr;    // the new stem as the screen shows it, when not the same
    };
    // Cuts of 34 and 100 change the count, while key 3 only normalises, so the count stays.
    const Args cut_34 = concat({keys("1"), answer("34")});
    const Args cut_100 = concat({keys("1"), answer("100")});
    const Args none = keys("3");
    // "demo 1234" with 1300 frames does not match its count, so the whole stem stays. A matched
    // count goes together with the character just before it, blank or not: "demo1234" gives "dem".
    // A stem that already holds "bearbeitet" gets it a second time.
    const Case cases[] = {
        {"demo 1234", 1234, cut_34, "demo bearbeitet 1200"},
        {"demo 1234", 1300, cut_100, "demo 1234 bearbeitet 1200"},
        {"demo", 1234, none, "demo bearbeitet 1234"},
        {"demo 01234", 1234, concat({keys("7"), answer("66")}), "demo bearbeitet 1300"},
        {"demo1234", 1234, cut_34, "dem bearbeitet 1200"},
        {"1234", 1234, cut_34, " bearbeitet 1200"},
        {"demo bearbeitet 1200", 1200, none, "demo bearbeitet bearbeitet 1200"},
        // Beside the file in a dotted or hidden folder; whole characters go with the old digits.
        {"demo_1234", 1234, cut_34, "demo bearbeitet 1200", "vor.nach"},
        {"Gr\u00FC\u00DFe", 1234, none, "Gr\u00FC\u00DFe bearbeitet 1234", ".versteckt"},
        {"Lied\u00E41234", 1234, cut_34, "Lied bearbeitet 1200"},
        {"\u0141\u00F3d\u017A 5", 5, none, "\u0141\u00F3d\u017A bearbeitet 5", "\u0141\u00F3d\u017A"},
        {"\u6B4C 5", 5, none, "\u6B4C bearbeitet 5", "\u039C\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE", "? bearbeitet 5"},
        {"lang", 7, none, "lang bearbeitet 7", long_folder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        TempDir dir;
        // When set, folder ends in a slash, so the joins below work with or without it.
        const std::string folder = c.folder.empty() ? "" : c.folder + "/";
        std::filesystem::create_directories(dir / folder);
        const std::string file = dir / (folder + c.stem + ".frev");
        const Bytes music = music_bytes(c.frames);
        write_file(file, music);
        const RunOutput out = edit(file, {c.script, keys("9")});
        const std::string shown = c.shown != nullptr ? c.shown : c.new_stem;
        EXPECT_TRUE(out.contains_line("Dateiname: " + shown + ".frev")) << out.text;
        // Exactly two files lie below the temporary folder, the dropped one and the new one, each
        // named by its path relative to that folder.
        EXPECT_EQ(files_below(dir.path().string()),
                  (std::set<std::string>{folder + c.stem + ".frev", folder + c.new_stem + ".frev"}));
        EXPECT_EQ(read_file(file), music);
    }
}

TEST(KappmesserSave, KeepsTheWholeExtensionAndReplacesAnOlderFile) {
    TempDir dir;
    const std::string file = dir / "demo.frev_C8";
    const Bytes music = music_bytes(500);
    write_file(file, music);
    const std::string saved = dir / "demo bearbeitet 500.frev_C8";
    // A file with the new name already exists, with other bytes and 900 frames. After the save it
    // holds exactly the 500 new frames.
    write_file(saved, music_bytes(900, 7));
    // A fade-out over 1 frame gives file frame 0 the volume q(0) = 1.
    const RunOutput out = edit(file, {keys("6"), answer("1"), keys("9")});
    EXPECT_TRUE(out.contains_line("Dateiname: demo bearbeitet 500.frev_C8")) << out.text;
    Bytes expected = music;
    expected[kVolume] = static_cast<uint8_t>((expected[kVolume] & 0xF0) | 1);
    EXPECT_EQ(read_file(saved), expected);
    EXPECT_EQ(read_file(file), music);
}

TEST(KappmesserSave, AFolderThatRefusesTheNewFileOpensTheErrorDialog) {
    TempDir dir;
    const std::string file = dir / "demo.frev";
    const Bytes music = music_bytes(4);
    write_file(file, music);
    // chattr +i makes the folder immutable, so no new file can be created in it. The test stops if
    // the command does not succeed.
    ASSERT_EQ(std::system(("chattr +i '" + dir.path().string() + "'").c_str()), 0);
    const RunOutput out = edit(file, {keys("3"), keys("9"), {"--answer", "yes"}, {"--answer", "yes"}});
    // One dialog, and a line that says the file is missing instead of one that announces it.
    EXPECT_TRUE(has_block(out, {"", "Die neue frev-Datei konnte nicht geschrieben werden.", "", "Press any key to continue"}))
        << out.text;
    EXPECT_FALSE(out.contains_line("Neue frev-Datei erstellt."));
    // Only one dialog is expected, even though two answers are scripted.
    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #70", "  Line: 154 (in main module)"}));
    EXPECT_EQ(out.lines.back(), "END prompt");
    EXPECT_EQ(read_file(file), music);
}

}  // namespace
}  // namespace duver::test
