// Klangtauscher: lays the dropped music files into a copy of the dropped Duver image.
//
// The run has two halves. The first sorts the dropped names into one image and up to 50 music
// files of one format and lists them. The second reads the image, finds the room above its
// pictures, writes a copy of the image beside it with the top of that room cleared, fits the
// music into the room and lays the music files downwards from MusicAreaEnd in drop order, the
// first dropped file on top (it is played first), and finally points the MusicInfo at them.
#include "replace/klangtauscher.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"
#include "common/dropped_names.hpp"
#include "common/files.hpp"
#include "common/image_layout.hpp"
#include "common/music_file.hpp"
#include "common/utf8.hpp"

namespace duver {

namespace {

constexpr std::string_view kImageExtension = ".reu";               // the one name taken as the image
constexpr std::string_view kOutputSuffix = " mit neuer Musik.reu";  // after the image's stem
constexpr int kMaxMusicFiles = 50;        // more refuse the run
constexpr int kNoFormat = -1;             // before the first music file is met
constexpr int kRoomFrameCap = 65'535;     // the most frames the copy gives to music
constexpr int kShownStemWidth = 40;       // a stem up to this long is shown padded to it
constexpr int kShortenedStemLength = 35;  // a longer one keeps this many characters and "[...]"
constexpr int kFrameCountWidth = 6;       // frame count field of a music line
constexpr int kPieceLengthWidth = 7;      // byte count field of a piece line
constexpr int kTwoDigits = 2;             // the numbers 01 to 51 of the music files

// Files of the run's FileTable.
constexpr int kImageFile = 1;   // the dropped image, later the output
constexpr int kMusicFile = 2;   // one music file at a time while the pieces are laid in

// One dropped music file: its name as cut, and its length when it was listed, in bytes and in
// frames (a fraction when the length is no whole number of frames).
struct MusicEntry {
    DroppedName name;
    int64_t length = 0;
    float frame_count = 0.0f;
};

// The stem as a music line shows it: 40 characters, padded with blanks or shortened. Counted in
// characters, so that the column lines up whatever the stem's letters.
std::string shown_stem(const std::string& stem) {
    if (static_cast<int>(character_count(stem)) <= kShownStemWidth)
        return left_text(stem + std::string(kShownStemWidth - 1, ' '), kShownStemWidth);
    return left_text(stem, kShortenedStemLength) + "[...]";
}

std::string two_digits(int number) { return with_leading_zeros(static_cast<float>(number), kTwoDigits); }

// The refusals print a blank line, their lines, and the run ends.
void print_refusal(Run& run, int step, std::initializer_list<std::string_view> lines) {
    print_line(run); run.step(step);
    for (std::string_view line : lines) {
        print_items(run, {line}); run.step(step);
    }
}

// A failed operation on the output leaves no usable image: after its dialog the run says so
// and ends, in place of a dialog for every later write and a report of success. The end of the
// run removes the output, which is still open and so unfinished.
void print_unwritten_output(Run& run, int step) {
    print_refusal(run, step, {"Die neue Nuviedatei konnte nicht geschrieben werden !", "Programm wird beendet."});
}

// The MusicRoom in bytes with the first free slot in slot `slot` of bank `bank`: from the end of
// the last picture's data up to MusicAreaEnd. A room that starts at a bank's first byte also
// holds that bank's headers and gap.
int32_t music_room_bytes(int bank, int slot) {
    int64_t bytes = kMusicAreaEnd - kBankSize * bank - kDataSize * slot;
    if (slot > 0) bytes -= kFirstDataOffset;
    return static_cast<int32_t>(bytes);
}

}  // namespace

void klangtauscher(Run& run) {
    // 8 to 10: the banner.
    print_items(run, {"    Klangtauscher - Tool zum Wechseln der Musik einer C64-Duver-Datei"}); run.step(8);
    print_items(run, {credit_line(24, 27)}); run.step(9);
    print_line(run); run.step(10);

    // 12, 13: nothing dropped.
    std::string remaining = run.command_line; run.step(12);
    if (run.test(13, run.command_line.empty())) {
        print_items(run, {"Bitte die zu bearbeitende Duver-Datei und die zu verwendenden *.frev-Dateien"}); run.step(13);
        print_items(run, {"auf die Klangtauscher_v03.exe per Drag & Drop ziehen !"}); run.step(13);
        end_of_run(run);
    }

    // 14 to 16: nothing met yet.
    bool image_met = false; run.step(14);
    int first_format = kNoFormat; run.step(15);
    std::vector<MusicEntry> music; run.step(16);  // the PieceList, in drop order
    DroppedName image_name;
    std::vector<DroppedName> dropped;  // every name cut, whatever its type

    // 17 to 51: cut the names one by one and sort each right away by its extension.
    for (;;) {
        // 17 to 33: the next name; a text that holds no complete name ends the cutting.
        const SplitResult cut = split_dropped_name(remaining, run.separator); run.step(33);
        if (!cut.found) break;
        const DroppedName& name = cut.name;
        dropped.push_back(name);

        if (run.test(35, name.extension == kImageExtension && image_met)) {  // 35: a second image
            print_refusal(run, 35, {"Mehr als eine Duver-Datei gewaehlt. Bitte nur eine Duver-Datei waehlen !",
                                    "Programm wird beendet."});
            end_of_run(run);
        }
        if (name.extension == kImageExtension) {
            // 36, 37: the image; it takes no number among the music files.
            image_name = name; image_met = true; run.step(36);
            print_items(run, {"Nuviedatei: ", name.stem, kImageExtension}); run.step(37);
        } else if (is_music_extension(name.extension)) {
            // 38 to 47: a music file; of its bytes only the length is read here.
            MusicEntry entry{name, 0, 0.0f}; run.step(38);
            const int format = format_of_extension(name.extension); run.step(39);
            if (first_format == kNoFormat) { first_format = format; } run.step(40);
            const std::string path = name.full(); run.step(41);
            open_bytes(run, path, kImageFile); run.step(42);
            entry.length = file_length(run, kImageFile);
            entry.frame_count = static_cast<float>(static_cast<double>(entry.length) / kFrameSize); run.step(43);
            music.push_back(entry);
            const int number = static_cast<int>(music.size());
            const std::string stem = shown_stem(name.stem); run.step(44);
            print_items(run, {"Musik ", two_digits(number), ": ", stem, name.extension, " -",
                              right_aligned(entry.frame_count, kFrameCountWidth), " Frames lang"}); run.step(45);
            close_file(run, kImageFile); run.step(46);
            if (run.test(47, format != first_format)) {  // 47: one format for all music files
                print_refusal(run, 47, {"Unterschiedliche Musiktypen gewaehlt !",
                                        "Es ist technisch bedingt kein korrektes Abspielen moeglich.",
                                        "Bitte nur frev-Dateien des gleichen Typs waehlen !", "Programm wird beendet."});
                end_of_run(run);
            }
        }
        // 48: any other name is passed over.

        // 51: the next name, while text remains behind this one and at most 50 music files came.
        if (!(static_cast<int>(remaining.size()) > cut.end && static_cast<int>(music.size()) <= kMaxMusicFiles)) break;
        remaining = remaining_after(remaining, cut.end); run.step(51);
    }

    if (run.test(52, static_cast<int>(music.size()) > kMaxMusicFiles)) {  // 52: too many music files
        print_refusal(run, 52, {"Zu viele Dateien (mehr als 50) ausgewaehlt !", "Programm wird beendet."});
        end_of_run(run);
    }
    if (run.test(53, !image_met)) {  // 53: no image
        print_refusal(run, 53, {"Keine Duver-Datei ausgewaehlt !", "Programm wird beendet."});
        end_of_run(run);
    }
    // The dropped files themselves: the new image may not replace one of them under any name.
    keep_inputs(run, dropped);

    // 56, 57: the image and the copy beside it.
    const std::string image_path = image_name.folder + image_name.stem + std::string(kImageExtension); run.step(56);
    const std::string output_path = image_name.folder + image_name.stem + std::string(kOutputSuffix); run.step(57);

    // 58 to 60: read the image whole; it must be a Duver: picture 000 present and the right size.
    std::vector<uint8_t> image(static_cast<size_t>(kImageSize));  // the run's one large buffer
    open_bytes(run, image_path, kImageFile);
    const bool image_opened = !run.failed(); run.step(58);
    read_bytes_at(run, kImageFile, 1, image);
    const bool image_read = !run.failed(); run.step(59);
    // An image that opened but could not be read is not known: no copy is made of it. (One that
    // did not open leaves the buffer empty, which the Duver test below refuses.)
    if (image_opened && !image_read) {
        close_file(run, kImageFile); run.step(59);
        print_line(run); run.step(59);
        print_items(run, {"Die ausgewaehlte reu-Datei ist nicht lesbar ! Programm wird beendet."}); run.step(59);
        end_of_run(run);
    }
    const bool first_byte_wrong = image[0] != kSlotMarkPicture;
    const bool size_wrong = file_length(run, kImageFile) != kImageSize;
    if (run.test(60, first_byte_wrong || size_wrong)) {
        close_file(run, kImageFile); run.step(60);
        print_refusal(run, 60, {"Die ausgewaehlte reu-Datei scheint kein Duver zu sein !", "Programm wird beendet."});
        end_of_run(run);
    }
    // Kept for a run without music, whose copy keeps the image's own format.
    const int image_format = image[kMusicFormatOffset];

    // 63 to 72: the FreeSlotScan. Within a bank the slots are tested from 2 down to 0, so the
    // lowest free slot of the first bank that has one wins; only a mark of exactly 0 is free.
    int bank_counter = 0; run.step(63);
    int picture_count = 0; run.step(64);
    do {
        const int z = bank_counter; run.step(65);
        if (image[header_offset(kSlotsPerBank * z + 2)] == kSlotMarkFree) { picture_count = kSlotsPerBank * z + 2; } run.step(66);
        if (image[header_offset(kSlotsPerBank * z + 1)] == kSlotMarkFree) { picture_count = kSlotsPerBank * z + 1; } run.step(67);
        if (image[header_offset(kSlotsPerBank * z)] == kSlotMarkFree) { picture_count = kSlotsPerBank * z; } run.step(68);
        bank_counter = z + 1; run.step(69);
        if (picture_count == 0 && bank_counter == kBankCount) { picture_count = kPictureCount; } run.step(70);
    } while (picture_count == 0);  // 71
    if (run.test(72, picture_count >= kPictureCount)) {  // 72: no slot is free
        print_line(run); run.step(72);
        print_items(run, {"Kein Platz fuer Musik in der Nuviedatei ! Programm wird beendet."}); run.step(72);
        close_file(run, kImageFile); run.step(72);
        end_of_run(run);
    }

    // 73 to 76: the MusicRoom above the last picture, in whole frames, capped.
    const int free_bank = bank_counter - 1;
    const int free_slot = picture_count % kSlotsPerBank;
    const int32_t room_bytes = music_room_bytes(free_bank, free_slot); run.step(73);
    int32_t room_frames = room_bytes / static_cast<int32_t>(kFrameSize); run.step(74);
    if (room_frames > kRoomFrameCap) { room_frames = kRoomFrameCap; } run.step(75);
    print_line(run); run.step(76);
    print_items(run, {picture_count, "Bilder gefunden, Platz fuer", room_frames, "Frames Musik."}); run.step(76);

    // 77 to 86: the copy beside the image, with the used room (the room frames just below
    // MusicAreaEnd) cleared to silent frames. The frames are cleared in the buffer, which the
    // copy no longer needs afterwards, so that one write makes the whole copy.
    close_file(run, kImageFile); run.step(77);
    create_bytes(run, output_path, kImageFile);
    const bool created = !run.failed(); run.step(80);
    if (!created) {
        print_unwritten_output(run, 80);
        end_of_run(run);
    }
    const int64_t used_room_start = kMusicAreaEnd - kFrameSize * room_frames;
    std::fill(image.begin() + used_room_start, image.begin() + kMusicAreaEnd, uint8_t{0}); run.step(86);
    write_bytes_at(run, kImageFile, 1, image);
    const bool copied = !run.failed(); run.step(81);
    if (!copied) {
        print_unwritten_output(run, 81);
        end_of_run(run);
    }

    // 90 to 98: the fitting. Music files are left out from the end, one at a time, until the
    // rest fits or one is left; a lone file that is still too long is cut to the room.
    int piece_count = static_cast<int>(music.size()); run.step(90);
    float total = 0.0f;
    for (;;) {
        total = 0.0f; run.step(92);
        for (int m = 1; m <= piece_count; ++m) { total = total + music[m - 1].frame_count; } run.step(94);
        print_line(run); run.step(96);
        if (piece_count > 1) {
            print_items(run, {"Die ", two_digits(piece_count), " SID-Musikstuecke haben eine Gesamtlaenge von", total, "Frames."}); run.step(96);
        } else {
            print_items(run, {"Das SID-Musikstueck hat eine Gesamtlaenge von", total, "Frames."}); run.step(96);
        }
        if (!(total > static_cast<float>(room_frames) && piece_count > 1)) break;
        print_items(run, {"Musik ", two_digits(piece_count), " passt nicht in die Nuviedatei und wird weggelassen."}); run.step(97);
        piece_count = piece_count - 1; run.step(97);
    }
    const bool cut_to_room = total > static_cast<float>(room_frames);
    if (cut_to_room) {
        print_items(run, {"Musik 01 ist zu lang und wird gekuerzt."}); run.step(98);
    }

    // 101 to 113: the pieces, laid downwards from MusicAreaEnd in drop order without a gap.
    print_line(run); run.step(101);
    print_items(run, {"Neue Musik wird in die Duver-Datei geschrieben:"}); run.step(101);
    int64_t piece_start = kMusicAreaEnd; run.step(102);
    for (int m = 1; m <= piece_count; ++m) {
        const std::string music_path = music[m - 1].name.full(); run.step(105);
        open_bytes(run, music_path, kMusicFile); run.step(106);
        // A piece is never longer than its file was when the pieces were fitted: a file that
        // grew meanwhile cannot push the pieces below it out of the cleared room.
        const int64_t piece_length = cut_to_room ? kFrameSize * room_frames
                                                 : std::min(file_length(run, kMusicFile), music[m - 1].length); run.step(107);
        piece_start = piece_start - piece_length; run.step(108);
        print_items(run, {"Musik ", two_digits(m), " - Laenge ", right_aligned(static_cast<float>(piece_length), kPieceLengthWidth),
                          " Bytes - REU-Start bei $", hex_text(static_cast<float>(piece_start))}); run.step(109);
        // 110, 111: the piece is the music file's first piece-length bytes, read into the buffer.
        const std::span<uint8_t> piece(image.data(), static_cast<size_t>(std::min(piece_length, kImageSize)));
        read_bytes_at(run, kMusicFile, 1, piece);
        const bool music_read = !run.failed(); run.step(110);
        // Music that could not be read would lay whatever the buffer held: no new image is made,
        // and the end of the run removes the output begun.
        if (!music_read) {
            print_line(run); run.step(110);
            print_items(run, {"Musik ", two_digits(m), " nicht lesbar, keine neue Nuviedatei erstellt ! Programm wird beendet."}); run.step(110);
            end_of_run(run);
        }
        write_bytes_at(run, kImageFile, piece_start + 1, piece);
        const bool laid = !run.failed(); run.step(112);
        if (!laid) {
            print_unwritten_output(run, 112);
            end_of_run(run);
        }
        close_file(run, kMusicFile); run.step(113);
    }

    // 117 to 128: the MusicInfo: the start pointer at the lowest piece, then the prefix and the
    // format. A run without music files keeps the image's own format, so that the copy is a
    // valid image without music.
    const PointerBytes pointer = music_pointer_bytes(piece_start); run.step(122);
    const int format = first_format == kNoFormat ? image_format : first_format;
    const std::array<uint8_t, 2> prefix_and_format{kMusicPrefix, static_cast<uint8_t>(format)}; run.step(123);
    const std::array<uint8_t, 3> pointer_bytes{pointer.low, pointer.middle, pointer.high};
    write_bytes_at(run, kImageFile, kMusicPointerOffset + 1, pointer_bytes);
    const bool pointed = !run.failed(); run.step(126);
    if (!pointed) {
        print_unwritten_output(run, 126);
        end_of_run(run);
    }
    write_bytes_at(run, kImageFile, kMusicPrefixOffset + 1, prefix_and_format);
    const bool marked = !run.failed(); run.step(127);
    if (!marked) {
        print_unwritten_output(run, 127);
        end_of_run(run);
    }
    close_file(run, kImageFile); run.step(128);

    // 129 to 131: the report and the end.
    print_line(run); run.step(129);
    print_items(run, {"Neue Nuviedatei erstellt."}); run.step(129);
    print_items(run, {"Dateiname: ", image_name.stem + std::string(kOutputSuffix)}); run.step(129);
    end_of_run(run);
}

}  // namespace duver
