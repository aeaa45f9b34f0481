// Whole runs of the program through the headless runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

constexpr int kBannerRows = 5;  // title, credit line, blank, note, blank
const std::string kPrompt = "Press any key to continue";

// The lines the run printed after the banner: one per dropped name, the blank line and the
// closing line (the scrolled-out rows and the screen form one transcript).
std::vector<std::string> messages(const RunOutput& out) {
    std::vector<std::string> result;
    for (size_t i = kBannerRows; i < out.lines.size(); ++i) {
        const std::string& line = out.lines[i];
        if (line == kPrompt || line.starts_with("DIALOG ") || line.starts_with("END ")) break;
        result.push_back(line);
    }
    while (!result.empty() && result.back().empty()) result.pop_back();
    return result;
}

// The dialogs and the end line, as the runner reports them.
std::vector<std::string> dialogs_and_end(const RunOutput& out) {
    std::vector<std::string> result;
    bool in_tail = false;
    for (const std::string& line : out.lines) {
        in_tail = in_tail || line.starts_with("DIALOG ") || line.starts_with("END ");
        if (in_tail) result.push_back(line);
    }
    return result;
}

std::vector<std::string> dialog(int error, const std::string& message, int step, bool yes) {
    return {"DIALOG Unhandled Error #" + std::to_string(error), "  Line: " + std::to_string(step) + " (in main module)",
            "  " + message, "  Continue?", yes ? "ANSWER yes" : "ANSWER no"};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string closing_line(int names, int written) {
    std::string line = " ";
    line += std::to_string(names);
    line += " Datei(en) wurde(n) verarbeitet,  ";
    line += std::to_string(written);
    line += " Musikstueck(e) wurde(n) extrahiert.";
    return line;
}

// The inputs of a run, fingerprinted before it, so that any change shows afterwards.
class Inputs {
public:
    void add(const std::string& name) { prints_[name] = fingerprint(name); }
    void expect_unchanged() const {
        for (const auto& [name, print] : prints_) EXPECT_EQ(fingerprint(name), print) << name << " was changed";
    }

private:
    static std::pair<size_t, size_t> fingerprint(const std::string& name) {
        const Bytes bytes = read_file(name);
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return {bytes.size(), std::hash<std::string_view>{}(view)};
    }
    std::map<std::string, std::pair<size_t, size_t>> prints_;
};

// The bytes of an image from the offset up to the end of its music area.
Bytes music_of(const Image& image, int64_t start) {
    return Bytes(image.bytes.begin() + start, image.bytes.begin() + kMusicAreaEnd);
}

// An image with a few pictures and the music just below the end of its music area.
Image image_with_music(int64_t frames, uint8_t format = kStandardFormat, uint8_t seed = 1) {
    Image image;
    image.add_pictures(4);
    image.set_music(music_bytes(frames, seed), format);
    return image;
}

std::vector<std::string> with_answers(std::vector<std::string> answers, const std::vector<std::string>& names) {
    std::vector<std::string> arguments;
    for (const std::string& answer : answers) arguments.insert(arguments.end(), {"--answer", answer});
    arguments.push_back("--");
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
}

// Every line a dropped name can get, in one run, with the bytes of every music file written.
TEST(Klangschaufel, MixedBatchGivesEveryLineAndTheExactMusic) {
    TempDir dir;
    Inputs inputs;
    std::vector<std::string> names;
    auto save = [&](const Image& image, const std::string& file) {
        image.save(dir / file);
        inputs.add(dir / file);
        names.push_back(dir / file);
    };

    Bytes short_image(static_cast<size_t>(kImageSize - 1), 0x11);
    write_file(dir / "kurz.reu", short_image);
    inputs.add(dir / "kurz.reu");
    names.push_back(dir / "kurz.reu");
    write_file(dir / "notiz.txt", {'h', 'a', 'l', 'l', 'o'});
    inputs.add(dir / "notiz.txt");
    names.push_back(dir / "notiz.txt");

    const Image standard = image_with_music(1234);
    save(standard, "standard.reu");
    const Image special = image_with_music(3, 0x0A, 9);
    save(special, "sonder.reu");

    Image no_music = image_with_music(20);
    no_music.set_pointer(0);
    no_music.set_flags(0, 1);
    save(no_music, "ohneflag.reu");

    Image empty = image_with_music(20);
    empty.set_pointer(kMusicAreaEnd);
    save(empty, "leer.reu");

    Image uneven = image_with_music(20);
    uneven.set_pointer(16'777'200);
    save(uneven, "schief.reu");

    Image above = image_with_music(20);
    above.set_pointer(16'777'210);
    save(above, "drueber.reu");

    // Pointer 0 with both flags 0: the scan finds 40 frames above a silent one; the format
    // byte is overruled by the standard format.
    Image incomplete = image_with_music(40, 0x15, 3);
    incomplete.set_pointer(0);
    incomplete.set_flags(0, 0);
    save(incomplete, "unvoll.reu");

    // One frame below the end: the scan finds 7 frames; the special format stands.
    Image incomplete_special = image_with_music(7, 0x15, 5);
    incomplete_special.set_pointer(kIncompletePointer);
    save(incomplete_special, "unvoll15.reu");

    const RunOutput out = run_program("Klangschaufel", names);
    EXPECT_EQ(messages(out), (std::vector<std::string>{
                                 "Datei kurz ist nicht 16 MB gross und wird uebersprungen.",
                                 "Datei notiz ist nicht 16 MB gross und wird uebersprungen.",
                                 "standard: OK",
                                 "sonder: OK, Sonderformat 0A",
                                 "ohneflag enthaelt keine Musik und wird uebersprungen.",
                                 "leer enthaelt keine Musik und wird uebersprungen.",
                                 "schief: Musikdaten nicht lesbar, Datei wird uebersprungen.",
                                 "drueber: Musikdaten nicht lesbar, Datei wird uebersprungen.",
                                 "unvoll: OK, Musikdaten aus unvollstaendiger Duver-Datei",
                                 "unvoll15: OK, Sonderformat 15",
                                 "",
                                 closing_line(10, 4),
                             }))
        << out.text;
    EXPECT_EQ(dialogs_and_end(out), std::vector<std::string>{"END prompt"});
    EXPECT_EQ(out.exit_code, 0);

    EXPECT_EQ(read_file(dir / "standard 1234.frev"), music_of(standard, kMusicAreaEnd - 1234 * kFrameSize));
    EXPECT_EQ(read_file(dir / "sonder 3.frev_0A"), music_of(special, kMusicAreaEnd - 3 * kFrameSize));
    EXPECT_EQ(read_file(dir / "unvoll 40.frev"), music_of(incomplete, kMusicAreaEnd - 40 * kFrameSize));
    EXPECT_EQ(read_file(dir / "unvoll15 7.frev_15"), music_of(incomplete_special, kMusicAreaEnd - 7 * kFrameSize));
    // Nothing else was written: the inputs and the four music files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 14);
    inputs.expect_unchanged();
}

// The largest music area: everything but the first five bytes and the image tail.
TEST(Klangschaufel, PointerFiveGivesTheLargestMusicFile) {
    TempDir dir;
    const Image image = image_with_music(kMaxMusicFrames, 0xC8);
    ASSERT_EQ(read_music_pointer(image.bytes.data()), 5);
    image.save(dir / "gross.reu");
    Inputs inputs;
    inputs.add(dir / "gross.reu");

    const RunOutput out = run_program("Klangschaufel", {dir / "gross.reu"});
    EXPECT_EQ(messages(out), (std::vector<std::string>{"gross: OK, Sonderformat C8", "", closing_line(1, 1)}));
    const Bytes music = read_file(dir / "gross 671088.frev_C8");
    EXPECT_EQ(music.size(), 16'777'200u);
    EXPECT_EQ(music, music_of(image, 5));
    inputs.expect_unchanged();
}

// An image without a usable pointer whose music ends at the first silent frame from the top.
TEST(Klangschaufel, IncompleteImagesAreMeasuredByTheirFirstSilentFrame) {
    TempDir dir;
    Inputs inputs;
    std::vector<std::string> names;
    auto save = [&](const Image& image, const std::string& file) {
        image.save(dir / file);
        inputs.add(dir / file);
        names.push_back(dir / file);
    };

    // The frame right below the end is silent: no music.
    Image silent_top;
    save(silent_top, "still.reu");

    // One frame below the end, followed by a silent one: a single frame.
    Image one_frame = image_with_music(1);
    one_frame.set_pointer(kIncompletePointer);
    save(one_frame, "einer.reu");

    // No block within the image is silent; the five bytes below the lowest block are zero but
    // belong to no frame. Nothing marks the end of the music: skipped as unreadable.
    Image no_silence;
    for (size_t i = 5; i < no_silence.bytes.size(); ++i) no_silence.bytes[i] = static_cast<uint8_t>(i % 255 + 1);
    for (size_t i = 0; i < 5; ++i) no_silence.bytes[i] = 0;
    no_silence.set_pointer(0);
    no_silence.set_flags(0, 0);
    save(no_silence, "endlos.reu");

    // Only the lowest block (offsets 5 to 29) is silent: 671,087 frames from offset 30.
    Image lowest = no_silence;
    std::fill(lowest.bytes.begin() + 5, lowest.bytes.begin() + 30, 0);
    save(lowest, "tief.reu");

    const RunOutput out = run_program("Klangschaufel", names);
    EXPECT_EQ(messages(out), (std::vector<std::string>{
                                 "still enthaelt keine Musik und wird uebersprungen.",
                                 "einer: OK, Musikdaten aus unvollstaendiger Duver-Datei",
                                 "endlos: Musikdaten nicht lesbar, Datei wird uebersprungen.",
                                 "tief: OK, Musikdaten aus unvollstaendiger Duver-Datei",
                                 "",
                                 closing_line(4, 2),
                             }))
        << out.text;
    EXPECT_EQ(read_file(dir / "einer 1.frev"), music_of(one_frame, kIncompletePointer));
    EXPECT_EQ(read_file(dir / "tief 671087.frev"), music_of(lowest, 30));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 6);
    inputs.expect_unchanged();
}

TEST(Klangschaufel, MissingFileWithYesIsSkippedAndTheRunGoesOn) {
    TempDir dir;
    const Image image = image_with_music(12);
    image.save(dir / "gut.reu");
    Inputs inputs;
    inputs.add(dir / "gut.reu");

    const RunOutput out =
        run_program("Klangschaufel", with_answers({"yes", "yes"}, {dir / "fehlt.reu", dir / "gut.reu"}));
    EXPECT_EQ(messages(out), (std::vector<std::string>{"Datei fehlt ist nicht 16 MB gross und wird uebersprungen.",
                                                       "gut: OK", "", closing_line(2, 1)}));
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(53, "File not found", 40, true),
                                            dialog(52, "Bad file name or number", 41, true), {"END prompt"}}));
    EXPECT_FALSE(file_exists(dir / "fehlt.reu"));
    EXPECT_EQ(read_file(dir / "gut 12.frev"), music_of(image, kMusicAreaEnd - 12 * kFrameSize));
    inputs.expect_unchanged();
}

TEST(Klangschaufel, MissingFileWithNoEndsTheRun) {
    TempDir dir;
    image_with_music(12).save(dir / "gut.reu");
    Inputs inputs;
    inputs.add(dir / "gut.reu");

    const RunOutput out = run_program("Klangschaufel", with_answers({"no"}, {dir / "fehlt.reu", dir / "gut.reu"}));
    EXPECT_EQ(messages(out), std::vector<std::string>{});
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(53, "File not found", 40, false), {"END no"}}));
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_FALSE(file_exists(dir / "fehlt.reu"));
    EXPECT_FALSE(file_exists(dir / "gut 12.frev"));
    inputs.expect_unchanged();
}

// The 1,000th name is handled, the 1,001st is not looked at.
TEST(Klangschaufel, OnlyTheFirstThousandNamesAreHandled) {
    if (runs_windows_programs()) GTEST_SKIP() << "a Windows command line holds at most 32,767 characters, fewer than 1,001 such names";
    TempDir dir;
    write_file(dir / "klein.txt", Bytes(100, 7));
    const Image last = image_with_music(2);
    last.save(dir / "letzte.reu");
    image_with_music(2).save(dir / "zuviel.reu");
    Inputs inputs;
    for (const char* file : {"klein.txt", "letzte.reu", "zuviel.reu"}) inputs.add(dir / file);

    std::vector<std::string> names(999, dir / "klein.txt");
    names.push_back(dir / "letzte.reu");
    names.push_back(dir / "zuviel.reu");
    const RunOutput out = run_program("Klangschaufel", names);

    std::vector<std::string> expected(999, "Datei klein ist nicht 16 MB gross und wird uebersprungen.");
    expected.insert(expected.end(), {"letzte: OK", "", closing_line(1000, 1)});
    EXPECT_EQ(messages(out), expected);
    EXPECT_EQ(dialogs_and_end(out), std::vector<std::string>{"END prompt"});
    EXPECT_TRUE(file_exists(dir / "letzte 2.frev"));
    EXPECT_FALSE(file_exists(dir / "zuviel 2.frev"));
    inputs.expect_unchanged();
}

// Each drop is read and written again; an older music file of the same name is replaced whole.
TEST(Klangschaufel, TheSameImageTwiceIsWrittenTwice) {
    TempDir dir;
    const Image image = image_with_music(5);
    image.save(dir / "zwei.reu");
    write_file(dir / "zwei 5.frev", Bytes(1000, 0xEE));
    Inputs inputs;
    inputs.add(dir / "zwei.reu");

    const RunOutput out = run_program("Klangschaufel", {dir / "zwei.reu", dir / "zwei.reu"});
    EXPECT_EQ(messages(out), (std::vector<std::string>{"zwei: OK", "zwei: OK", "", closing_line(2, 2)}));
    EXPECT_EQ(read_file(dir / "zwei 5.frev"), music_of(image, kMusicAreaEnd - 5 * kFrameSize));
    inputs.expect_unchanged();
}

// An image whose read fails after a good open: its name gets the unreadable line, and nothing of
// the image read before it goes out under its name.
TEST(Klangschaufel, ImageThatCannotBeReadIsSkipped) {
    if (runs_windows_programs()) GTEST_SKIP() << "the failing read is made by a shim for Linux programs";
    TempDir dir;
    image_with_music(5, kStandardFormat, 1).save(dir / "erst.reu");
    image_with_music(7, kStandardFormat, 2).save(dir / "kaputt.reu");
    Inputs inputs;
    inputs.add(dir / "erst.reu");
    inputs.add(dir / "kaputt.reu");

    // The second large read of the run is the second image's.
    const RunOutput out = run_program_failing_read(2, "Klangschaufel", with_answers({"yes"}, {dir / "erst.reu", dir / "kaputt.reu"}));
    EXPECT_EQ(messages(out), (std::vector<std::string>{"erst: OK", "kaputt: Musikdaten nicht lesbar, Datei wird uebersprungen.",
                                                       "", closing_line(2, 1)}));
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(75, "Path/File access error", 44, true), {"END prompt"}}));
    EXPECT_TRUE(file_exists(dir / "erst 5.frev"));
    EXPECT_FALSE(file_exists(dir / "kaputt 5.frev"));
    EXPECT_FALSE(file_exists(dir / "kaputt 7.frev"));
    inputs.expect_unchanged();
}

// The music file lands beside its image under the image's own stem, whatever the folder: blanks
// in the folder and before the first dot belong to the name, a dot in a folder stays in the
// folder, and letters from any language keep their bytes (the screen shows "?" for those the
// window font lacks).
TEST(Klangschaufel, TheMusicFileLandsBesideItsImageUnderItsOwnStem) {
    struct Case {
        std::string folder;
        const char* image;
        const char* line;
        const char* music;
    };
    const Case cases[] = {
        {"Neue Musik", "my film.reu", "my film: OK", "my film 1234.frev"},
        {"vor.nach", "film.reu", "film: OK", "film 1234.frev"},
        {".versteckt", "film", "film: OK", "film 1234.frev"},  // a file without a "." of its own
        {"M\u00FCsik.alt", "Gr\u00FC\u00DFe.reu", "Gr\u00FC\u00DFe: OK", "Gr\u00FC\u00DFe 1234.frev"},
        {"\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A.reu", "\u0141\u00F3d\u017A: OK", "\u0141\u00F3d\u017A 1234.frev"},
        {"\u039C\u03BF\u03C5\u03C3\u03B9\u03BA\u03AE", "\u041C\u0443\u0437\u044B\u043A\u0430.reu",
         "\u041C\u0443\u0437\u044B\u043A\u0430: OK", "\u041C\u0443\u0437\u044B\u043A\u0430 1234.frev"},
        {"\u97F3\u697D", "\u6B4C \u00C4.reu", "? \u00C4: OK", "\u6B4C \u00C4 1234.frev"},
        {long_folder(), "film.reu", "film: OK", "film 1234.frev"},
    };
    const Image image = image_with_music(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        std::filesystem::create_directories(dir / c.folder);
        const std::string image_name = dir / (c.folder + "/" + c.image);
        image.save(image_name);
        Inputs inputs;
        inputs.add(image_name);

        const RunOutput out = run_program("Klangschaufel", {image_name});
        EXPECT_EQ(messages(out), (std::vector<std::string>{c.line, "", closing_line(1, 1)}));
        const std::string music = c.folder + "/" + c.music;
        EXPECT_EQ(files_below(dir.path().string()), (std::set<std::string>{c.folder + "/" + c.image, music}));
        EXPECT_EQ(read_file(dir / music), music_of(image, kMusicAreaEnd - 1234 * kFrameSize));
        inputs.expect_unchanged();
    }
}

// A relative name is the file of exactly that name in the start folder, and its music lands
// beside it: on Windows too, where the system's own full-path rules would read "film.reu" for
// "film.reu.", the device NUL for "NUL.reu" and "dir\film.reu" for "dir.\film.reu". Those other
// files lie there as well, with other music, and stay as they are.
TEST(Klangschaufel, RelativeNamesAreTheFilesOfExactlyThoseNames) {
    struct Case {
        const char* image;
        int64_t frames;  // different for each image, so that each music file tells its image
        const char* line;
        const char* music;
    };
    const Case cases[] = {
        {"film.reu.", 5, "film: OK", "film 5.frev"},
        {"NUL.reu", 7, "NUL: OK", "NUL 7.frev"},
        {"dir./film.reu", 9, "film: OK", "dir./film 9.frev"},
    };
    const char* const look_alikes[] = {"film.reu", "dir/film.reu"};

    TempDir dir;
    std::filesystem::create_directory(dir / "dir.");
    std::filesystem::create_directory(dir / "dir");
    Inputs inputs;
    std::set<std::string> expected_files;
    std::vector<std::string> names;
    std::vector<std::string> expected_lines;
    for (const char* look_alike : look_alikes) {
        image_with_music(2).save(dir / look_alike);
        inputs.add(dir / look_alike);
        expected_files.insert(look_alike);
    }
    for (const Case& c : cases) {
        image_with_music(c.frames, kStandardFormat, static_cast<uint8_t>(c.frames)).save(dir / c.image);
        inputs.add(dir / c.image);
        names.push_back(c.image);
        expected_lines.push_back(c.line);
        expected_files.insert({c.image, c.music});
    }
    expected_lines.insert(expected_lines.end(), {"", closing_line(3, 3)});

    const RunOutput out = [&] {
        const CurrentFolder start(dir.path());
        return run_program("Klangschaufel", names);
    }();
    EXPECT_EQ(messages(out), expected_lines) << out.text;
    EXPECT_EQ(dialogs_and_end(out), std::vector<std::string>{"END prompt"});
    EXPECT_EQ(files_below(dir.path().string()), expected_files);
    for (const Case& c : cases) {
        const Image image = image_with_music(c.frames, kStandardFormat, static_cast<uint8_t>(c.frames));
        EXPECT_EQ(read_file(dir / c.music), music_of(image, kMusicAreaEnd - c.frames * kFrameSize)) << c.music;
    }
    inputs.expect_unchanged();
}

// The cut still ends at the first blank after the first ".", also when that "." is a folder's:
// the name is then the part before the blank, a file that is not there.
TEST(Klangschaufel, ABlankBelowADottedFolderEndsTheNameThere) {
    TempDir dir;
    std::filesystem::create_directory(dir / "vor.nach");
    image_with_music(3).save(dir / "vor.nach/mein film.reu");
    const RunOutput out = run_program("Klangschaufel", {"--answer", "yes", "--answer", "yes", "--", dir / "vor.nach/mein film.reu"});
    EXPECT_EQ(messages(out), (std::vector<std::string>{"Datei mein ist nicht 16 MB gross und wird uebersprungen.", "",
                                                       closing_line(1, 0)}));
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(53, "File not found", 40, true),
                                            dialog(52, "Bad file name or number", 41, true), {"END prompt"}}));
    EXPECT_EQ(files_below(dir.path().string()), std::set<std::string>{"vor.nach/mein film.reu"});
}

// On Windows a drive letter that names no drive is an unavailable device (wine's prefix has no
// drive Q:).
TEST(Klangschaufel, AnImageOnADriveThatDoesNotExistIsAnUnavailableDevice) {
    if (!runs_windows_programs()) GTEST_SKIP() << "drive letters are Windows names";
    const RunOutput out = run_program("Klangschaufel", {"Q:\\Musik\\film.reu"});
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(68, "Device unavailable", 40, false), {"END no"}}));
}

// A name without a dot ends the cutting; when nothing was cut the run shows the drop hint.
TEST(Klangschaufel, TextWithoutAFileNameEndsTheCutting) {
    TempDir dir;
    image_with_music(3).save(dir / "bild.reu");
    Inputs inputs;
    inputs.add(dir / "bild.reu");

    // A folder's name, or an empty argument (which stays empty): nothing to cut.
    for (const std::string& argument : {dir / "ordner", std::string()}) {
        const RunOutput nothing = run_program("Klangschaufel", {argument});
        EXPECT_EQ(messages(nothing), (std::vector<std::string>{"Bitte eine oder mehrere Dateien auf die Klangschaufel_v02.exe",
                                                               "per Drag & Drop ziehen !"}));
        EXPECT_EQ(dialogs_and_end(nothing), std::vector<std::string>{"END prompt"});
    }

    const RunOutput one = run_program("Klangschaufel", {dir / "bild.reu", dir / "ordner"});
    EXPECT_EQ(messages(one), (std::vector<std::string>{"bild: OK", "", closing_line(1, 1)}));
    inputs.expect_unchanged();
}

// A music file that cannot be created is reported as not written and is not counted, after
// the one dialog for the create.
TEST(Klangschaufel, MusicFileThatCannotBeCreatedIsNotCounted) {
    for (const bool yes : {true, false}) {
        TempDir dir;
        image_with_music(8).save(dir / "fest.reu");
        image_with_music(9).save(dir / "auch.reu");
        Inputs inputs;
        inputs.add(dir / "fest.reu");
        inputs.add(dir / "auch.reu");
        ASSERT_EQ(std::system(("chattr +i '" + dir.path().string() + "'").c_str()), 0);

        const RunOutput out =
            run_program("Klangschaufel", with_answers({yes ? "yes" : "no", "yes"}, {dir / "fest.reu", dir / "auch.reu"}));
        if (yes) {
            EXPECT_EQ(messages(out), (std::vector<std::string>{"fest: Musikdatei konnte nicht geschrieben werden.",
                                                               "auch: Musikdatei konnte nicht geschrieben werden.",
                                                               "", closing_line(2, 0)}));
            EXPECT_EQ(dialogs_and_end(out), joined({dialog(70, "Permission denied", 79, true),
                                                    dialog(70, "Permission denied", 79, true), {"END prompt"}}));
        } else {
            EXPECT_EQ(messages(out), std::vector<std::string>{});
            EXPECT_EQ(dialogs_and_end(out), joined({dialog(70, "Permission denied", 79, false), {"END no"}}));
        }
        EXPECT_FALSE(file_exists(dir / "fest 8.frev"));
        EXPECT_FALSE(file_exists(dir / "auch 9.frev"));
        inputs.expect_unchanged();
    }
}

// A music file cut short by a full medium is reported as not written and is not counted.
TEST(Klangschaufel, MusicFileCutShortIsNotCounted) {
    TempDir dir;
    const std::string place = dir / "klein";
    std::filesystem::create_directory(place);
    SmallMount mount(place, "20m");
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a small folder here";
    image_with_music(kMaxMusicFrames).save(place + "/voll.reu");
    Inputs inputs;
    inputs.add(place + "/voll.reu");

    const RunOutput out = run_program("Klangschaufel", with_answers({"yes"}, {place + "/voll.reu"}));
    EXPECT_EQ(messages(out), (std::vector<std::string>{"voll: Musikdatei konnte nicht geschrieben werden.", "",
                                                       closing_line(1, 0)}));
    EXPECT_EQ(dialogs_and_end(out), joined({dialog(75, "Path/File access error", 81, true), {"END prompt"}}));
    EXPECT_FALSE(file_exists(place + "/voll 671088.frev"));  // nothing half written stays
    inputs.expect_unchanged();
}

}  // namespace
}  // namespace duver::test
