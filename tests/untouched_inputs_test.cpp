// Every program only reads what was dropped onto it, and leaves no file under a finished name
// that does not hold what the name promises. Whole runs of all five programs on real files:
// - an output whose name leads to an input (a hard or a symbolic link) is refused as access
//   denied, with the program's own line for an output it could not write;
// - a dropped name that does not exist is not created, nor the target of a dangling link;
// - an input that opens but cannot be read makes no output;
// - a read that the system cuts short is read on.
// After each run every input is compared byte for byte with what it held before.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

namespace fs = std::filesystem;

// The regular files of a folder and everything below it, by name, with their bytes; links are
// left out, since they are not files of their own.
std::map<std::string, Bytes> files_below(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink() && entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path().string());
    return files;
}

std::set<std::string> names_below(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
    return names;
}

// What the programs read: a Duver image with pictures and music, and music files.
void make_image(const std::string& name, int pictures, int64_t music_frames) {
    Image image;
    image.add_pictures(pictures);
    image.set_music(music_bytes(music_frames, 3));
    image.save(name);
}

std::vector<std::string> yes_then(const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {"--answer", "yes", "--"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
}

// ---------------------------------------------------------------------------------------------
// An output's name is a link to an input.

struct LinkedOutputCase {
    const char* label;
    const char* program;
    void (*make_inputs)(const TempDir& dir);
    std::vector<std::string> (*arguments)(const TempDir& dir);
    const char* output;  // the output's name, made a link to the input below
    const char* input;
    const char* step;    // of the one dialog
    const char* line;    // the program's line for the output it could not write
};

// Klangtauscher's inputs: an image and one music file, dropped in this order.
void make_image_and_music(const TempDir& dir) {
    make_image(dir / "film.reu", 7, 10);
    write_file(dir / "m.frev", music_bytes(2));
}
std::vector<std::string> image_and_music(const TempDir& dir) { return yes_then({dir / "film.reu", dir / "m.frev"}); }

const LinkedOutputCase kLinkedOutputCases[] = {
    {"Klangschaufel", "Klangschaufel", [](const TempDir& dir) { make_image(dir / "film.reu", 1, 10); },
     [](const TempDir& dir) { return yes_then({dir / "film.reu"}); }, "film 10.frev", "film.reu", "79",
     "film: Musikdatei konnte nicht geschrieben werden."},
    {"Fotoschaufel", "Fotoschaufel",
     [](const TempDir& dir) {
         make_image(dir / "film.reu", 3, 10);
         fs::create_directory(dir / "film_Bilder");
     },
     [](const TempDir& dir) { return yes_then({dir / "film.reu"}); }, "film_Bilder/Bild_000.nnuf", "film.reu", "63",
     "WARNUNG: 1 Bilder konnten nicht geschrieben werden."},
    {"Kappmesser", "Kappmesser", [](const TempDir& dir) { write_file(dir / "lied.frev", music_bytes(4)); },
     [](const TempDir& dir) {
         return std::vector<std::string>{"--type", "3", "--type", "9", "--answer", "yes", "--", dir / "lied.frev"};
     },
     "lied bearbeitet 4.frev", "lied.frev", "154", "Die neue frev-Datei konnte nicht geschrieben werden."},
    {"Zeilgraf", "Zeilgraf", [](const TempDir& dir) { write_file(dir / "lied.frev", music_bytes(4)); },
     [](const TempDir& dir) { return yes_then({dir / "lied.frev"}); }, "lied.txt", "lied.frev", "44",
     "Datei nicht konvertiert: die Textdatei liess sich nicht anlegen."},
    {"KlangtauscherToTheImage", "Klangtauscher", make_image_and_music, image_and_music, "film mit neuer Musik.reu",
     "film.reu", "80", "Die neue Nuviedatei konnte nicht geschrieben werden !"},
    {"KlangtauscherToAMusicFile", "Klangtauscher", make_image_and_music, image_and_music, "film mit neuer Musik.reu",
     "m.frev", "80", "Die neue Nuviedatei konnte nicht geschrieben werden !"},
};

enum class Link { Hard, Symbolic };
void PrintTo(Link link, std::ostream* out) { *out << (link == Link::Hard ? "hard link" : "symbolic link"); }

// The cases show as their labels in failure messages.
void PrintTo(const LinkedOutputCase& c, std::ostream* out) { *out << c.label; }

class LinkedOutputTest : public ::testing::TestWithParam<std::tuple<LinkedOutputCase, Link>> {};

TEST_P(LinkedOutputTest, IsRefusedAndTheInputStaysAsItWas) {
    const auto& [c, link] = GetParam();
    TempDir dir;
    c.make_inputs(dir);
    const auto inputs = files_below(dir.path().string());
    if (link == Link::Hard) {
        fs::create_hard_link(dir / c.input, dir / c.output);
    } else {
        fs::create_symlink(dir / c.input, dir / c.output);
    }

    const RunOutput out = run_program(c.program, c.arguments(dir));

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #70",
                                                      "  Line: " + std::string(c.step) + " (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line(c.line)) << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
    for (const auto& [name, bytes] : inputs) EXPECT_TRUE(read_file(name) == bytes) << name << " changed";
    EXPECT_TRUE(read_file(dir / c.output) == inputs.at(dir / c.input)) << "the link no longer leads to the input";
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkedOutputTest,
                         ::testing::Combine(::testing::ValuesIn(kLinkedOutputCases),
                                            ::testing::Values(Link::Hard, Link::Symbolic)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) == Link::Hard ? "HardLink" : "SymbolicLink");
                         });

// ---------------------------------------------------------------------------------------------
// A dropped name that leads nowhere: a dangling link. The open fails (File not found) and the
// run goes on as it does after a failed open; nothing is created, the link's target neither.

struct MissingInputCase {
    const char* program;
    bool with_image;  // Klangtauscher needs an image beside the music file
};

void PrintTo(const MissingInputCase& c, std::ostream* out) { *out << c.program; }

class MissingInputTest : public ::testing::TestWithParam<MissingInputCase> {};

TEST_P(MissingInputTest, CreatesNothing) {
    TempDir dir;
    if (GetParam().with_image) make_image(dir / "film.reu", 7, 10);
    fs::create_symlink(dir / "ziel.frev", dir / "fehlt.frev");
    const auto before = names_below(dir.path().string());
    const auto inputs = files_below(dir.path().string());

    std::vector<std::string> arguments;
    for (int i = 0; i < 6; ++i) arguments.insert(arguments.end(), {"--answer", "yes"});
    arguments.push_back("--");
    if (GetParam().with_image) arguments.push_back(dir / "film.reu");
    arguments.push_back(dir / "fehlt.frev");
    const RunOutput out = run_program(GetParam().program, arguments);

    ASSERT_FALSE(dialogs(out).empty()) << out.text;
    EXPECT_EQ(dialogs(out).front(), "DIALOG Unhandled Error #53") << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt") << out.text;
    EXPECT_EQ(names_below(dir.path().string()), before) << out.text;
    for (const auto& [name, bytes] : inputs) EXPECT_TRUE(read_file(name) == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Programs, MissingInputTest,
                         ::testing::Values(MissingInputCase{"Kappmesser", false}, MissingInputCase{"Zeilgraf", false},
                                           MissingInputCase{"Klangtauscher", true}),
                         [](const auto& info) { return std::string(info.param.program); });

// ---------------------------------------------------------------------------------------------
// An input that opens but cannot be read (the shim fails the Nth read of 1 MiB or more): after
// the dialog's Yes the program says so in one line and makes no output; after No it ends and
// leaves no output either, also when it had begun one.

struct UnreadableCase {
    const char* label;
    const char* program;
    int failing_read;
    void (*make_inputs)(const TempDir& dir);
    std::vector<std::string> names;  // inside the folder, dropped in this order
    std::vector<std::string> keys;   // runner options before the answers
    const char* step;
    const char* line;
};

// Music long enough that its read is a large one: 1,250,000 bytes.
constexpr int64_t kLargeMusicFrames = 50'000;

const UnreadableCase kUnreadableCases[] = {
    {"KappmesserMusic", "Kappmesser", 1, [](const TempDir& dir) { write_file(dir / "lied.frev", music_bytes(4)); },
     {"lied.frev"}, {}, "45", "Die frev-Datei konnte nicht gelesen werden."},
    {"ZeilgrafMusic", "Zeilgraf", 1, [](const TempDir& dir) { write_file(dir / "lied.frev", music_bytes(4)); },
     {"lied.frev"}, {}, "37", "Datei nicht konvertiert: die frev-Datei liess sich nicht lesen."},
    {"KlangtauscherImage", "Klangtauscher", 1,
     [](const TempDir& dir) {
         make_image(dir / "film.reu", 7, 10);
         write_file(dir / "m.frev", music_bytes(2));
     },
     {"film.reu", "m.frev"}, {}, "59", "Die ausgewaehlte reu-Datei ist nicht lesbar ! Programm wird beendet."},
    // The image is the first large read; the music the second, after the new image was begun.
    {"KlangtauscherMusic", "Klangtauscher", 2,
     [](const TempDir& dir) {
         make_image(dir / "film.reu", 7, 10);
         write_file(dir / "m.frev", music_bytes(kLargeMusicFrames));
     },
     {"film.reu", "m.frev"}, {}, "110",
     "Musik 01 nicht lesbar, keine neue Nuviedatei erstellt ! Programm wird beendet."},
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.label; }

class UnreadableInputTest : public ::testing::TestWithParam<std::tuple<UnreadableCase, bool>> {};

TEST_P(UnreadableInputTest, MakesNoOutput) {
    if (runs_windows_programs()) GTEST_SKIP() << "the failing read is made by a shim for Linux programs";
    const auto& [c, yes] = GetParam();
    TempDir dir;
    c.make_inputs(dir);
    const auto before = names_below(dir.path().string());
    const auto inputs = files_below(dir.path().string());

    std::vector<std::string> arguments = c.keys;
    arguments.insert(arguments.end(), {"--answer", yes ? "yes" : "no", "--"});
    for (const std::string& name : c.names) arguments.push_back(dir / name);
    const RunOutput out = run_program_failing_read(c.failing_read, c.program, arguments);

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75",
                                                      "  Line: " + std::string(c.step) + " (in main module)"}))
        << out.text;
    EXPECT_EQ(out.contains_line(c.line), yes) << out.text;
    EXPECT_EQ(out.lines.back(), yes ? "END prompt" : "END no");
    EXPECT_EQ(names_below(dir.path().string()), before) << out.text;
    for (const auto& [name, bytes] : inputs) EXPECT_TRUE(read_file(name) == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Programs, UnreadableInputTest,
                         ::testing::Combine(::testing::ValuesIn(kUnreadableCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "Yes" : "No");
                         });

// ---------------------------------------------------------------------------------------------
// Reads that the system hands over in parts give the same bytes as whole ones: the extracted
// music and the table equal those of a normal run.

TEST(ShortReads, AreReadOnToTheSameOutputs) {
    if (runs_windows_programs()) GTEST_SKIP() << "short reads are made by a shim for Linux programs";
    TempDir normal;
    TempDir cut_short;
    for (const TempDir* dir : {&normal, &cut_short}) {
        make_image(*dir / "film.reu", 1, 1234);
        write_file(*dir / "lied.frev", music_bytes(777));
    }
    for (const char* program : {"Klangschaufel", "Zeilgraf"}) {
        const std::string input = std::string(program) == "Zeilgraf" ? "lied.frev" : "film.reu";
        run_program(program, {normal / input});
        const RunOutput out = run_program_with_short_reads(program, {cut_short / input});
        EXPECT_TRUE(dialogs(out).empty()) << out.text;
    }
    EXPECT_TRUE(read_file(cut_short / "film 1234.frev") == read_file(normal / "film 1234.frev"));
    EXPECT_TRUE(read_file(cut_short / "lied.txt") == read_file(normal / "lied.txt"));
    EXPECT_TRUE(read_file(cut_short / "film 1234.frev") == music_bytes(1234, 3));
}

// ---------------------------------------------------------------------------------------------
// A full medium: the byte outputs cut short are removed (Klangschaufel's music file has its own
// test); nothing half written stays under a finished name, and no success is reported.

TEST(FullMedium, LeavesNoUnfinishedPictureFile) {
    TempDir dir;
    make_image(dir / "film.reu", 6, 10);
    fs::create_directory(dir / "film_Bilder");
    SmallMount mount(dir / "film_Bilder", "64k");  // room for two pictures of 21,840 bytes
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a small folder here";
    const Bytes image = read_file(dir / "film.reu");

    const RunOutput out = run_program("Fotoschaufel", yes_then({dir / "film.reu"}));

    EXPECT_EQ(dialogs(out).size(), 2U) << out.text;
    EXPECT_TRUE(out.contains_line("film.reu: Es wurden 2 Bilder extrahiert.")) << out.text;
    EXPECT_TRUE(out.contains_line("WARNUNG: 4 Bilder konnten nicht geschrieben werden.")) << out.text;
    std::set<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir / "film_Bilder")) {
        pictures.insert(entry.path().filename().string());
        EXPECT_EQ(fs::file_size(entry.path()), 21'840U) << entry.path();
    }
    EXPECT_EQ(pictures, (std::set<std::string>{"Bild_000.nnuf", "Bild_001.nnuf"}));
    EXPECT_TRUE(read_file(dir / "film.reu") == image);
}

TEST(FullMedium, LeavesNoUnfinishedImage) {
    TempDir dir;
    const std::string place = dir / "klein";
    fs::create_directory(place);
    SmallMount mount(place, "20m");  // the image fits, its copy does not
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a small folder here";
    make_image(place + "/film.reu", 7, 10);
    write_file(place + "/m.frev", music_bytes(2));
    const auto inputs = files_below(place);

    const RunOutput out = run_program("Klangtauscher", yes_then({place + "/film.reu", place + "/m.frev"}));

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75", "  Line: 81 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line("Die neue Nuviedatei konnte nicht geschrieben werden !")) << out.text;
    EXPECT_FALSE(out.contains_line("Neue Nuviedatei erstellt.")) << out.text;
    EXPECT_EQ(files_below(place), inputs);  // no copy stays beside them
}

TEST(FullMedium, LeavesNoUnfinishedEditedMusic) {
    if (runs_windows_programs()) GTEST_SKIP() << "the full medium is Linux's /dev/full";
    TempDir dir;
    write_file(dir / "lied.frev", music_bytes(4));
    fs::create_symlink("/dev/full", dir / "lied bearbeitet 4.frev");

    const RunOutput out =
        run_program("Kappmesser", {"--type", "3", "--type", "9", "--answer", "yes", "--", dir / "lied.frev"});

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75", "  Line: 155 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line("Die neue frev-Datei konnte nicht geschrieben werden.")) << out.text;
    EXPECT_FALSE(out.contains_line("Neue frev-Datei erstellt.")) << out.text;
    EXPECT_TRUE(fs::is_symlink(dir / "lied bearbeitet 4.frev"));  // a link to a device stays
    EXPECT_TRUE(read_file(dir / "lied.frev") == music_bytes(4));
}

// ---------------------------------------------------------------------------------------------
// A link at the name of an output that could not be written whole stays the user's link: what
// goes is the file that holds the unfinished bytes, where the link leads; a device stays.

TEST(LinkedUnfinishedOutput, TheFileItLeadsToGoesTheLinkStays) {
    TempDir dir;
    make_image(dir / "film.reu", 1, 3000);  // 75,000 bytes of music
    const std::string elsewhere = dir / "anderswo";
    fs::create_directory(elsewhere);
    SmallMount mount(elsewhere, "64k");
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a small folder here";
    write_file(elsewhere + "/ziel.frev", music_bytes(2));
    fs::create_symlink(elsewhere + "/ziel.frev", dir / "film 3000.frev");
    const Bytes image = read_file(dir / "film.reu");

    const RunOutput out = run_program("Klangschaufel", yes_then({dir / "film.reu"}));

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75", "  Line: 81 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line("film: Musikdatei konnte nicht geschrieben werden.")) << out.text;
    EXPECT_TRUE(fs::is_symlink(dir / "film 3000.frev"));
    EXPECT_FALSE(fs::exists(elsewhere + "/ziel.frev"));
    EXPECT_TRUE(read_file(dir / "film.reu") == image);
}

TEST(LinkedUnfinishedOutput, ALinkToADeviceStaysAndSoDoesTheDevice) {
    TempDir dir;
    make_image(dir / "film.reu", 1, 10);
    fs::create_symlink("/dev/full", dir / "film 10.frev");

    const RunOutput out = run_program("Klangschaufel", yes_then({dir / "film.reu"}));

    EXPECT_EQ(dialogs(out), (std::vector<std::string>{"DIALOG Unhandled Error #75", "  Line: 81 (in main module)"}))
        << out.text;
    EXPECT_TRUE(out.contains_line("film: Musikdatei konnte nicht geschrieben werden.")) << out.text;
    EXPECT_EQ(fs::read_symlink(dir / "film 10.frev"), "/dev/full");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace duver::test
