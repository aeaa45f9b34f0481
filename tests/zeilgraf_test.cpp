// Whole runs of Zeilgraf through the headless runner: the tables it writes, byte for byte, its
// refusals, and what it does when the table cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

const std::string kRule(80, '-');
const std::string kCaption =
    "Frame 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24";
const std::string kHeader = kRule + "\r\n" + kCaption + "\r\n" + kRule + "\r\n";

const std::string kConverted = "Datei konvertiert. Dateiname: ";
const std::string kBadLength = "Ungueltige Laenge der frev-Datei.";
const std::vector<std::string> kRefusal = {
    "Mehrere Dateien oder falschen Dateityp ausgewaehlt.",
    "Bitte nur eine frev-Datei auf die Zeilgraf.exe",
    "per Drag & Drop ziehen !",
};

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The table as the program must write it, built here on its own: a header block before every
// 50 lines, the places counted from the file's end, only five digits of a place shown.
std::string expected_table(const Bytes& music) {
    const int64_t frames = static_cast<int64_t>(music.size()) / 25;
    std::string table;
    table.reserve(static_cast<size_t>(frames * 83 + (frames / 50 + 1) * 246));
    char cell[8];
    for (int64_t place = 1; place <= frames; ++place) {
        if ((place - 1) % 50 == 0) table += kHeader;
        std::snprintf(cell, sizeof cell, "%05lld ", static_cast<long long>(place % 100'000));
        table += cell;
        const size_t frame = static_cast<size_t>(frames - place);
        for (size_t n = 0; n < 25; ++n) {
            std::snprintf(cell, sizeof cell, "%02X ", music[frame * 25 + n]);
            table += cell;
        }
        table += "\r\n";
    }
    return table;
}

// Runs Zeilgraf on the arguments and checks that every existing input kept its bytes.
RunOutput run_zeilgraf(const std::vector<std::string>& options, const std::vector<std::string>& inputs) {
    std::vector<Bytes> before;
    for (const std::string& input : inputs) before.push_back(file_exists(input) ? read_file(input) : Bytes{});
    std::vector<std::string> arguments = options;
    arguments.push_back("--");
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    RunOutput out = run_program("Zeilgraf", arguments);
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!before[i].empty()) {
            EXPECT_EQ(read_file(inputs[i]), before[i]) << inputs[i] << " changed";
        }
    EXPECT_EQ(out.exit_code, 0) << out.text;
    return out;
}

void expect_refused(const RunOutput& out) {
    for (const std::string& line : kRefusal) EXPECT_TRUE(out.contains_line(line)) << out.text;
    EXPECT_FALSE(out.text.find("Laenge") != std::string::npos) << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
}

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ZeilgrafTable, OneFrameGivesHeaderAndOneLine) {
    TempDir dir;
    const std::string music = dir / "lied 1.frev";
    Bytes frame(25);
    for (size_t n = 0; n < 25; ++n) frame[n] = static_cast<uint8_t>(n * 10 + 1);
    write_file(music, frame);

    const RunOutput out = run_zeilgraf({}, {music});
    EXPECT_EQ(text_of(read_file(dir / "lied 1.txt")),
              kRule + "\r\n" + kCaption + "\r\n" + kRule + "\r\n" +
                  "00001 01 0B 15 1F 29 33 3D 47 51 5B 65 6F 79 83 8D 97 A1 AB B5 BF C9 D3 DD E7 F1 \r\n");
    EXPECT_TRUE(out.contains_line("Die frev-Datei hat eine Laenge von 1 Frames.")) << out.text;
    EXPECT_TRUE(out.contains_line(kConverted + "lied 1.txt")) << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
}

TEST(ZeilgrafTable, LastFrameOfTheFileComesFirst) {
    TempDir dir;
    const std::string music = dir / "demo.frev";
    Bytes bytes;
    for (uint8_t n = 0; n < 25; ++n) bytes.push_back(n);
    bytes.insert(bytes.end(), 25, 255);
    write_file(music, bytes);

    run_zeilgraf({}, {music});
    EXPECT_EQ(text_of(read_file(dir / "demo.txt")),
              "--------------------------------------------------------------------------------\r\n"
              "Frame 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\r\n"
              "--------------------------------------------------------------------------------\r\n"
              "00001 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \r\n"
              "00002 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 \r\n");
}

TEST(ZeilgrafTable, SilentFrameAndExtensionReplacedWhole) {
    TempDir dir;
    const std::string music = dir / "stille.frev_C8";
    Bytes bytes(50, 0x7F);
    std::fill(bytes.begin(), bytes.begin() + 25, 0);
    bytes[25] = 0x0A;
    bytes[26] = 0xAB;
    bytes[27] = 0x10;
    write_file(music, bytes);

    const RunOutput out = run_zeilgraf({}, {music});
    EXPECT_EQ(text_of(read_file(dir / "stille.txt")),
              kHeader +
                  "00001 0A AB 10 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F \r\n"
                  "00002 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \r\n");
    EXPECT_TRUE(out.contains_line(kConverted + "stille.txt")) << out.text;
}

// The header rhythm of 50 and the table's size, n + 3 ceil(n / 50) lines of 83 or 82 bytes.
TEST(ZeilgrafTable, HeaderBlockBeforeEveryFiftyLines) {
    for (const int64_t frames : {49, 50, 51, 100, 101}) {
        TempDir dir;
        const std::string music = dir / "m.frev";
        const Bytes bytes = music_bytes(frames, 3);
        write_file(music, bytes);

        run_zeilgraf({}, {music});
        const std::string table = text_of(read_file(dir / "m.txt"));
        const int64_t blocks = (frames + 49) / 50;
        EXPECT_EQ(static_cast<int64_t>(table.size()), 83 * frames + 246 * blocks) << frames;
        EXPECT_EQ(count_of(table, kCaption), blocks) << frames;
        EXPECT_EQ(table, expected_table(bytes)) << frames;
    }
    // 51 frames: the second block stands between the places 00050 and 00051.
    TempDir dir;
    write_file(dir / "m.frev", music_bytes(51, 3));
    run_zeilgraf({}, {dir / "m.frev"});
    const std::string table = text_of(read_file(dir / "m.txt"));
    const size_t second_block = table.find(kHeader, 1);
    ASSERT_NE(second_block, std::string::npos);
    EXPECT_EQ(table.substr(second_block - 83, 6), "00050 ");
    EXPECT_EQ(table.substr(second_block + kHeader.size(), 6), "00051 ");
    EXPECT_EQ(table.size(), second_block + kHeader.size() + 83);
}

// Past 99,999 only five digits show: 100,000 is 00000, then 00001 again; the blocks keep their rhythm.
TEST(ZeilgrafTable, PlaceNumbersWrapPast99999) {
    TempDir dir;
    const std::string music = dir / "lang 100120.frev";
    const Bytes bytes = music_bytes(100'120, 9);
    write_file(music, bytes);

    const RunOutput out = run_zeilgraf({}, {music});
    const std::string table = text_of(read_file(dir / "lang 100120.txt"));
    EXPECT_EQ(table, expected_table(bytes));
    EXPECT_TRUE(out.contains_line("Die frev-Datei hat eine Laenge von 100120 Frames.")) << out.text;

    // Place 99,999 ends a block's 49th line; 100,000 (00000) is its 50th; 100,001 opens a block.
    const size_t at = table.find("\r\n99999 ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(table.substr(at + 2 + 83, 6), "00000 ");
    EXPECT_EQ(table.substr(at + 2 + 2 * 83, kHeader.size()), kHeader);
    EXPECT_EQ(table.substr(at + 2 + 2 * 83 + kHeader.size(), 6), "00001 ");
}

// A music file longer than the music buffer is printed whole: every frame, the last lines from
// the file's first bytes.
TEST(ZeilgrafTable, MusicLongerThanTheBufferIsPrintedWhole) {
    TempDir dir;
    const std::string music = dir / "riesig.frev";
    const int64_t frames = 671'088 + 60;
    Bytes bytes = music_bytes(frames, 5);
    bytes[0] = 0xC3;  // the file's first byte, on the table's last line
    write_file(music, bytes);

    const RunOutput out = run_zeilgraf({}, {music});
    EXPECT_TRUE(out.contains_line("Die frev-Datei hat eine Laenge von 671148 Frames.")) << out.text;
    EXPECT_TRUE(out.contains_line(kConverted + "riesig.txt")) << out.text;
    const std::string table = text_of(read_file(dir / "riesig.txt"));
    EXPECT_EQ(table.size(), static_cast<size_t>(83 * frames + 246 * ((frames + 49) / 50)));
    EXPECT_TRUE(table == expected_table(bytes)) << "the table differs from the music";
    EXPECT_EQ(table.substr(table.size() - 83, 9), "71148 C3 ");
}

TEST(ZeilgrafTable, ExistingTableIsReplaced) {
    TempDir dir;
    const std::string music = dir / "demo.frev";
    const Bytes bytes = music_bytes(2, 1);
    write_file(music, bytes);
    write_file(dir / "demo.txt", Bytes(5000, 'x'));

    run_zeilgraf({}, {music});
    EXPECT_EQ(text_of(read_file(dir / "demo.txt")), expected_table(bytes));
}

TEST(ZeilgrafTable, ReadOnlyMusicFileIsPrinted) {
    TempDir dir;
    const std::string music = dir / "fest.frev";
    const Bytes bytes = music_bytes(3, 2);
    write_file(music, bytes);
    ASSERT_EQ(std::system(("chattr +i '" + music + "'").c_str()), 0);

    const RunOutput out = run_zeilgraf({}, {music});
    EXPECT_EQ(text_of(read_file(dir / "fest.txt")), expected_table(bytes));
    EXPECT_EQ(out.text.find("DIALOG"), std::string::npos) << out.text;
}

// Blanks before the first "." belong to the name; a music file in a dotted folder gets its table
// beside it, and a file of the folder's name outside it stays as it was.
TEST(ZeilgrafTable, NamesThatAreTaken) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Neue Musik");
    const std::string spaced = dir / "Neue Musik/mein lied 7.frevx";
    write_file(spaced, music_bytes(1, 4));
    run_zeilgraf({}, {spaced});
    EXPECT_TRUE(file_exists(dir / "Neue Musik/mein lied 7.txt"));

    std::filesystem::create_directory(dir / "lieder.frevs");
    const std::string dotted = dir / "lieder.frevs/song.frev";
    write_file(dotted, music_bytes(1, 4));
    write_file(dir / "lieder.txt", {'x'});
    const RunOutput out = run_zeilgraf({}, {dotted});
    EXPECT_TRUE(file_exists(dir / "lieder.frevs/song.txt")) << out.text;
    EXPECT_TRUE(out.contains_line(kConverted + "song.txt")) << out.text;
    EXPECT_EQ(read_file(dir / "lieder.txt"), Bytes{'x'});
}

TEST(ZeilgrafRefusal, WrongTypesAndMoreThanOneName) {
    TempDir dir;
    for (const char* file : {"demo.FREV", "demo.fre", "demo.txt", "a.frev", "b.frev"})
        write_file(dir / file, music_bytes(2, 1));
    std::filesystem::create_directory(dir / "x.frev");
    write_file(dir / "x.frev/c.txt", music_bytes(1, 1));

    const std::vector<std::vector<std::string>> cases = {
        {dir / "demo.FREV"},
        {dir / "demo.fre"},
        {dir / "demo.txt"},
        {dir / "a.frev", dir / "b.frev"},  // two music files
        {dir / "song.alt final.frev"},     // a blank after the first dot
        {dir / "x.frev/c.txt"},            // the file's own extension counts, not the folder's
        {dir / "ohne_punkt"},              // no complete name at all
    };
    const auto before = std::filesystem::directory_iterator(dir.path());
    const size_t entries = static_cast<size_t>(std::distance(before, std::filesystem::directory_iterator()));
    for (const auto& names : cases) {
        const RunOutput out = run_zeilgraf({}, names);
        SCOPED_TRACE(names.front());
        expect_refused(out);
        EXPECT_EQ(out.text.find("DIALOG"), std::string::npos) << out.text;
    }
    // Nothing was written or created.
    const auto after = std::filesystem::directory_iterator(dir.path());
    EXPECT_EQ(static_cast<size_t>(std::distance(after, std::filesystem::directory_iterator())), entries);
}

TEST(ZeilgrafRefusal, LengthsThatAreNoWholeFrames) {
    for (const size_t length : {0u, 24u, 26u, 49u}) {
        TempDir dir;
        const std::string music = dir / "kaputt.frev";
        write_file(music, Bytes(length, 0x11));
        const RunOutput out = run_zeilgraf({}, {music});
        EXPECT_TRUE(out.contains_line(kBadLength)) << length << "\n" << out.text;
        EXPECT_EQ(out.text.find("Die frev-Datei hat"), std::string::npos) << out.text;
        EXPECT_FALSE(file_exists(dir / "kaputt.txt")) << length;
        EXPECT_EQ(out.text.find("DIALOG"), std::string::npos) << out.text;
    }
}

// A name that does not exist is made as an empty file on opening, then refused for its length.
// A name that does not exist is not created: the open fails, then the length.
TEST(ZeilgrafRefusal, MissingNameIsNotCreated) {
    TempDir dir;
    const std::string music = dir / "neu.frev";
    const RunOutput out = run_zeilgraf({"--answer", "yes", "--answer", "yes"}, {music});
    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #53", "  Line: 30 (in main module)",
                                                      "DIALOG Unhandled Error #52", "  Line: 31 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line(kBadLength)) << out.text;
    EXPECT_FALSE(file_exists(music));
    EXPECT_FALSE(file_exists(dir / "neu.txt"));
}

// More frames than a frame count holds (2^24 + 1, a sparse file): refused as too long before a
// byte is read, and no table.
TEST(ZeilgrafRefusal, MoreFramesThanTheCountCanHold) {
    TempDir dir;
    const std::string music = dir / "riesig.frev";
    write_file(music, {});
    std::filesystem::resize_file(music, (16777216 + 1) * kFrameSize);
    const RunOutput out = run_zeilgraf({}, {music});
    EXPECT_TRUE(out.contains_line("Die frev-Datei ist zu lang (mehr als 16777216 Frames).")) << out.text;
    EXPECT_TRUE(dialogs(out).empty()) << out.text;
    EXPECT_FALSE(file_exists(dir / "riesig.txt"));
}

// A music file that cannot be opened: the dialog of the open, then that of the length, then the
// length message.
TEST(ZeilgrafFailure, MusicFileInAMissingFolder) {
    TempDir dir;
    const RunOutput out = run_zeilgraf({"--answer", "yes", "--answer", "yes"}, {dir / "fehlt/m.frev"});
    const std::vector<std::string> dialogs = {"DIALOG Unhandled Error #76", "  Line: 30 (in main module)",
                                              "  Path not found", "  Continue?", "ANSWER yes",
                                              "DIALOG Unhandled Error #52", "  Line: 31 (in main module)",
                                              "  Bad file name or number", "  Continue?", "ANSWER yes",
                                              "END prompt"};
    ASSERT_GE(out.lines.size(), dialogs.size());
    EXPECT_EQ(std::vector<std::string>(out.lines.end() - static_cast<long>(dialogs.size()), out.lines.end()), dialogs)
        << out.text;
    EXPECT_TRUE(out.contains_line(kBadLength)) << out.text;
}

// The table cannot be created: one dialog; after Yes the run says so instead of reporting success.
TEST(ZeilgrafFailure, TableThatCannotBeCreated) {
    TempDir dir;
    std::filesystem::create_directory(dir / "fest");
    const std::string music = dir / "fest/m.frev";
    write_file(music, music_bytes(120, 6));
    ASSERT_EQ(std::system(("chattr +i '" + (dir / "fest") + "'").c_str()), 0);

    const RunOutput yes = run_zeilgraf({"--answer", "yes"}, {music});
    EXPECT_EQ(count_of(yes.text, "DIALOG"), 1) << yes.text;
    EXPECT_TRUE(yes.contains_line("DIALOG Unhandled Error #70")) << yes.text;
    EXPECT_TRUE(yes.contains_line("  Line: 44 (in main module)")) << yes.text;
    EXPECT_TRUE(yes.contains_line("Datei nicht konvertiert: die Textdatei liess sich nicht anlegen.")) << yes.text;
    EXPECT_EQ(yes.text.find("Datei konvertiert."), std::string::npos) << yes.text;
    EXPECT_EQ(yes.lines.back(), "END prompt");
    EXPECT_FALSE(file_exists(dir / "fest/m.txt"));

    const RunOutput no = run_zeilgraf({"--answer", "no"}, {music});
    EXPECT_EQ(count_of(no.text, "DIALOG"), 1) << no.text;
    EXPECT_EQ(no.lines.back(), "END no");
}

// Lines that cannot be written (a full medium): one dialog, then the table is left and the run
// says it is incomplete. A short table fails when its lines go out at the close, a long one at
// the line that fills the first block.
TEST(ZeilgrafFailure, TableOnAFullMedium) {
    const struct {
        int64_t frames;
        std::vector<std::string> steps;  // the dialog shows one of them
    } cases[] = {{120, {"58"}}, {2000, {"49", "56"}}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string music = dir / "voll.frev";
        write_file(music, music_bytes(c.frames, 6));
        std::filesystem::create_symlink("/dev/full", dir / "voll.txt");

        const RunOutput out = run_zeilgraf({"--answer", "yes"}, {music});
        EXPECT_EQ(count_of(out.text, "DIALOG"), 1) << out.text;
        EXPECT_TRUE(out.contains_line("DIALOG Unhandled Error #75")) << out.text;
        bool step_shown = false;
        for (const std::string& step : c.steps)
            step_shown = step_shown || out.contains_line("  Line: " + step + " (in main module)");
        EXPECT_TRUE(step_shown) << out.text;
        EXPECT_TRUE(out.contains_line("Datei unvollstaendig konvertiert. Dateiname: voll.txt")) << out.text;
        EXPECT_EQ(out.text.find("Datei konvertiert."), std::string::npos) << out.text;
        EXPECT_EQ(out.lines.back(), "END prompt");
    }
}

}  // namespace
}  // namespace duver::test
