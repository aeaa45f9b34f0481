// Whole runs of the program through the headless runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/music_file.hpp"
#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

// Drives the Klangtauscher program end to end through run_program, which receives the dropped file
// names as arguments, and checks both the printed text and the image copy written beside the input
// image. Each test builds a temporary folder with an image from image_with and music files from
// music_bytes, and records the inputs in Inputs before the run. After the run it compares the
// printed() lines and diffs the copy against expected_copy, which clears the room and lays the
// pieces downwards the way the program must. kPrompt marks where printed() stops, kEnds is the
// closing line of most refusals, and kCappedRoom is the room credited to images with few pictures.
const std::string kPrompt = "Press any key to continue";
const std::string kEnds = "Programm wird beendet.";
// The most frames of music an image is credited with. At 25 bytes a frame (1,234 frames print as
// 30,850 bytes) that is 1,638,375 bytes, the length a cut lone file gets in the fitting cases.
constexpr int32_t kCappedRoom = 65'535;

// The lines the run printed below the banner, up to the end prompt, without the blank rows
// left above the prompt.
std::vector<std::string> printed(const RunOutput& out) {
    // When the prompt is missing, find gives end and every line after the banner is kept. The min
    // keeps the start from passing the prompt when fewer than three lines come before it, so a run
    // that stops early gives an empty list rather than an invalid range.
    const auto prompt = std::find(out.lines.begin(), out.lines.end(), kPrompt);
    // The first three lines are the banner and are skipped, so lines[0] is the first listed name.
    std::vector<std::string> lines(out.lines.begin() + std::min<ptrdiff_t>(3, prompt - out.lines.begin()), prompt);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Every input's bytes before the run, to compare after it.
class Inputs {
public:
    // The map is keyed by name, so a name added twice is read and compared once, with its latest
    // bytes.
    void add(const std::string& name) { bytes_[name] = read_file(name); }
    void expect_unchanged() const {
        // Each file is read again after the run, and any change fails with its name, so the
        // program is shown to only read its inputs.
        for (const auto& [name, bytes] : bytes_) EXPECT_TRUE(read_file(name) == bytes) << name << " changed";
    }

private:
    std::map<std::string, Bytes> bytes_;
};

// The offset of the first byte in which two files differ, or -1 when they are equal.
int64_t first_difference(const Bytes& a, const Bytes& b) {
    // The four-iterator mismatch stops at the shorter end. A copy that is longer or shorter than
    // expected but otherwise equal therefore reports the shorter length, not -1.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return -1;
    return ia - a.begin();
}

// What the copy must hold: the dropped image with the top `room_frames` frames below the music
// area's end cleared, the pieces laid downwards from there in order, and the MusicInfo set.
Bytes expected_copy(Bytes image, int32_t room_frames, const std::vector<Bytes>& pieces, uint8_t format) {
    // The clearing starts 25 × room_frames bytes below kMusicAreaEnd. With the capped room that is
    // 1,638,375 bytes, so the part of image_with's 100,000-frame old music lying lower stays as it
    // was.
    std::fill(image.begin() + (kMusicAreaEnd - kFrameSize * room_frames), image.begin() + kMusicAreaEnd, uint8_t{0});
    int64_t start = kMusicAreaEnd;
    for (const Bytes& piece : pieces) {
        // Each piece ends where the previous one began. In the first test the 30,850-byte first
        // file starts at 16,746,355 and the 25,000-byte second file at 16,721,355.
        start -= static_cast<int64_t>(piece.size());
        std::copy(piece.begin(), piece.end(), image.begin() + start);
    }
    // The pointer names the start of the last, lowest piece. With no pieces it stays
    // kMusicAreaEnd, which the test for an image alone checks through read_music_pointer.
    // 16,721,355 splits into low 203, middle 37 and high 255.
    const PointerBytes pointer = music_pointer_bytes(start);
    image[kMusicPointerOffset] = pointer.low;
    image[kMusicPointerOffset + 1] = pointer.middle;
    image[kMusicPointerOffset + 2] = pointer.high;
    // The prefix byte is set even when no piece is laid. The format byte comes from the caller,
    // e.g. 0x33 kept from the old music or 0x0A from a .frev_0A name.
    image[kMusicPrefixOffset] = kMusicPrefix;
    image[kMusicFormatOffset] = format;
    return image;
}

// An image with pictures, old music reaching below the capped room, flag bytes and a tail that
// the copy must keep.
Image image_with(int pictures) {
    Image image;
    // 100,000 frames is more than kCappedRoom, so the old music runs below even the largest room,
    // and a copy that clears too much shows as a difference.
    image.set_music(music_bytes(100'000, 9), 0x33);
    image.add_pictures(pictures);
    // Slots from `pictures` up to kPictureCount are marked free, so the first free slot follows
    // the last picture unless a test sets other marks afterwards.
    for (int free = pictures; free < kPictureCount; ++free) image.set_mark(free, kSlotMarkFree);
    image.set_flags(0x01, 0x02);
    // Every byte from the music area's end to the image's end is 0x77, so a copy that writes past
    // the area end differs from expected_copy.
    for (int64_t i = kMusicAreaEnd; i < kImageSize; ++i) image.bytes[static_cast<size_t>(i)] = 0x77;
    return image;
}

// A music line as the listing shows it.
std::string music_line(const std::string& number, const std::string& stem, const std::string& extension,
                       const std::string& count) {
    // resize pads a short stem to the 40-column field but also truncates a longer one without the
    // [...] the program prints, so this only matches stems of at most 40 characters. `count`
    // brings its own leading spaces, as in "     2".
    std::string shown = stem;
    shown.resize(40, ' ');
    return "Musik " + number + ": " + shown + extension + " -" + count + " Frames lang";
}

// Printed with snprintf: GCC 12 gives a false -Wrestrict for "literal" + std::to_string() in Release.
std::string printf_text(const char* format, int number) {
    char text[32];
    // snprintf writes at most 31 characters and always ends the text, which covers every format
    // used here.
    std::snprintf(text, sizeof text, format, number);
    return text;
}
// two(7) gives "07" and music_stem(7) gives "m07", the listing number and the file stem used by
// the tests with many files.
std::string two(int number) { return printf_text("%02d", number); }
std::string music_stem(int number) { return printf_text("m%02d", number); }

// Seven pictures leave the capped room, so both files (1,234 and 1,000 frames, 2,234 in all) fit
// and are laid in drop order, the first highest, just below the area end at $FFFFF5.
TEST(Klangtauscher, LaysTwoFilesDownwardsFromTheAreaEndInDropOrder) {
    TempDir dir;
    const Image image = image_with(7);
    image.save(dir / "demo.reu");
    const Bytes first = music_bytes(1'234, 1);
    const Bytes second = music_bytes(1'000, 2);
    write_file(dir / "demo 1234.frev", first);
    write_file(dir / "lied.frev", second);
    Inputs inputs;
    // The image and both music files are recorded, so the run can be shown to leave all three as
    // they were.
    for (const char* name : {"demo.reu", "demo 1234.frev", "lied.frev"}) inputs.add(dir / name);

    const RunOutput out = run_program("Klangtauscher", {dir / "demo.reu", dir / "demo 1234.frev", dir / "lied.frev"});

    const std::vector<std::string> expected = {
        "Nuviedatei: demo.reu",
        "Musik 01: demo 1234                               .frev -  1234 Frames lang",
        "Musik 02: lied                                    .frev -  1000 Frames lang",
        "",
        " 7 Bilder gefunden, Platz fuer 65535 Frames Musik.",
        "",
        "Die 02 SID-Musikstuecke haben eine Gesamtlaenge von 2234 Frames.",
        "",
        "Neue Musik wird in die Duver-Datei geschrieben:",
        "Musik 01 - Laenge   30850 Bytes - REU-Start bei $FF8773",
        "Musik 02 - Laenge   25000 Bytes - REU-Start bei $FF25CB",
        "",
        "Neue Nuviedatei erstellt.",
        "Dateiname: demo mit neuer Musik.reu",
    };
    EXPECT_EQ(printed(out), expected) << out.text;
    // out.lines.back() is the runner's end marker, after the prompt that printed() cuts off. "END
    // prompt" means the run ended by waiting at the prompt.
    EXPECT_EQ(out.lines.back(), "END prompt");
    EXPECT_TRUE(dialogs(out).empty());

    const Bytes copy = read_file(dir / "demo mit neuer Musik.reu");
    // The whole copy is compared first. The checks below repeat a few values by hand, so an error
    // in expected_copy itself cannot hide a wrong copy.
    EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, kCappedRoom, {first, second}, kStandardFormat)), -1);
    // The pieces at their places and the pointer at the lower one, 16,721,355.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), copy.begin() + 16'746'355));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), copy.begin() + 16'721'355));
    EXPECT_EQ(copy[kMusicPointerOffset], 203);
    EXPECT_EQ(copy[kMusicPointerOffset + 1], 37);
    EXPECT_EQ(copy[kMusicPointerOffset + 2], 255);
    EXPECT_EQ(copy[kMusicPrefixOffset], 0xE8);
    // 220 is 0xDC, the value kStandardFormat carries for names ending in plain .frev.
    EXPECT_EQ(copy[kMusicFormatOffset], 220);
    inputs.expect_unchanged();
}

// One image layout and the room line it must print. `line` also labels the trace, and
// `room_frames` is the span handed to expected_copy as cleared.
struct RoomCase {
    int pictures;                                    // pictures 000 upwards
    std::vector<std::pair<int, uint8_t>> marks;      // further slot marks
    std::string line;
    int32_t room_frames;
};

// 767 pictures leave 869 frames and 766 leave 1,740. 765 pictures with slots 766 and 767 marked
// 0xA0 leave 2,621 and still count 765. Few pictures reach the cap.
TEST(Klangtauscher, FindsTheRoomAboveTheFirstFreeSlot) {
    const RoomCase cases[] = {
        {3, {}, " 3 Bilder gefunden, Platz fuer 65535 Frames Musik.", kCappedRoom},
        {693, {}, " 693 Bilder gefunden, Platz fuer 65535 Frames Musik.", kCappedRoom},
        {767, {}, " 767 Bilder gefunden, Platz fuer 869 Frames Musik.", 869},
        {766, {}, " 766 Bilder gefunden, Platz fuer 1740 Frames Musik.", 1'740},
        // Slot 0 of bank 255 free: the pictures in its slots 1 and 2 lie in the room and are cleared.
        {765, {{766, 0xA0}, {767, 0xA0}}, " 765 Bilder gefunden, Platz fuer 2621 Frames Musik.", 2'621},
        // Marks other than 0 are no free slot.
        {5, {{5, 1}, {6, 255}}, " 7 Bilder gefunden, Platz fuer 65535 Frames Musik.", kCappedRoom},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        Image image = image_with(c.pictures);
        // These marks are set after image_with's free marks, so they overwrite them. In the last
        // case, marks 1 and 255 on slots 5 and 6 make them count as pictures, 7 in all.
        for (const auto& [picture, mark] : c.marks) image.set_mark(picture, mark);
        image.save(dir / "bild.reu");
        const Bytes music = music_bytes(3, 5);
        // The _0A suffix makes the copy carry format 0x0A, which is passed to expected_copy as
        // well.
        write_file(dir / "m.frev_0A", music);

        const RunOutput out = run_program("Klangtauscher", {dir / "bild.reu", dir / "m.frev_0A"});

        const std::vector<std::string> lines = printed(out);
        // The room line is the fourth: the image line, the music line and a blank come before it.
        ASSERT_GE(lines.size(), 4u) << out.text;
        EXPECT_EQ(lines[3], c.line);
        const Bytes copy = read_file(dir / "bild mit neuer Musik.reu");
        EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, c.room_frames, {music}, 0x0A)), -1);
    }
}

// A music file that grows after it was listed (another program writing to it) is laid with the
// length it was fitted with: the pieces below it stay within the cleared room, and the pictures
// below the room are not touched. Here the room of 869 frames is filled exactly, and the first
// file grows by 100 frames while the image is read.
TEST(Klangtauscher, AMusicFileThatGrowsMeanwhileIsLaidAsItWasFitted) {
    // The growth relies on a shim for Linux programs, so runs of Windows programs skip this test.
    if (runs_windows_programs()) GTEST_SKIP() << "the growing file is made by a shim for Linux programs";
    TempDir dir;
    const Image image = image_with(767);
    image.save(dir / "bild.reu");
    const Bytes first = music_bytes(800, 5);
    const Bytes second = music_bytes(69, 6);
    write_file(dir / "a.frev", first);
    write_file(dir / "b.frev", second);

    // The shim adds 100 frames, 2,500 bytes, to a.frev during the run. The piece line still shows
    // its 800 frames, 20,000 bytes at $FFB1D5.
    const RunOutput out = run_program_growing_file(dir / "a.frev", 100 * kFrameSize, "Klangtauscher",
                                                   {dir / "bild.reu", dir / "a.frev", dir / "b.frev"});

    EXPECT_TRUE(out.contains_line("Musik 01 - Laenge   20000 Bytes - REU-Start bei $FFB1D5")) << out.text;
    EXPECT_TRUE(out.contains_line("Neue Nuviedatei erstellt.")) << out.text;
    const Bytes copy = read_file(dir / "bild mit neuer Musik.reu");
    // The copy matches the files as first written: 800 + 69 = 869 frames fill the room exactly, so
    // the pictures below stay as they were.
    EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, 869, {first, second}, kStandardFormat)), -1);
    // The file on disk did grow to 900 frames, so the match above does not come from a shim that
    // did nothing.
    EXPECT_EQ(read_file(dir / "a.frev").size(), 900 * static_cast<size_t>(kFrameSize));
}

TEST(Klangtauscher, RefusesAnImageWithoutAFreeSlot) {
    TempDir dir;
    // All 768 pictures are present, and marks 1 and 255 on two of them are not free either, as the
    // room cases show. No slot is free.
    Image image = image_with(768);
    image.set_mark(100, 1);
    image.set_mark(767, 255);
    image.save(dir / "voll.reu");
    write_file(dir / "m.frev", music_bytes(2));
    Inputs inputs;
    inputs.add(dir / "voll.reu");

    const RunOutput out = run_program("Klangtauscher", {dir / "voll.reu", dir / "m.frev"});

    const std::vector<std::string> lines = printed(out);
    // Four lines: image, music, blank and the refusal, which carries the ending words on its own
    // line instead of kEnds.
    ASSERT_EQ(lines.size(), 4u) << out.text;
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Kein Platz fuer Musik in der Nuviedatei ! Programm wird beendet.");
    EXPECT_FALSE(file_exists(dir / "voll mit neuer Musik.reu"));
    inputs.expect_unchanged();
}

TEST(Klangtauscher, RefusesWhatIsNoDuver) {
    struct Case {
        int64_t size;
        uint8_t first_byte;
    };
    // Each case differs from an image of kImageSize with first byte 0xA0 in one field only: one
    // byte short, one byte long, or first byte 0x00 or 0xA1.
    for (const Case c : {Case{kImageSize - 1, 0xA0}, Case{kImageSize + 1, 0xA0}, Case{kImageSize, 0x00},
                         Case{kImageSize, 0xA1}}) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.first_byte));
        TempDir dir;
        Bytes bytes(static_cast<size_t>(c.size), 0);
        bytes[0] = c.first_byte;
        write_file(dir / "demo.reu", bytes);
        write_file(dir / "m.frev", music_bytes(2));
        Inputs inputs;
        inputs.add(dir / "demo.reu");

        // The music is dropped before the image, so its line is listed first, and it is listed
        // even though the image is then refused.
        const RunOutput out = run_program("Klangtauscher", {dir / "m.frev", dir / "demo.reu"});

        const std::vector<std::string> expected = {
            music_line("01", "m", ".frev", "     2"), "Nuviedatei: demo.reu", "",
            "Die ausgewaehlte reu-Datei scheint kein Duver zu sein !", kEnds};
        EXPECT_EQ(printed(out), expected) << out.text;
        EXPECT_FALSE(file_exists(dir / "demo mit neuer Musik.reu"));
        inputs.expect_unchanged();
    }
}

// One fitting scenario. `laid` counts the leading files that reach the copy, and `cut` says the
// first of them is shortened to the room.
struct FitCase {
    const char* title;
    int32_t room_frames;            // 869 or 65,535
    std::vector<int64_t> lengths;   // bytes of the music files in drop order
    std::vector<std::string> lines; // from the total lines up to the last piece line
    size_t laid;                    // files laid in
    bool cut;
};

// Files are left out from the end until the rest fits, and a single file still too long is cut.
// For 900, 100 and 50 frames in 869: 1,050 drops the third, 1,000 drops the second, and 900 is cut
// to 869 frames, 21,725 bytes at $FFAB18.
TEST(Klangtauscher, LeavesOutFromTheEndAndCutsALoneFile) {
    const FitCase cases[] = {
        {"equal to the room fits", 869, {800 * 25, 69 * 25},
         {"", "Die 02 SID-Musikstuecke haben eine Gesamtlaenge von 869 Frames.", "",
          "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge   20000 Bytes - REU-Start bei $FFB1D5",
          "Musik 02 - Laenge    1725 Bytes - REU-Start bei $FFAB18"},
         2, false},
        {"a fraction above leaves the last out", 869, {800 * 25, 69 * 25 + 1},
         {"", "Die 02 SID-Musikstuecke haben eine Gesamtlaenge von 869.04 Frames.",
          "Musik 02 passt nicht in die Nuviedatei und wird weggelassen.", "",
          "Das SID-Musikstueck hat eine Gesamtlaenge von 800 Frames.", "",
          "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge   20000 Bytes - REU-Start bei $FFB1D5"},
         1, false},
        {"two left out, the first cut", 869, {900 * 25, 100 * 25, 50 * 25},
         {"", "Die 03 SID-Musikstuecke haben eine Gesamtlaenge von 1050 Frames.",
          "Musik 03 passt nicht in die Nuviedatei und wird weggelassen.", "",
          "Die 02 SID-Musikstuecke haben eine Gesamtlaenge von 1000 Frames.",
          "Musik 02 passt nicht in die Nuviedatei und wird weggelassen.", "",
          "Das SID-Musikstueck hat eine Gesamtlaenge von 900 Frames.", "Musik 01 ist zu lang und wird gekuerzt.", "",
          "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge   21725 Bytes - REU-Start bei $FFAB18"},
         1, true},
        {"a lone file cut to the capped room", kCappedRoom, {70'000 * 25},
         {"", "Das SID-Musikstueck hat eine Gesamtlaenge von 70000 Frames.", "Musik 01 ist zu lang und wird gekuerzt.",
          "", "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge 1638375 Bytes - REU-Start bei $E7000E"},
         1, true},
        {"an empty file writes nothing", kCappedRoom, {0},
         {"", "Das SID-Musikstueck hat eine Gesamtlaenge von 0 Frames.", "",
          "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge       0 Bytes - REU-Start bei $FFFFF5"},
         1, false},
        {"one frame points one frame below the end", kCappedRoom, {25},
         {"", "Das SID-Musikstueck hat eine Gesamtlaenge von 1 Frames.", "",
          "Neue Musik wird in die Duver-Datei geschrieben:",
          "Musik 01 - Laenge      25 Bytes - REU-Start bei $FFFFDC"},
         1, false},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        // The capped cases use 7 pictures and the others 767, which gives the 869-frame room.
        const Image image = image_with(c.room_frames == kCappedRoom ? 7 : 767);
        image.save(dir / "demo.reu");
        std::vector<std::string> arguments = {dir / "demo.reu"};
        std::vector<Bytes> files;
        Inputs inputs;
        inputs.add(dir / "demo.reu");
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            // One frame more than needed is made and then cut to the exact length. This allows
            // lengths that are not whole frames (1,726 bytes is 69.04 frames) and 0 bytes. Seed i
            // + 1 makes each file's bytes differ.
            Bytes bytes = music_bytes(c.lengths[i] / 25 + 1, static_cast<uint8_t>(i + 1));
            bytes.resize(static_cast<size_t>(c.lengths[i]));
            files.push_back(bytes);
            arguments.push_back(dir / (music_stem(static_cast<int>(i) + 1) + ".frev"));
            write_file(arguments.back(), bytes);
            inputs.add(arguments.back());
        }

        const RunOutput out = run_program("Klangtauscher", arguments);

        const std::vector<std::string> lines = printed(out);
        const size_t listed = 1 + c.lengths.size() + 2;  // image, music lines, blank and room line
        // The +3 are the blank, "Neue Nuviedatei erstellt." and the file name line that follow the
        // last piece line.
        ASSERT_EQ(lines.size(), listed + c.lines.size() + 3) << out.text;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(listed), lines.end() - 3), c.lines);
        EXPECT_EQ(lines.back(), "Dateiname: demo mit neuer Musik.reu");

        std::vector<Bytes> pieces(files.begin(), files.begin() + static_cast<ptrdiff_t>(c.laid));
        // Cutting keeps the first 25 × room_frames bytes: 70,000 frames become 1,638,375 bytes at
        // $E7000E.
        if (c.cut) pieces[0].resize(static_cast<size_t>(kFrameSize * c.room_frames));
        const Bytes copy = read_file(dir / "demo mit neuer Musik.reu");
        // The copy keeps the image's size even when music is cut or left out.
        EXPECT_EQ(copy.size(), static_cast<size_t>(kImageSize));
        EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, c.room_frames, pieces, kStandardFormat)), -1);
        inputs.expect_unchanged();
    }
}

// Only names ending in lowercase .reu, .frev or .frev_ with a suffix count. alt.REU, laut.FREV and
// notiz.txt get no line. A 41-character stem shows 35 characters and [...], an empty stem is
// padded blank, and 1,001 bytes are 40.04 frames.
TEST(Klangtauscher, ListsMusicLinesAndPassesOverOtherNames) {
    TempDir dir;
    image_with(7).save(dir / "demo.reu");
    const std::string stem40 = "Vierzig Zeichen lang ist dieser Name hie";
    const std::string stem41 = "Einundvierzig Zeichen hat dieser Name hie";
    ASSERT_EQ(stem40.size(), 40u);
    ASSERT_EQ(stem41.size(), 41u);
    write_file(dir / (stem40 + ".frev_DC"), music_bytes(1'234));
    write_file(dir / (stem41 + ".frev"), music_bytes(2));
    write_file(dir / ".frev", music_bytes(3));
    Bytes odd(1'001, 1);
    write_file(dir / "krumm.frev", odd);
    for (const char* other : {"alt.REU", "laut.FREV", "notiz.txt"}) write_file(dir / other, Bytes(10, 1));

    const RunOutput out = run_program(
        "Klangtauscher", {dir / "alt.REU", dir / (stem40 + ".frev_DC"), dir / "laut.FREV", dir / (stem41 + ".frev"),
                          dir / "demo.reu", dir / ".frev", dir / "notiz.txt", dir / "krumm.frev"});

    const std::vector<std::string> lines = printed(out);
    ASSERT_GE(lines.size(), 7u) << out.text;
    const std::vector<std::string> listed(lines.begin(), lines.begin() + 7);
    const std::vector<std::string> expected = {
        "Musik 01: Vierzig Zeichen lang ist dieser Name hie.frev_DC -  1234 Frames lang",
        "Musik 02: Einundvierzig Zeichen hat dieser Na[...].frev -     2 Frames lang",
        "Nuviedatei: demo.reu",
        "Musik 03:                                        .frev -     3 Frames lang",
        "Musik 04: krumm                                   .frev - 40.04 Frames lang",
        "",
        " 7 Bilder gefunden, Platz fuer 65535 Frames Musik.",
    };
    EXPECT_EQ(listed, expected);
    // 1,234 + 2 + 3 + 40.04 frames, with the fraction kept in the total.
    EXPECT_TRUE(out.contains_line("Die 04 SID-Musikstuecke haben eine Gesamtlaenge von 1279.04 Frames."));
    // .frev_DC and .frev are one format, 220.
    EXPECT_EQ(read_file(dir / "demo mit neuer Musik.reu")[kMusicFormatOffset], 220);
}

// Names from any language: the stem column counts characters, letters the window font lacks
// show as "?", and the copy lands beside the image, in its dotted folder, under its own stem.
TEST(Klangtauscher, StemColumnCountsCharactersAndTheCopyLandsBesideTheImage) {
    TempDir dir;
    // The dot in Bilder.alt must not be taken for the image's extension: the copy is still named
    // after demo.
    for (const char* folder : {"Bilder.alt", "Musik"}) std::filesystem::create_directory(dir / folder);
    const std::string image = dir / "Bilder.alt/demo.reu";
    image_with(7).save(image);
    // Forty characters but more bytes in UTF-8, so a column counted in bytes would cut it.
    const std::string stem40 = "Gr\u00FC\u00DFe aus \u0141\u00F3d\u017A, K\u00F6ln und \u00D6hringen: \u00C4\u00D6\u00DC \u00DF";
    const std::string stem41 = "Einundvierzig: Gr\u00FC\u00DFe aus \u6771\u4EAC\u90FD\u5E02 und K\u00F6ln \u00DF\u00E4";
    const std::string first = "Musik/" + stem40 + ".frev", second = "Musik/" + stem41 + ".frev";
    write_file(dir / first, music_bytes(2));
    write_file(dir / second, music_bytes(3));
    Inputs inputs;
    for (const std::string& name : {image, dir / first, dir / second}) inputs.add(name);

    const RunOutput out = run_program("Klangtauscher", {dir / first, image, dir / second});

    const std::vector<std::string> lines = printed(out);
    ASSERT_GE(lines.size(), 3u) << out.text;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{
                  "Musik 01: Gr\u00FC\u00DFe aus \u0141\u00F3d\u017A, K\u00F6ln und \u00D6hringen: \u00C4\u00D6\u00DC \u00DF.frev -     2 Frames lang",
                  "Nuviedatei: demo.reu",
                  "Musik 02: Einundvierzig: Gr\u00FC\u00DFe aus ???? und K[...].frev -     3 Frames lang",
              }));
    EXPECT_TRUE(out.contains_line("Dateiname: demo mit neuer Musik.reu")) << out.text;
    // Only four files exist afterwards: the copy beside the image, and nothing new in Musik or in
    // the top folder.
    EXPECT_EQ(files_below(dir.path().string()),
              (std::set<std::string>{"Bilder.alt/demo.reu", "Bilder.alt/demo mit neuer Musik.reu", first, second}));
    inputs.expect_unchanged();
}

TEST(Klangtauscher, WritesTheFormatOfTheMusicFiles) {
    TempDir dir;
    image_with(7).save(dir / "demo.reu");
    // Suffixes 1A and 1a name one format, so the selection is not refused and the byte written is
    // 0x1A.
    write_file(dir / "a.frev_1A", music_bytes(2));
    write_file(dir / "b.frev_1a", music_bytes(2));

    const RunOutput out = run_program("Klangtauscher", {dir / "a.frev_1A", dir / "b.frev_1a", dir / "demo.reu"});

    EXPECT_TRUE(out.contains_line("Neue Nuviedatei erstellt.")) << out.text;
    EXPECT_EQ(read_file(dir / "demo mit neuer Musik.reu")[kMusicFormatOffset], 0x1A);
}

// A selection the program must refuse, made up of `names` in drop order and `tail`, the last lines
// printed.
struct RefusalCase {
    const char* title;
    std::vector<std::string> names;     // dropped, in order; .reu names are images
    std::vector<std::string> tail;      // the last printed lines
};

TEST(Klangtauscher, RefusesUnfitSelections) {
    const RefusalCase cases[] = {
        {"two images",
         {"a.frev", "demo.reu", "b.frev", "zwei.reu", "c.frev"},
         {music_line("02", "b", ".frev", "     2"), "",
          "Mehr als eine Duver-Datei gewaehlt. Bitte nur eine Duver-Datei waehlen !", kEnds}},
        {"two formats",
         {"demo.reu", "a.frev_C8", "b.frev", "c.frev"},
         {music_line("01", "a", ".frev_C8", "     2"), music_line("02", "b", ".frev", "     2"), "",
          "Unterschiedliche Musiktypen gewaehlt !", "Es ist technisch bedingt kein korrektes Abspielen moeglich.",
          "Bitte nur frev-Dateien des gleichen Typs waehlen !", kEnds}},
        {"no image",
         {"a.frev", "b.frev", "demo.REU"},
         {music_line("01", "a", ".frev", "     2"), music_line("02", "b", ".frev", "     2"), "",
          "Keine Duver-Datei ausgewaehlt !", kEnds}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        std::vector<std::string> arguments;
        Inputs inputs;
        for (const std::string& name : c.names) {
            // ends_with is case-sensitive, matching the program's own rule that only lowercase
            // .reu names are images.
            if (name.ends_with(".reu"))
                image_with(7).save(dir / name);
            else
                write_file(dir / name, music_bytes(2));
            arguments.push_back(dir / name);
            inputs.add(arguments.back());
        }

        const RunOutput out = run_program("Klangtauscher", arguments);

        const std::vector<std::string> lines = printed(out);
        ASSERT_GE(lines.size(), c.tail.size()) << out.text;
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<ptrdiff_t>(c.tail.size()), lines.end()), c.tail);
        EXPECT_EQ(out.lines.back(), "END prompt");
        for (const std::string& name : c.names) {
            if (!name.ends_with(".reu")) continue;
            // Covers every lowercase image name in the case: no copy may exist for any of them.
            EXPECT_FALSE(file_exists(dir / (name.substr(0, name.size() - 4) + " mit neuer Musik.reu")));
        }
        inputs.expect_unchanged();
    }
}

// The image and notiz.txt are dropped between files 25 and 26. 1 + … + 50 = 1,275 frames fit the
// capped room, and file 50, laid last and lowest, starts 31,875 bytes below $FFFFF5, at $FF8372.
TEST(Klangtauscher, TakesFiftyMusicFilesAmongOtherNames) {
    TempDir dir;
    const Image image = image_with(7);
    image.save(dir / "demo.reu");
    write_file(dir / "notiz.txt", Bytes(3, 1));
    std::vector<std::string> arguments;
    std::vector<Bytes> pieces;
    std::vector<std::string> expected_listing;
    for (int i = 1; i <= 50; ++i) {
        if (i == 26) {
            arguments.push_back(dir / "demo.reu");
            arguments.push_back(dir / "notiz.txt");
            expected_listing.push_back("Nuviedatei: demo.reu");
        }
        // File i is i frames long with seed i, so every piece is distinct and its listed count
        // equals its number.
        pieces.push_back(music_bytes(i, static_cast<uint8_t>(i)));
        arguments.push_back(dir / (music_stem(i) + ".frev"));
        write_file(arguments.back(), pieces.back());
        // %6d gives the six-character count column, e.g. "    26".
        expected_listing.push_back(music_line(two(i), music_stem(i), ".frev", printf_text("%6d", i)));
    }

    const RunOutput out = run_program("Klangtauscher", arguments);

    const std::vector<std::string> lines = printed(out);
    ASSERT_GE(lines.size(), 51u) << out.text;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 51), expected_listing);
    EXPECT_TRUE(out.contains_line("Die 50 SID-Musikstuecke haben eine Gesamtlaenge von 1275 Frames."));
    EXPECT_TRUE(out.contains_line("Musik 50 - Laenge    1250 Bytes - REU-Start bei $FF8372"));
    EXPECT_EQ(lines.back(), "Dateiname: demo mit neuer Musik.reu");
    const Bytes copy = read_file(dir / "demo mit neuer Musik.reu");
    EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, kCappedRoom, pieces, kStandardFormat)), -1);
}

// The fifty-first music name is refused while listing, before the image name at the end is read.
TEST(Klangtauscher, RefusesTheFiftyFirstMusicFile) {
    TempDir dir;
    image_with(7).save(dir / "demo.reu");
    std::vector<std::string> arguments;
    for (int i = 1; i <= 51; ++i) {
        arguments.push_back(dir / (music_stem(i) + ".frev"));
        write_file(arguments.back(), music_bytes(1));
    }
    arguments.push_back(dir / "demo.reu");  // never reached

    const RunOutput out = run_program("Klangtauscher", arguments);

    const std::vector<std::string> lines = printed(out);
    // 54 lines are 51 music lines, a blank, the refusal and kEnds.
    ASSERT_EQ(lines.size(), 54u) << out.text;
    EXPECT_EQ(lines[50], music_line("51", "m51", ".frev", "     1"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 51, lines.end()),
              (std::vector<std::string>{"", "Zu viele Dateien (mehr als 50) ausgewaehlt !", kEnds}));
    EXPECT_FALSE(out.contains_line("Nuviedatei: demo.reu"));
    EXPECT_FALSE(file_exists(dir / "demo mit neuer Musik.reu"));
}

TEST(Klangtauscher, AnImageAloneKeepsItsFormatAndLosesItsMusic) {
    TempDir dir;
    // A 50-character stem makes the output name too long for the "Dateiname:" line, so it is
    // printed on a line of its own.
    const std::string stem(50, 'n');
    const Image image = image_with(7);  // its music is of format 0x33
    image.save(dir / (stem + ".reu"));
    // An existing file of the output's name is replaced.
    write_file(dir / (stem + " mit neuer Musik.reu"), Bytes(static_cast<size_t>(kImageSize) + 100, 0x55));

    const RunOutput out = run_program("Klangtauscher", {dir / (stem + ".reu")});

    const std::vector<std::string> expected = {
        "Nuviedatei: " + stem + ".reu",
        "",
        " 7 Bilder gefunden, Platz fuer 65535 Frames Musik.",
        "",
        "Das SID-Musikstueck hat eine Gesamtlaenge von 0 Frames.",
        "",
        "Neue Musik wird in die Duver-Datei geschrieben:",
        "",
        "Neue Nuviedatei erstellt.",
        "Dateiname:",
        stem + " mit neuer Musik.reu",
    };
    EXPECT_EQ(printed(out), expected) << out.text;
    const Bytes copy = read_file(dir / (stem + " mit neuer Musik.reu"));
    // With nothing dropped but the image, the room is still cleared, the pointer set to the area
    // end and the old format 0x33 kept.
    EXPECT_EQ(first_difference(copy, expected_copy(image.bytes, kCappedRoom, {}, 0x33)), -1);
    EXPECT_EQ(read_music_pointer(copy.data()), kMusicAreaEnd);
}

TEST(Klangtauscher, AnOutputThatCannotBeCreatedGivesOneDialogAndNoSuccess) {
    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        TempDir dir;
        image_with(7).save(dir / "demo.reu");
        write_file(dir / "m.frev", music_bytes(2));
        const std::string output = dir / "demo mit neuer Musik.reu";
        write_file(output, Bytes(5, 1));
        // chattr +i makes the existing output immutable so that opening it for writing fails. The
        // ASSERT stops the case when chattr itself fails.
        ASSERT_EQ(std::system(("chattr +i '" + output + "'").c_str()), 0);

        // --answer gives the reply to the error dialog. With yes the program goes on to its own
        // message and prompt; with no it ends at once with "END no".
        const RunOutput out = run_program("Klangtauscher", {"--answer", answer, "--", dir / "demo.reu", dir / "m.frev"});

        EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #70", "  Line: 80 (in main module)"}))
            << out.text;
        EXPECT_FALSE(out.contains_line("Neue Nuviedatei erstellt."));
        if (std::string(answer) == "yes") {
            const std::vector<std::string> lines = printed(out);
            EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                      (std::vector<std::string>{"", "Die neue Nuviedatei konnte nicht geschrieben werden !", kEnds}));
            EXPECT_EQ(out.lines.back(), "END prompt");
        } else {
            EXPECT_EQ(out.lines.back(), "END no");
        }
        // The immutable file keeps its five bytes.
        EXPECT_EQ(read_file(output), Bytes(5, 1));
    }
}

TEST(Klangtauscher, AFailedCopyGivesOneDialogAndNoSuccess) {
    TempDir dir;
    image_with(7).save(dir / "demo.reu");
    write_file(dir / "m.frev", music_bytes(2));
    // Every write to the full device fails.
    std::filesystem::create_symlink("/dev/full", dir / "demo mit neuer Musik.reu");

    const RunOutput out = run_program("Klangtauscher", {"--answer", "yes", "--", dir / "demo.reu", dir / "m.frev"});

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75", "  Line: 81 (in main module)"}))
        << out.text;
    const std::vector<std::string> lines = printed(out);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"", "Die neue Nuviedatei konnte nicht geschrieben werden !", kEnds}));
    // A device is never removed, nor the user's link to it.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "demo mit neuer Musik.reu"));
}

TEST(Klangtauscher, AMusicFileThatCannotBeOpenedIsListedEmpty) {
    TempDir dir;
    const Image image = image_with(7);
    image.save(dir / "demo.reu");
    const std::string missing = dir / "fehlt/m.frev";  // its folder does not exist

    // Five dialogs are expected, so five yes answers are given. Each answer lets the run continue
    // to the next failing step.
    const RunOutput out =
        run_program("Klangtauscher", {"--answer", "yes", "--answer", "yes", "--answer", "yes", "--answer", "yes",
                                      "--answer", "yes", "--", dir / "demo.reu", missing});

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{
                                "DIALOG Unhandled Error #76", "  Line: 42 (in main module)",
                                "DIALOG Unhandled Error #52", "  Line: 43 (in main module)",
                                "DIALOG Unhandled Error #76", "  Line: 106 (in main module)",
                                "DIALOG Unhandled Error #52", "  Line: 107 (in main module)",
                                "DIALOG Unhandled Error #52", "  Line: 110 (in main module)"}))
        << out.text;
    // A file that cannot be read is listed as 0 frames and laid with 0 bytes at the area end,
    // $FFFFF5.
    EXPECT_TRUE(out.contains_line(music_line("01", "m", ".frev", "     0")));
    EXPECT_TRUE(out.contains_line("Musik 01 - Laenge       0 Bytes - REU-Start bei $FFFFF5"));
    // Music that was not read makes no image: the copy begun is removed.
    const std::vector<std::string> lines = printed(out);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"", "Musik 01 nicht lesbar, keine neue Nuviedatei erstellt ! Programm wird beendet."}));
    // Failing to open the file does not create it, nor its folder.
    EXPECT_FALSE(file_exists(missing));
    EXPECT_FALSE(file_exists(dir / "demo mit neuer Musik.reu"));
    // The source image keeps its bytes, although the copy begun from it was removed.
    EXPECT_EQ(read_file(dir / "demo.reu"), image.bytes);
}

// Music taken out of one image (the bytes from its start pointer up to the music area's end,
// named by stem, frame count and format) and laid alone into another comes back the same.
TEST(Klangtauscher, ExtractedMusicLaidInAloneComesBackTheSame) {
    TempDir dir;
    Image source;
    source.add_pictures(4);
    const Bytes music = music_bytes(1'234, 7);
    source.set_music(music, 0x0A);
    // The extracted bytes run from the source's pointer up to kMusicAreaEnd, which is what the
    // program wrote as music.
    const int64_t source_pointer = read_music_pointer(source.bytes.data());
    const Bytes extracted(source.bytes.begin() + source_pointer, source.bytes.begin() + kMusicAreaEnd);
    const float frames = static_cast<float>(extracted.size()) / kFrameSize;
    // 30,850 bytes / 25 gives 1234.0 frames, so the name becomes " 1234.frev_0A", and 0x0A is kept
    // through the extension.
    const std::string name_tail = frame_count_suffix(frames) + frev_extension(source.bytes[kMusicFormatOffset]);
    ASSERT_EQ(name_tail, " 1234.frev_0A");
    write_file(dir / ("film" + name_tail), extracted);
    image_with(7).save(dir / "ziel.reu");

    const RunOutput out = run_program("Klangtauscher", {dir / "ziel.reu", dir / ("film" + name_tail)});

    ASSERT_TRUE(out.contains_line("Neue Nuviedatei erstellt.")) << out.text;
    const Bytes copy = read_file(dir / "ziel mit neuer Musik.reu");
    const int64_t pointer = read_music_pointer(copy.data());
    // The copy's own pointer is read, so the check does not depend on where the music lands, only
    // on the bytes and the name they give back.
    const Bytes again(copy.begin() + pointer, copy.begin() + kMusicAreaEnd);
    EXPECT_TRUE(again == extracted);
    EXPECT_EQ(frame_count_suffix(static_cast<float>(again.size()) / kFrameSize) + frev_extension(copy[kMusicFormatOffset]),
              name_tail);
}

}  // namespace
}  // namespace duver::test
