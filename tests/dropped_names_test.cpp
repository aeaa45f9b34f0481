#include <gtest/gtest.h>

#include "common/dropped_names.hpp"

namespace duver {
namespace {

struct SplitCase {
    const char* remaining;
    const char* folder;
    const char* stem;
    const char* extension;
    int blank_flag;
    int end;
};

// The rule is the same with either separator; these are written with "\" as dropped on Windows.
TEST(SplitDroppedName, CutsFolderStemAndExtension) {
    const SplitCase cases[] = {
        {"C:\\Musik\\film.reu D:\\Neue Musik\\lied 1234.frev_C8", "C:\\Musik\\", "film", ".reu", 1, 18},
        {"D:\\Neue Musik\\lied 1234.frev_C8", "D:\\Neue Musik\\", "lied 1234", ".frev_C8", 0, 31},
        // A dot in a folder stays in the folder: the parts describe the file itself.
        {"C:\\Musik.alt\\film.reu", "C:\\Musik.alt\\", "film", ".reu", 0, 21},
        {"C:\\Users\\ich\\.config\\lied_12.frev_C8", "C:\\Users\\ich\\.config\\", "lied_12", ".frev_C8", 0, 36},
        {"C:\\a.b\\c.d\\e.tar.gz C:\\x\\y.z", "C:\\a.b\\c.d\\", "e", ".tar.gz", 1, 20},
        {"C:\\Musik.alt\\liesmich", "C:\\Musik.alt\\", "liesmich", "", 0, 21},   // no "." in the file's name
        {"C:\\Musik.alt\\mein film.reu", "C:\\Musik.alt\\", "mein", "", 1, 18},  // still cut at the blank
        {"C:\\a\\.versteckt.frev", "C:\\a\\", "", ".versteckt.frev", 0, 20},
        {"C:\\a\\b.tar.gz", "C:\\a\\", "b", ".tar.gz", 0, 13},
        {"C:\\dir\\liesmich C:\\x\\a.frev", "C:\\dir\\liesmich C:\\x\\", "a", ".frev", 0, 27},
        {"C:\\a\\b.c ", "C:\\a\\", "b", ".c", 1, 9},
        {"C:\\a\\b. c", "C:\\a\\", "b", ".", 1, 8},  // a blank right after the dot ends the name
        {"C:\\a\\.frev", "C:\\a\\", "", ".frev", 0, 10},
        {"C:\\a\\b.x  C:\\c\\d.y", "C:\\a\\", "b", ".x", 1, 9},
    };
    for (const SplitCase& c : cases) {
        const SplitResult r = split_dropped_name(c.remaining, '\\');
        ASSERT_TRUE(r.found) << c.remaining;
        EXPECT_EQ(r.name.folder, c.folder) << c.remaining;
        EXPECT_EQ(r.name.stem, c.stem) << c.remaining;
        EXPECT_EQ(r.name.extension, c.extension) << c.remaining;
        EXPECT_EQ(r.blank_flag, c.blank_flag) << c.remaining;
        EXPECT_EQ(r.end, c.end) << c.remaining;
        // The three parts always make up the name as cut, which is the file that is opened.
        EXPECT_EQ(r.name.full(), std::string(c.remaining).substr(0, static_cast<size_t>(c.end - c.blank_flag)));
    }
}

TEST(SplitDroppedName, TwoBlanksLeaveTheSecondToTheNextFolder) {
    const std::string text = "C:\\a\\b.x  C:\\c\\d.y";
    const SplitResult first = split_dropped_name(text, '\\');
    const std::string rest = remaining_after(text, first.end);
    const SplitResult second = split_dropped_name(rest, '\\');
    ASSERT_TRUE(second.found);
    EXPECT_EQ(second.name.folder, " C:\\c\\");
    EXPECT_EQ(second.name.full(), " C:\\c\\d.y");
}

TEST(SplitDroppedName, WorksWithTheSlashOfThisSystem) {
    const SplitResult r = split_dropped_name("/home/ich/Neue Musik/lied 1234.frev /tmp/x.reu", '/');
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.name.folder, "/home/ich/Neue Musik/");
    EXPECT_EQ(r.name.stem, "lied 1234");
    EXPECT_EQ(r.name.extension, ".frev");
    EXPECT_EQ(r.blank_flag, 1);
    // With "/" as separator a backslash is an ordinary character, and the other way round.
    const SplitResult other = split_dropped_name("/a\\b/c.d", '\\');
    ASSERT_TRUE(other.found);
    EXPECT_EQ(other.name.folder, "/a\\");
    EXPECT_EQ(other.name.stem, "b/c");
}

TEST(SplitDroppedName, TextsWithoutACompleteNameGiveNone) {
    const char* cases[] = {
        "/home/ich/Ordner",   // no dot (a dropped folder)
        "film.reu",           // no separator before the dot
        "/home/ich/film.",    // the dot is the last character
        " ",
    };
    for (const char* text : cases) EXPECT_FALSE(split_dropped_name(text, '/').found) << text;
}

TEST(CommandLineText, JoinsArgumentsWithOneBlank) {
    EXPECT_EQ(command_line_text({}), "");
    EXPECT_EQ(command_line_text({"/a/b.reu"}), "/a/b.reu");
    EXPECT_EQ(command_line_text({"/a/my film.reu", "/b/c.frev"}), "/a/my film.reu /b/c.frev");
}

}  // namespace
}  // namespace duver
