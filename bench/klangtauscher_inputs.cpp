// Inputs of the Klangtauscher benchmark: an image with 7 pictures and old music, and 50 music
// files m01.frev to m50.frev that together fill the capped room of 65,535 frames exactly.
//
//   klangtauscher_inputs FOLDER   writes FOLDER/demo.reu and FOLDER/m01.frev ... m50.frev
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/image_layout.hpp"

namespace {

constexpr int kPictures = 7;
constexpr int kMusicFiles = 50;
constexpr int64_t kRoomFrames = 65'535;                          // the capped room
constexpr int64_t kFramesEach = kRoomFrames / kMusicFiles;       // 1,310
constexpr int64_t kFramesLast = kRoomFrames - kFramesEach * (kMusicFiles - 1);  // 1,345
constexpr int64_t kOldMusicFrames = 100'000;                     // reaches below the capped room

// Gives false when the file could not be opened or written whole.
bool write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Each byte is (i * 13 + seed) % 251 + 1, so no byte is ever zero, and the per-file seed makes the
// files differ. For example, byte 0 with seed 3 is 4.
std::vector<uint8_t> music(int64_t frames, int seed) {
    std::vector<uint8_t> bytes(static_cast<size_t>(frames * duver::kFrameSize));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 13 + seed) % 251 + 1);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace duver;
    if (argc != 2) {
        std::fprintf(stderr, "usage: klangtauscher_inputs FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<uint8_t> image(static_cast<size_t>(kImageSize), 0);
    const std::vector<uint8_t> old = music(kOldMusicFrames, 0);
    // The old music is placed so that it ends exactly at kMusicAreaEnd.
    const int64_t old_start = kMusicAreaEnd - static_cast<int64_t>(old.size());
    std::copy(old.begin(), old.end(), image.begin() + old_start);
    // Counting down from the last bank, each bank that starts at or after the old music's start
    // has its slots marked free. The loop stops at the first bank that starts before the music.
    for (int64_t i = kBankCount - 1; i >= 0 && bank_offset(i) >= old_start; --i)
        for (int s = 0; s < kSlotsPerBank; ++s) image[static_cast<size_t>(header_offset(3 * i + s))] = kSlotMarkFree;
    // The first seven slots hold pictures, each with its mark and data bytes of picture + i,
    // truncated to a byte.
    for (int picture = 0; picture < kPictures; ++picture) {
        image[static_cast<size_t>(header_offset(picture))] = kSlotMarkPicture;
        for (int64_t i = 0; i < kDataSize; ++i)
            image[static_cast<size_t>(data_offset(picture) + i)] = static_cast<uint8_t>(picture + i);
    }
    // The music pointer points at the old music's start and is stored as three bytes, low byte
    // first.
    const PointerBytes pointer = music_pointer_bytes(old_start);
    image[kMusicPointerOffset] = pointer.low;
    image[kMusicPointerOffset + 1] = pointer.middle;
    image[kMusicPointerOffset + 2] = pointer.high;
    image[kMusicFormatOffset] = kStandardFormat;
    if (!write(folder + "/demo.reu", image)) return 1;

    for (int i = 1; i <= kMusicFiles; ++i) {
        char name[16];
        // The name has the form "/m07.frev", which fits in the 16-byte buffer.
        std::snprintf(name, sizeof name, "/m%02d.frev", i);
        // The last file takes the remainder: 49 × 1,310 + 1,345 = 65,535 frames.
        if (!write(folder + name, music(i == kMusicFiles ? kFramesLast : kFramesEach, i))) return 1;
    }
    return 0;
}
