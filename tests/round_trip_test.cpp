// The road between the programs: music taken out of one image by the extractor, laid alone into
// another by the replacer, and taken out again, comes back byte for byte under the same name
// suffix and extension; the pictures of the new image come out as they went in.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

struct RoundTripCase {
    int64_t frames;
    uint8_t format;
    const char* music_name;  // the extractor's name for the music of "quelle.reu"
    const char* back_name;   // and for that of "ziel mit neuer Musik.reu"
};

TEST(RoundTrip, ExtractLayInAndExtractAgainGiveTheSameMusic) {
    const RoundTripCase cases[] = {
        {1234, kStandardFormat, "quelle 1234.frev", "ziel mit neuer Musik 1234.frev"},
        {2, 0xC8, "quelle 2.frev_C8", "ziel mit neuer Musik 2.frev_C8"},
        {65535, 0x05, "quelle 65535.frev_05", "ziel mit neuer Musik 65535.frev_05"},
    };
    for (const RoundTripCase& c : cases) {
        TempDir dir;
        Image source;
        source.add_pictures(2);
        source.set_music(music_bytes(c.frames, 3), c.format);
        source.save(dir / "quelle.reu");
        Image target;
        target.add_pictures(7);
        target.set_music(music_bytes(40, 9));  // old music, replaced
        target.set_flags(0, 0);
        target.save(dir / "ziel.reu");

        const RunOutput extracted = run_program("Klangschaufel", {dir / "quelle.reu"});
        ASSERT_TRUE(file_exists(dir / c.music_name)) << extracted.text;
        const Bytes music = read_file(dir / c.music_name);
        EXPECT_EQ(music, music_bytes(c.frames, 3));

        const RunOutput replaced = run_program("Klangtauscher", {dir / "ziel.reu", dir / c.music_name});
        EXPECT_TRUE(replaced.contains_line("Neue Nuviedatei erstellt.")) << replaced.text;

        const RunOutput back = run_program("Klangschaufel", {dir / "ziel mit neuer Musik.reu"});
        ASSERT_TRUE(file_exists(dir / c.back_name)) << back.text;
        EXPECT_EQ(read_file(dir / c.back_name), music) << c.back_name;

        // The new image's pictures are the target's.
        const RunOutput pictures = run_program("Fotoschaufel", {dir / "ziel mit neuer Musik.reu"});
        const std::filesystem::path folder = dir.path() / "ziel mit neuer Musik_Bilder";
        for (int picture = 0; picture < 7; ++picture) {
            const std::string name = (folder / ("Bild_00" + std::to_string(picture) + ".nnuf")).string();
            ASSERT_TRUE(file_exists(name)) << pictures.text;
            const Bytes bytes = read_file(name);
            const auto header = target.bytes.begin() + header_offset(picture);
            const auto data = target.bytes.begin() + data_offset(picture);
            EXPECT_TRUE(std::equal(header, header + kHeaderSize, bytes.begin()));
            EXPECT_TRUE(std::equal(data, data + kDataSize, bytes.begin() + kHeaderSize));
        }
        EXPECT_FALSE(file_exists((folder / "Bild_007.nnuf").string()));

        // Nothing that was dropped changed.
        EXPECT_EQ(read_file(dir / "quelle.reu"), source.bytes);
        EXPECT_EQ(read_file(dir / "ziel.reu"), target.bytes);
    }
}

// 25 bytes of music make the pointer one frame below the end of the music area, which the
// extractor reads as an incomplete image: it finds the one frame by the silent frame below.
TEST(RoundTrip, OneFrameComesBackThroughTheIncompleteImageRule) {
    TempDir dir;
    Image target;
    target.add_pictures(3);
    target.save(dir / "eins.reu");
    write_file(dir / "kurz 1.frev", music_bytes(1, 4));

    run_program("Klangtauscher", {dir / "eins.reu", dir / "kurz 1.frev"});
    const RunOutput back = run_program("Klangschaufel", {dir / "eins mit neuer Musik.reu"});
    EXPECT_TRUE(back.contains_line("eins mit neuer Musik: OK, Musikdaten aus unvollstaendiger Duver-Datei")) << back.text;
    EXPECT_EQ(read_file(dir / "eins mit neuer Musik 1.frev"), music_bytes(1, 4));
}

}  // namespace
}  // namespace duver::test
