// Kappmesser: edits one dropped .frev music file through a menu and saves it under a new name.
#include "edit/kappmesser.hpp"

#include <span>
#include <string>

#include "common/console.hpp"
#include "common/dropped_names.hpp"
#include "common/files.hpp"
#include "common/image_layout.hpp"
#include "common/music_file.hpp"
#include "common/utf8.hpp"
#include "edit/edits.hpp"

namespace duver {

namespace {

constexpr int kMusicFile = 1;  // the loaded file, and at the end the saved one

// Menu entries 1 to 8 are the edits; 9 saves and 0 discards once an edit has run.
constexpr char kFirstEdit = '1';
constexpr char kLastEdit = '8';
constexpr char kSave = '9';
constexpr char kDiscard = '0';

bool menu_key_accepted(const std::string& key, int edited_flag) {
    if (key.size() != 1) return false;  // no key yet, or a key without a character
    const char c = key.front();
    if (c >= kFirstEdit && c <= kLastEdit) return true;
    return edited_flag == 1 && (c == kSave || c == kDiscard);
}

}  // namespace

int find_frame_count_suffix(std::string_view stem, float frame_count) {
    // 36 to 39: the run of digits at the end of the stem.
    size_t start = stem.size();
    while (start > 0 && stem[start - 1] >= '0' && stem[start - 1] <= '9') --start;
    const std::string_view digits = stem.substr(start);
    const int count = static_cast<int>(digits.size());  // 40

    // 41: read as a number, leading zeros counting for nothing; it must be the frame count.
    const size_t first_nonzero = digits.find_first_not_of('0');
    const std::string_view significant =
        first_nonzero == std::string_view::npos ? std::string_view{} : digits.substr(first_nonzero);
    constexpr size_t kLongestCount = 10;  // more digits than any count of frames
    if (significant.size() > kLongestCount) return 0;
    int64_t value = 0;
    for (char c : significant) value = value * 10 + (c - '0');
    return value == static_cast<int64_t>(frame_count) ? count : 0;
}

std::string edited_stem(std::string_view stem, int suffix_digits, float frame_count) {
    // The old digits go together with the one character in front of them, whatever it is (a
    // whole character, so that no part of a letter is left in the name).
    const std::string kept = suffix_digits == 0
        ? std::string(stem)
        : left_text(stem, static_cast<int>(character_count(stem)) - suffix_digits - 1);
    // The count is written in whole digits, so that every saved name reads back as a music file.
    return kept + " bearbeitet" + number_text(static_cast<int32_t>(frame_count));
}

void kappmesser(Run& run) {
    // 1: the music buffer, 16 MiB of zeros, which becomes the working music. Address room for
    // as much again is reserved but not touched: silence added to a long music then grows the
    // buffer in place, without a second copy of the music.
    WorkingMusic music;
    music.bytes.reserve(static_cast<size_t>(2 * kImageSize));
    music.bytes.assign(static_cast<size_t>(kImageSize), 0); run.step(1);

    // 3 to 5: the banner.
    print_items(run, {"   Kappmesser - Tool zum Kuerzen von *.frev-Dateien des Klangschaufels"}); run.step(3);
    print_items(run, {credit_line(24, 27)}); run.step(4);
    print_line(run); run.step(5);

    // 7, 8: nothing dropped.
    const std::string remaining = run.command_line; run.step(7);
    if (run.test(8, run.command_line.empty())) {
        print_items(run, {"Bitte die zu bearbeitende frev-Datei auf die Kappmesser_v03.exe"}); run.step(8);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(8);
        end_of_run(run);
    }

    // 10 to 27: the first dropped name; the text after it is not cut further.
    int edited_flag = 0; run.step(11);
    const SplitResult cut = split_dropped_name(remaining, run.separator); run.step(12);
    const DroppedName& name = cut.name;

    // 28: exactly one music file. A text that holds no complete name is refused the same way.
    if (run.test(28, !cut.found || !is_music_extension(name.extension) || cut.blank_flag == 1)) {
        print_items(run, {"Mehrere Dateien oder falschen Dateityp ausgewaehlt."}); run.step(28);
        print_items(run, {"Bitte nur eine frev-Datei auf die Kappmesser_v01.exe"}); run.step(28);
        print_items(run, {"per Drag & Drop ziehen !"}); run.step(28);
        end_of_run(run);
    }
    const std::string music_name = name.full(); run.step(30);
    // The dropped file itself: the saved music may not replace it under any name.
    keep_inputs(run, std::span(&name, 1));

    // 31 to 47: loading the music.
    open_bytes(run, music_name, kMusicFile); run.step(31);
    const int64_t length = file_length(run, kMusicFile);
    // 32: whole frames only, at least one, and no more than the frame count can hold.
    const int64_t whole_frames = length / kFrameSize;
    music.frames = static_cast<float>(whole_frames);
    if (run.test(32, length % kFrameSize != 0 || whole_frames == 0)) {
        print_items(run, {"Ungueltige Laenge der frev-Datei."}); run.step(32);
        close_file(run, kMusicFile); run.step(32);
        end_of_run(run);
    }
    if (run.test(32, whole_frames > kMaxFrames)) {
        print_items(run, {kMusicTooLongLine}); run.step(32);
        close_file(run, kMusicFile); run.step(32);
        end_of_run(run);
    }
    if (run.test(33, whole_frames == 1)) {
        print_items(run, {"Die Datei enthaelt nur noch 1 Frame."}); run.step(33);
        print_items(run, {"Hier gibt es nichts mehr zu schneiden."}); run.step(33);
        close_file(run, kMusicFile); run.step(33);
        end_of_run(run);
    }
    const int suffix_digit_count = find_frame_count_suffix(name.stem, music.frames); run.step(41);
    print_items(run, {"Die frev-Datei hat eine Laenge von", music.frames, "Frames."}); run.step(42);
    // 45: one read of the whole file. A file longer than the buffer makes the buffer grow, so
    // that the music always holds every counted frame.
    if (length > static_cast<int64_t>(music.bytes.size())) music.bytes.resize(static_cast<size_t>(length));
    read_bytes_at(run, kMusicFile, 1, std::span(music.bytes));
    const bool music_read = !run.failed(); run.step(45);
    music.bytes.resize(static_cast<size_t>(whole_frames * kFrameSize)); run.step(46);
    close_file(run, kMusicFile); run.step(47);
    // Music that could not be read is not known: there is nothing that could be edited or saved.
    if (!music_read) {
        print_items(run, {"Die frev-Datei konnte nicht gelesen werden."}); run.step(45);
        end_of_run(run);
    }

    for (;;) {  // 49: the menu loop
        // 52 to 62: the menu, 17 lines before the first edit and 20 after.
        print_line(run); run.step(52);
        print_items(run, {"(1) Frames vom Anfang der Musik wegschneiden"}); run.step(52);
        print_items(run, {"(2) Frames vom Ende der Musik wegschneiden"}); run.step(53);
        print_line(run); run.step(54);
        print_items(run, {"(3) Lautstaerke normalisieren (auf Wert 15)"}); run.step(54);
        print_items(run, {"(4) Lautstaerke auf gewuenschten Wert einstellen"}); run.step(55);
        print_line(run); run.step(56);
        print_items(run, {"(5) Musik einblenden"}); run.step(56);
        print_items(run, {"(6) Musik ausblenden"}); run.step(57);
        print_line(run); run.step(58);
        print_items(run, {"(7) Stille (Pause) vor der Musik einfuegen"}); run.step(58);
        print_items(run, {"(8) Stille (Pause) nach der Musik einfuegen"}); run.step(59);
        if (edited_flag == 1) {
            print_line(run); run.step(60);
            print_items(run, {"(9) bearbeitete frev-Datei speichern und Programm beenden"}); run.step(60);
            print_items(run, {"(0) Aenderungen verwerfen und Programm beenden"}); run.step(60);
        }
        print_line(run); run.step(61);
        if (edited_flag == 0) {
            print_items(run, {"Was moechtest du tun ? (Auswahl 1-8)"}); run.step(61);
        } else {
            print_items(run, {"Was moechtest du tun ? (Auswahl 1-9 oder 0)"}); run.step(61);
        }
        print_line(run); run.step(62);
        print_line(run); run.step(62);
        print_line(run); run.step(62);

        // 63 to 65: keys until one is accepted; every other key is dropped without a sign.
        std::string menu_key;
        do {
            menu_key = poll_key(run); run.step(64);
        } while (!run.test(65, menu_key_accepted(menu_key, edited_flag)));
        const int chosen = menu_key.front() - '0'; run.step(66);

        // 69: the chosen entry.
        switch (chosen) {
        case 0:
            print_items(run, {"Alle Aenderungen wurden verworfen."}); run.step(70);  // 70: nothing written
            end_of_run(run);
        case 1: cut_start_frames(run, music); break;
        case 2: cut_end_frames(run, music); break;
        case 3: normalise_volume(run, music); break;
        case 4: set_volume(run, music); break;
        case 5: fade_in(run, music); break;
        case 6: fade_out(run, music); break;
        case 7: insert_silence_before(run, music); break;
        case 8: insert_silence_after(run, music); break;
        case 9: {
            // 150 to 157: the edited music as a new file beside the old one.
            const std::string new_stem = edited_stem(name.stem, suffix_digit_count, music.frames); run.step(150);
            const std::string saved_name = name.folder + new_stem + name.extension; run.step(151);
            // 154 to 156: the file is written whole before any line says so. A file that could
            // not be created gets no write, which would only fail again; one that was not
            // written whole is removed by its close.
            create_bytes(run, saved_name, kMusicFile);
            bool saved = !run.failed(); run.step(154);
            if (saved) {
                write_bytes_at(run, kMusicFile, 1, std::span<const uint8_t>(music.bytes));
                saved = !run.failed(); run.step(155);
            }
            close_file(run, kMusicFile); run.step(156);
            print_line(run); run.step(152);
            if (saved) {
                print_items(run, {"Neue frev-Datei erstellt."}); run.step(152);
                print_items(run, {"Dateiname: ", new_stem, name.extension}); run.step(153);
            } else {
                print_items(run, {"Die neue frev-Datei konnte nicht geschrieben werden."}); run.step(152);
            }
            end_of_run(run);  // 157
        }
        }
        edited_flag = 1; run.step(161);  // 161: also after an edit that changed nothing
    }
}

}  // namespace duver
