// Makes the largest input of the music extractor: an image whose music starts at offset 5.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "common/image_layout.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: klangschaufel_inputs IMAGE\n");
        return 2;
    }
    using namespace duver;
    std::vector<uint8_t> image(static_cast<size_t>(kImageSize), 0);
    const int64_t start = kMusicAreaEnd - kMaxMusicFrames * kFrameSize;  // 5
    // Music that is never a silent frame.
    for (int64_t i = start; i < kMusicAreaEnd; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251 + 1);
    image[kMusicPrefixOffset] = kMusicPrefix;
    image[kMusicFormatOffset] = kStandardFormat;
    const PointerBytes pointer = music_pointer_bytes(start);
    image[kMusicPointerOffset] = pointer.low;
    image[kMusicPointerOffset + 1] = pointer.middle;
    image[kMusicPointerOffset + 2] = pointer.high;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
