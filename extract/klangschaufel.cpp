// Klangschaufel: copies the music of each dropped Duver image into a .frev music file beside it.
#include "extract/klangschaufel.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/dropped_names.hpp"
#include "common/files.hpp"
#include "common/image_layout.hpp"
#include "common/music_file.hpp"

namespace duver {

namespace {

// Names after the 1,000th are ignored without a message.
constexpr size_t kMaxDroppedNames = 1'000;

// The file number of the image and, later, of the music file.
constexpr int kFile = 1;

// The image buffer: one for the whole run, overwritten by each image that is read. Static
// storage starts zero and costs nothing until an image is read into it.
using ImageBuffer = std::array<uint8_t, static_cast<size_t>(kImageSize)>;
ImageBuffer image_buffer{};

// The hint shown when nothing usable was dropped.
void print_drop_hint(Run& run) {
    print_items(run, {"Bitte eine oder mehrere Dateien auf die Klangschaufel_v02.exe"}); run.step(13);
    print_items(run, {"per Drag & Drop ziehen !"}); run.step(13);
}

// The music of an incomplete image ends below the first all-zero frame counted down from the
// end of the music area: block k is the k-th frame below it. Gives that k, or nothing when no
// block that lies wholly within the image is all zero (no byte below offset 0 is read).
std::optional<int64_t> zero_block_scan(const ImageBuffer& image) {
    for (int64_t k = 0; k < kMaxMusicFrames; ++k) {
        const int64_t block = kIncompletePointer - kFrameSize * k;
        int sum = 0;
        for (int64_t i = 0; i < kFrameSize; ++i) sum += image[static_cast<size_t>(block + i)];
        if (sum == 0) return k;
    }
    return std::nullopt;
}

}  // namespace

void klangschaufel(Run& run) {
    // 1 to 4: the image buffer exists from the start, zero.
    ImageBuffer& image = image_buffer;

    // 6 to 10: the banner and the note.
    print_items(run, {"  Klangschaufel - Tool zum Entpacken von Musik aus einer C64-Duver-Datei"}); run.step(6);
    print_items(run, {credit_line(24, 27)}); run.step(7);
    print_line(run); run.step(8);
    print_items(run, {"Hinweis: das Entpacken der Musik funktioniert nicht mit allen Duver-Dateien."}); run.step(9);
    print_line(run); run.step(10);

    // 12, 13: nothing dropped.
    std::string remaining = run.command_line; run.step(12);
    if (run.test(13, run.command_line.empty())) {
        print_drop_hint(run);
        end_of_run(run);
    }

    // 14 to 33: cut the dropped names, at most 1,000. A rest that holds no complete name (no
    // ".", no folder before it, or the "." last) ends the cutting; the names before it stand.
    std::vector<DroppedName> drop_list; run.step(14);
    for (;;) {
        // 15 to 31: the next name, into the list.
        const SplitResult cut = split_dropped_name(remaining, run.separator); run.step(31);
        if (!cut.found) break;
        drop_list.push_back(cut.name); run.step(31);
        // 33: go on while text follows the name and the list has room.
        if (!(static_cast<int>(remaining.size()) > cut.end && drop_list.size() < kMaxDroppedNames)) break;
        remaining = remaining_after(remaining, cut.end); run.step(33);
    }
    // Nothing that could be a file name: the same hint as for an empty command line.
    if (run.test(13, drop_list.empty())) {
        print_drop_hint(run);
        end_of_run(run);
    }
    const float name_count = static_cast<float>(drop_list.size());
    // The dropped files themselves: no music file of the run may replace one of them.
    keep_inputs(run, drop_list);

    // 35: nothing written yet.
    float written_count = 0; run.step(35);

    // 36 to 87: each dropped name in drop order; a skipped name gets its line and nothing else.
    for (const DroppedName& name : drop_list) {
        // 39 to 41: the name as dropped must be a file of exactly 16 MB. A file that could not
        // be opened has no length and counts as not 16 MB.
        std::string path = name.full(); run.step(39);
        open_existing(run, path, kFile); run.step(40);
        if (run.test(41, file_length(run, kFile) != kImageSize)) {
            print_items(run, {"Datei ", name.stem, " ist nicht 16 MB gross und wird uebersprungen."}); run.step(41);
            close_file(run, kFile); run.step(41);
            continue;
        }
        close_file(run, kFile); run.step(42);

        // 43 to 45: read the image whole with one read. When that fails the buffer still holds
        // the image before, whose music must not go out under this name: the image is skipped.
        open_bytes(run, path, kFile);
        bool image_read = !run.failed(); run.step(43);
        if (image_read) {
            read_bytes_at(run, kFile, 1, image);
            image_read = !run.failed(); run.step(44);
        }
        close_file(run, kFile); run.step(45);
        if (!image_read) {
            print_items(run, {name.stem, ": Musikdaten nicht lesbar, Datei wird uebersprungen."}); run.step(76);
            continue;
        }

        // 49 to 52: where the music starts and its format; one frame below the end of the music
        // area marks an incomplete image whose format stands.
        int64_t start = read_music_pointer(image.data()); run.step(49);
        int format = image[kMusicFormatOffset]; run.step(50);
        bool incomplete = false; run.step(51);
        if (run.test(52, start == kIncompletePointer)) incomplete = true;

        // 53 to 58: pointer 0 is an incomplete image of the standard format when both flag bytes
        // are 0, and an image without music otherwise.
        if (run.test(53, start == 0)) {
            if (run.test(54, image[kMusicFlag1Offset] == 0 && image[kMusicFlag2Offset] == 0)) {
                incomplete = true; run.step(55);
                format = kStandardFormat; run.step(56);
            } else {
                print_items(run, {name.stem, " enthaelt keine Musik und wird uebersprungen."}); run.step(58);
                continue;
            }
        }

        // 62 to 71: an incomplete image's music ends below its first all-zero frame. Without
        // one the music has no end that can be found: the image is skipped as unreadable.
        if (incomplete) {
            const std::optional<int64_t> k = zero_block_scan(image); run.step(70);  // 62 to 70
            if (!k) {
                print_items(run, {name.stem, ": Musikdaten nicht lesbar, Datei wird uebersprungen."}); run.step(76);
                continue;
            }
            start = kMusicAreaEnd - kFrameSize * *k; run.step(71);
        }

        // 74 to 76: the music must be at least one whole frame below the end of the music area.
        const float frame_count = music_frame_count(start); run.step(74);
        if (run.test(75, frame_count == 0.0f)) {
            print_items(run, {name.stem, " enthaelt keine Musik und wird uebersprungen."}); run.step(75);
            continue;
        }
        const int64_t distance = kMusicAreaEnd - start;
        if (run.test(76, distance % kFrameSize != 0 || distance < 0)) {
            print_items(run, {name.stem, ": Musikdaten nicht lesbar, Datei wird uebersprungen."}); run.step(76);
            continue;
        }

        // 77, 78: the music file beside the image: stem, frame count, format.
        const std::string extension = frev_extension(format); run.step(77);
        path = name.folder + name.stem + frame_count_suffix(frame_count) + extension; run.step(78);

        // 79 to 83: write the whole music area with one write. A file that could not be created
        // gets no write (it would only fail again); a music file that was not created or not
        // written whole is not counted.
        create_bytes(run, path, kFile);
        const bool created = !run.failed(); run.step(79);
        bool written = false;
        if (created) {
            const std::span<const uint8_t> music(image.data() + start, static_cast<size_t>(distance)); run.step(80);
            write_bytes_at(run, kFile, 1, music);
            written = !run.failed(); run.step(81);
        }
        close_file(run, kFile); run.step(82);
        if (!written) {
            print_items(run, {name.stem, ": Musikdatei konnte nicht geschrieben werden."}); run.step(84);
            continue;
        }
        written_count += 1; run.step(83);

        // 84 to 86: exactly one line for the written file.
        if (format != kStandardFormat) {
            print_items(run, {name.stem, ": OK, Sonderformat ", right_text(extension, 2)}); run.step(86);
        } else if (incomplete) {
            print_items(run, {name.stem, ": OK, Musikdaten aus unvollstaendiger Duver-Datei"}); run.step(85);
        } else {
            print_items(run, {name.stem, ": OK"}); run.step(84);
        }
    }  // 87: the next name

    // 89, 90: both totals, then the end.
    print_line(run); run.step(89);
    print_items(run, {name_count, "Datei(en) wurde(n) verarbeitet, ", written_count, "Musikstueck(e) wurde(n) extrahiert."}); run.step(89);
    end_of_run(run);
}

}  // namespace duver
