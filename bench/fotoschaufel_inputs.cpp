// Writes the benchmark image of the picture extractor: a Duver image with all 768 slots marked
// and every other byte following a pattern.
//
//   fotoschaufel_inputs IMAGE
#include <cstdio>
#include <vector>

#include "common/image_layout.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fotoschaufel_inputs IMAGE\n");
        return 2;
    }
    std::vector<uint8_t> image(static_cast<size_t>(duver::kImageSize));
    uint32_t state = 12'345;
    for (uint8_t& byte : image) {
        state = state * 1'103'515'245u + 12'345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    for (int picture = 0; picture < duver::kPictureCount; ++picture)
        image[static_cast<size_t>(duver::header_offset(picture))] = duver::kSlotMarkPicture;

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
