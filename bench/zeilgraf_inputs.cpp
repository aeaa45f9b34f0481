// Makes the benchmark's music file: zeilgraf_inputs FILE [FRAMES], by default the longest music
// an image holds, with register values that change from frame to frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "common/image_layout.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zeilgraf_inputs FILE [FRAMES]\n");
        return 2;
    }
    const int64_t frames = argc == 3 ? std::atoll(argv[2]) : duver::kMaxMusicFrames;
    std::vector<uint8_t> music(static_cast<size_t>(frames * duver::kFrameSize));
    uint32_t state = 12345;  // a small linear congruential sequence: every byte value occurs
    for (uint8_t& byte : music) {
        state = state * 1'103'515'245u + 12'345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(music.data()), static_cast<std::streamsize>(music.size()));
    return out ? 0 : 1;
}
