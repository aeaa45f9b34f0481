// Zeilgraf: writes one dropped .frev music file as a text table of hexadecimal register values.
//
// The table lists the frames in playing order: the file's last frame is played first, so table
// line 00001 shows the last 25 bytes of the file. Every line is written on its own; the table is
// never held whole in memory.
#include "table/zeilgraf.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"
#include "common/dropped_names.hpp"
#include "common/files.hpp"
#include "common/image_layout.hpp"
#include "common/music_file.hpp"

namespace duver {

namespace {

constexpr int kMusicFile = 1;       // the music file, and afterwards the table
constexpr int kTableFile = 1;

// The music buffer of the run; a longer music file makes it grow to the file's length.
constexpr int64_t kMusicBufferSize = kImageSize;

// Table layout.
constexpr int64_t kFramesPerBlock = 50;     // a header block before every 50 frame lines
constexpr int kLineWidth = 80;              // a rule line, and the caption line
constexpr int kPlaceDigits = 5;             // the place number in playing order, 00001 on
constexpr int64_t kPlaceModulus = 100'000;  // only the last five digits of a place show
constexpr size_t kValueColumn = kPlaceDigits + 1;  // after the place number and its blank
constexpr size_t kValueWidth = 3;                  // two hexadecimal digits and a blank
constexpr size_t kFrameLineWidth = kValueColumn + kValueWidth * kFrameSize;  // 81 characters

// "Frame 00 01 ... 24": each register's number stands over its value.
std::string caption_line() {
    std::string line = "Frame";
    for (int n = 0; n < kFrameSize; ++n) line += " " + with_leading_zeros(static_cast<float>(n), 2);
    return line;
}

// Two upper-case hexadecimal digits for every byte value: 00, 0A, AB, FF.
std::array<std::array<char, 2>, 256> byte_digits() {
    std::array<std::array<char, 2>, 256> digits{};
    for (int value = 0; value < 256; ++value) {
        const std::string text = right_text("0" + hex_text(static_cast<float>(value)), 2);
        digits[value] = {text[0], text[1]};
    }
    return digits;
}

// The place number with leading zeros; past 99,999 only its last five digits.
void put_place_number(std::string& line, int64_t place) {
    int64_t rest = place % kPlaceModulus;
    for (int column = kPlaceDigits - 1; column >= 0; --column) {
        line[static_cast<size_t>(column)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
}

// Writes one table line and tells whether it went out.
bool write_table_line(Run& run, std::string_view text) {
    write_text_line(run, kTableFile, text);
    return !run.failed();
}

}  // namespace

void zeilgraf(Run& run) {
    // 1: the music buffer, zero bytes, for the whole run.
    std::vector<uint8_t> music(static_cast<size_t>(kMusicBufferSize)); run.step(1);

    // 3 to 5: the banner.
    print_items(run, {"   Zeilgraf - Tool zur Darstellung von frev-Dateien in Textdateien"}); run.step(3);
    print_items(run, {credit_line(21, 23)}); run.step(4);
    print_line(run); run.step(5);

    // 7, 8: nothing dropped.
    const std::string remaining = run.command_line; run.step(7);
    if (run.test(8, run.command_line.empty())) {
        print_items(run, {"Bitte die zu konvertierende frev-Datei auf die Zeilgraf_v01.exe"}); run.step(8);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(8);
        end_of_run(run);
    }

    // 10 to 26: the first dropped name; the text after it is not cut.
    const SplitResult split = split_dropped_name(remaining, run.separator); run.step(26);
    const DroppedName& name = split.name;

    // 27: exactly one music file. A text without a complete name is refused the same way.
    if (run.test(27, !split.found || !is_music_extension(name.extension) || split.blank_flag == 1)) {
        print_items(run, {"Mehrere Dateien oder falschen Dateityp ausgewaehlt."}); run.step(27);
        print_items(run, {"Bitte nur eine frev-Datei auf die Zeilgraf.exe"}); run.step(27);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(27);
        end_of_run(run);
    }

    // 29, 30: open the music file; it is only ever read.
    const std::string music_name = name.full(); run.step(29);
    // The dropped file itself: the table may not replace it under any name.
    keep_inputs(run, std::span(&name, 1));
    open_bytes(run, music_name, kMusicFile); run.step(30);

    // 31: whole frames only, at least one. The test is made on the byte count, so that it stays
    // exact for files of any length.
    const int64_t music_length = file_length(run, kMusicFile);
    const int64_t frame_count = music_length / kFrameSize;
    if (run.test(31, music_length == 0 || music_length % kFrameSize != 0)) {
        print_items(run, {"Ungueltige Laenge der frev-Datei."}); run.step(31);
        close_file(run, kMusicFile); run.step(31);
        end_of_run(run);
    }
    if (run.test(31, frame_count > kMaxFrames)) {
        print_items(run, {kMusicTooLongLine}); run.step(31);
        close_file(run, kMusicFile); run.step(31);
        end_of_run(run);
    }

    // 34: the length line.
    print_items(run, {"Die frev-Datei hat eine Laenge von", static_cast<float>(frame_count), "Frames."}); run.step(34);

    // 37 to 39: read the music whole with one read. A file longer than the buffer makes the
    // buffer grow, so that every frame of the table comes from this one read.
    if (music_length > static_cast<int64_t>(music.size())) music.resize(static_cast<size_t>(music_length));
    read_bytes_at(run, kMusicFile, 1, std::span(music));
    const bool music_read = !run.failed(); run.step(37);
    const std::span<const uint8_t> music_text(music.data(), static_cast<size_t>(music_length)); run.step(38);
    close_file(run, kMusicFile); run.step(39);
    // Bytes that were not read make no table: nothing is written.
    if (!music_read) {
        print_line(run); run.step(37);
        print_items(run, {"Datei nicht konvertiert: die frev-Datei liess sich nicht lesen."}); run.step(37);
        end_of_run(run);
    }

    // 41, 42: the table's name: the music file's whole extension gives way to ".txt".
    const std::string table_stem = name.folder + name.stem; run.step(41);
    const std::string table_name = table_stem + ".txt"; run.step(42);

    // 44: create the table. When that fails, no line can be written: after a Yes the run says
    // so once and ends, instead of failing on every line.
    open_text_output(run, table_name, kTableFile);
    const bool table_created = !run.failed(); run.step(44);
    if (!table_created) {
        print_line(run); run.step(44);
        print_items(run, {"Datei nicht konvertiert: die Textdatei liess sich nicht anlegen."}); run.step(44);
        end_of_run(run);
    }

    // 45, 46: the lines of the header block.
    const std::string caption = caption_line(); run.step(45);
    const std::string rule(kLineWidth, '-'); run.step(46);

    // 47 to 57: the frame lines in playing order. After a write that failed and a Yes the table
    // is left as it is: the rest of it is not written.
    const auto digits = byte_digits();
    std::string line(kFrameLineWidth, ' ');
    bool table_complete = true;
    for (int64_t place = 1; place <= frame_count && table_complete; ++place) {
        // 48: the file frame shown on this line.
        const int64_t frame = frame_count - place; run.step(48);

        // 49: the header block before places 1, 51, 101, ...
        if ((place - 1) % kFramesPerBlock == 0) {
            for (const std::string* header : {&rule, &caption, &rule}) {
                table_complete = write_table_line(run, *header); run.step(49);
                if (!table_complete) break;
            }
            if (!table_complete) break;
        }

        // 50: the place number and its blank.
        put_place_number(line, place); run.step(50);

        // 51 to 55: the 25 register values, each as two digits and a blank.
        const uint8_t* bytes = music_text.data() + frame * kFrameSize;
        for (size_t n = 0; n < kFrameSize; ++n) {
            const std::array<char, 2>& pair = digits[bytes[n]];
            line[kValueColumn + kValueWidth * n] = pair[0];
            line[kValueColumn + kValueWidth * n + 1] = pair[1];
        }

        // 56: the line, ended by CR LF.
        table_complete = write_table_line(run, line); run.step(56);
    }

    // 58: close the table; the last lines go out here, and when they fail the table is incomplete.
    close_file(run, kTableFile);
    table_complete = table_complete && !run.failed(); run.step(58);

    // 59: the closing line.
    print_line(run); run.step(59);
    if (table_complete) {
        print_items(run, {"Datei konvertiert. Dateiname: ", name.stem, ".txt"}); run.step(59);
    } else {
        print_items(run, {"Datei unvollstaendig konvertiert. Dateiname: ", name.stem, ".txt"}); run.step(59);
    }
    end_of_run(run);
}

}  // namespace duver
