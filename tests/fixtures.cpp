// The parts that differ by system are in fixtures_posix.cpp and fixtures_win32.cpp.
#include "tests/fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace duver::test {

// Truncates any earlier file of that name, so the file ends up holding exactly these bytes, and an
// empty vector leaves an empty file. A failed open leaves the stream failed, so the one check
// after the write throws for a failed open as well as for a failed write.
void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

Bytes read_file(const std::string& name) {
    // The file is opened at its end, so tellg gives its length to size the buffer before seeking
    // back to the start. An empty file yields an empty vector.
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + name);
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + name);
    return bytes;
}

bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

std::string long_folder() {
    constexpr size_t kLength = 100;
    return std::string(kLength, 'a') + "/" + std::string(kLength, 'b') + "/" + std::string(kLength, 'c');
}

std::set<std::string> files_below(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

Bytes music_bytes(int64_t frame_count, uint8_t seed) {
    Bytes bytes(static_cast<size_t>(frame_count * kFrameSize));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t frame = i / kFrameSize;
        // Each byte lies in 1..251 and is never 0. With seed 1, byte 0 of frame 0 is (0 + 0 + 1) %
        // 251 + 1 = 2 and byte 1 is (0 + 13 + 1) % 251 + 1 = 15. Each later frame shifts the same
        // offsets by 7.
        bytes[i] = static_cast<uint8_t>((frame * 7 + (i % kFrameSize) * 13 + seed) % 251 + 1);
    }
    return bytes;
}

void Image::add_pictures(int count) {
    // Header byte 0 gets the picture mark. Header byte i is picture + i, kept to 8 bits, and data
    // byte i is (picture × 3 + i) % 256, so picture 2's header tail starts with 3 and its data
    // with 6.
    for (int picture = 0; picture < count; ++picture) {
        const auto header = static_cast<size_t>(header_offset(picture));
        const auto data = static_cast<size_t>(data_offset(picture));
        bytes[header] = kSlotMarkPicture;
        for (size_t i = 1; i < kHeaderSize; ++i) bytes[header + i] = static_cast<uint8_t>(picture + i);
        for (size_t i = 0; i < kDataSize; ++i) bytes[data + i] = static_cast<uint8_t>((picture * 3 + i) % 256);
    }
}

void Image::set_pointer(int64_t pointer) {
    const PointerBytes p = music_pointer_bytes(pointer);
    bytes[kMusicPointerOffset] = p.low;
    bytes[kMusicPointerOffset + 1] = p.middle;
    bytes[kMusicPointerOffset + 2] = p.high;
}

void Image::set_music(const Bytes& music, uint8_t format) {
    // The music is placed so that its last byte sits just before kMusicAreaEnd: 1,000 bytes of
    // music start at kMusicAreaEnd − 1,000, and that start is what the pointer receives.
    const int64_t start = kMusicAreaEnd - static_cast<int64_t>(music.size());
    std::copy(music.begin(), music.end(), bytes.begin() + start);
    set_pointer(start);
    set_format(format);
}

bool RunOutput::contains_line(const std::string& line) const {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

std::vector<std::string> dialogs(const RunOutput& out) {
    std::vector<std::string> found;
    for (const std::string& line : out.lines)
        if (line.starts_with("DIALOG ") || line.starts_with("  Line: ")) found.push_back(line);
    return found;
}

}  // namespace duver::test
