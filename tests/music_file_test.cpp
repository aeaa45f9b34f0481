/*
 * Tests the naming of music files by format number and the fixed byte layout of a disk image. The
 * extension helpers turn a format number into a file suffix, read it back, and decide whether a
 * suffix names a music file at all. The layout helpers give header and data offsets inside the
 * image and read and write a three-byte music pointer, from which a frame count is derived. Each
 * test pins exact values so that a changed constant or rounding shows at once.
 */
#include <gtest/gtest.h>

#include "common/image_layout.hpp"
#include "common/music_file.hpp"

namespace duver {
namespace {

TEST(FrevExtension, FormsAndReadsBack) {
    // Format 220 is the only one written as a bare ".frev"; every other format gets an underscore
    // and two upper-case hex digits, so 200 becomes "_C8" and 5 becomes "_05".
    const std::pair<int, const char*> forms[] = {{220, ".frev"}, {5, ".frev_05"}, {200, ".frev_C8"},
                                                 {10, ".frev_0A"}, {0, ".frev_00"}, {255, ".frev_FF"}};
    for (const auto& [format, extension] : forms) {
        EXPECT_EQ(frev_extension(format), extension);
        EXPECT_EQ(format_of_extension(extension), format);
    }
    // Reading back accepts lower-case hex (".frev_dc" gives 220), but a single digit or a suffix
    // with no underscore gives 0; the test expects ".frev.bak" to read as 10.
    const std::pair<const char*, int> read[] = {{".frev_DC", 220}, {".frev_dc", 220}, {".frev_1A", 26},
                                                {".frev_7", 0},    {".frevx", 0},      {".frev.bak", 10}};
    for (const auto& [extension, format] : read) EXPECT_EQ(format_of_extension(extension), format) << extension;
}

// Only the five characters ".frev" are compared, so any longer suffix that starts with them
// passes, while upper case, a missing dot or a shorter text fails.
TEST(FrevExtension, MusicFileTestIsCaseSensitiveOnFiveCharacters) {
    for (const char* yes : {".frev", ".frev_C8", ".frevx", ".frev.bak"}) EXPECT_TRUE(is_music_extension(yes)) << yes;
    for (const char* no : {".FREV", ".fre", ".txt", "", ".reu", "frev"}) EXPECT_FALSE(is_music_extension(no)) << no;
}

TEST(FrameCountSuffix, IsABlankAndTheDigits) {
    EXPECT_EQ(frame_count_suffix(1234.0f), " 1234");
    EXPECT_EQ(frame_count_suffix(671088.0f), " 671088");
}

// The offsets are pinned as sums so that a change in any block size moves every later address; the
// last data block must end exactly at the image size.
TEST(ImageLayout, AddressesAndPointer) {
    EXPECT_EQ(header_offset(0), 0);
    EXPECT_EQ(header_offset(4), 65536 + 80);
    EXPECT_EQ(data_offset(5), 65536 + 256 + 2 * 21760);
    EXPECT_EQ(data_offset(767) + kDataSize, kImageSize);
    uint8_t image[0x10100] = {};
    image[kMusicPointerOffset] = 203;
    image[kMusicPointerOffset + 1] = 37;
    image[kMusicPointerOffset + 2] = 255;
    // The pointer is read low byte first: 203 + 37 * 256 + 255 * 65536 = 16721355, and
    // music_pointer_bytes splits it back the same way.
    EXPECT_EQ(read_music_pointer(image), 16721355);
    const PointerBytes p = music_pointer_bytes(16721355);
    EXPECT_EQ(p.low, 203);
    EXPECT_EQ(p.middle, 37);
    EXPECT_EQ(p.high, 255);
    // 671088 frames is the same value the suffix test formats above; the area end and the
    // incomplete pointer are the two special cases, giving 0 and 1.
    EXPECT_EQ(music_frame_count(5), 671088.0f);
    EXPECT_EQ(music_frame_count(kMusicAreaEnd), 0.0f);
    EXPECT_EQ(music_frame_count(kIncompletePointer), 1.0f);
}

}  // namespace
}  // namespace duver
