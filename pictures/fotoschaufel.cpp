// Fotoschaufel: copies the marked pictures of each dropped Duver image into picture files.
#include "pictures/fotoschaufel.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/dropped_names.hpp"
#include "common/files.hpp"
#include "common/image_layout.hpp"

namespace duver {

namespace {

// At most this many names are taken from one drop; the rest is ignored without a message.
constexpr size_t kMaxNames = 1'000;
constexpr int kImageFile = 1;  // the one file number: the image, then each picture file in turn

// Picture folder and picture file names.
constexpr std::string_view kFolderSuffix = "_Bilder";
constexpr std::string_view kPictureStem = "Bild_";
constexpr std::string_view kPictureExtension = ".nnuf";
constexpr int kPictureNumberDigits = 3;  // Bild_000 to Bild_767

// The numbered steps of the three slots of a bank: load the slot into the picture buffer, test its
// mark, build the file name, open the file, write it, close it, count it.
struct SlotSteps {
    int load, test, path, open, write, close, count;
};
constexpr SlotSteps kSlotSteps[kSlotsPerBank] = {
    {60, 61, 62, 63, 64, 65, 66},
    {69, 70, 71, 72, 73, 74, 75},
    {78, 79, 80, 81, 82, 83, 84},
};

void print_drop_hint(Run& run) {
    print_items(run, {"Bitte eine oder mehrere Dateien auf die Fotoschaufel.exe"}); run.step(14);
    print_items(run, {"per Drag & Drop ziehen !"}); run.step(14);
}

// The end of a statement that writes a picture file. The first failure of an image opens the
// ErrorDialog; after its Yes, later failures of the same image's picture files are counted but not
// shown again: a folder that refuses one picture file mostly refuses all 768, and two dialogs for
// each of them would bury the user. Gives whether the statement's operation succeeded.
bool picture_step(Run& run, int number, bool& dialog_shown) {
    const bool succeeded = !run.failed();
    if (!succeeded && dialog_shown) run.dismiss_error();
    if (!succeeded) dialog_shown = true;
    run.step(number);
    return succeeded;
}

}  // namespace

void fotoschaufel(Run& run) {
    // 1 to 3: one buffer for every image of the run and one for every picture file, all zero.
    std::vector<uint8_t> image(static_cast<size_t>(kImageSize)); run.step(1);
    std::vector<uint8_t> picture(static_cast<size_t>(kPictureFileSize)); run.step(2);
    std::vector<DroppedName> drop_list; drop_list.reserve(kMaxNames); run.step(3);

    // 5 to 8: the banner.
    print_items(run, {"Fotoschaufel - Tool zum Entpacken der Bilddaten aus einem Duver"}); run.step(5);
    print_items(run, {std::string(23, ' ') + std::string(kCreditText)}); run.step(6);
    print_items(run, {"-+" + std::string(63, '-') + "+-"}); run.step(7);
    print_line(run); run.step(8);

    // 13, 14: nothing dropped.
    std::string remaining = run.command_line; run.step(13);
    if (run.test(14, run.command_line.empty())) {
        print_drop_hint(run);
        end_of_run(run);
    }

    // 15 to 34: the dropped names, in drop order, at most 1,000. A rest of the text that holds no
    // complete name ends the cutting; a drop without any name gets the hint like an empty one.
    for (;;) {
        const SplitResult cut = split_dropped_name(remaining, run.separator); run.step(16);
        if (!cut.found) break;
        drop_list.push_back(cut.name); run.step(32);
        const bool text_remains = remaining.size() > static_cast<size_t>(cut.end); run.step(34);
        if (!text_remains || drop_list.size() == kMaxNames) break;
        remaining = remaining_after(remaining, cut.end); run.step(34);
    }
    if (drop_list.empty()) {
        print_drop_hint(run);
        end_of_run(run);
    }
    const auto name_count = static_cast<int32_t>(drop_list.size()); run.step(15);
    // The dropped files themselves: no picture file may replace one of them.
    keep_inputs(run, drop_list);

    // 36: no image extracted yet.
    int32_t image_count = 0; run.step(36);

    // 37 to 92: each name in turn.
    for (const DroppedName& name : drop_list) {
        const std::string image_path = name.full(); run.step(40);

        // 41 to 43: only a file of exactly the image's length is read.
        open_existing(run, image_path, kImageFile); run.step(41);
        if (run.test(42, file_length(run, kImageFile) != kImageSize)) {
            print_items(run, {"Datei ", name.stem, " ist nicht 16 MB gross und wird uebersprungen."}); run.step(42);
            close_file(run, kImageFile); run.step(42);
            continue;
        }
        close_file(run, kImageFile); run.step(43);

        // 44 to 46: the whole image in one read. When the open or the read failed (and the user
        // went on), the buffer holds the image before this one, or nothing: the name is skipped.
        // A file that did not open is not read, which would only ask a second time.
        open_bytes(run, image_path, kImageFile); bool image_read = !run.failed(); run.step(44);
        if (image_read) {
            read_bytes_at(run, kImageFile, 1, image); image_read = !run.failed(); run.step(45);
        }
        close_file(run, kImageFile); run.step(46);
        if (!image_read) {
            print_items(run, {"Datei ", name.stem, " konnte nicht gelesen werden und wird uebersprungen."}); run.step(46);
            continue;
        }

        // 48: a Duver begins with a marked picture 000.
        if (run.test(48, image[0] != kSlotMarkPicture)) {
            print_items(run, {"Datei ", name.stem, " scheint kein Duver zu sein und wird uebersprungen."}); run.step(48);
            continue;
        }

        // 51, 52: the picture folder beside the image, named without the image's extension.
        int32_t bank = -1; int32_t picture_count = 0; run.step(51);
        const std::string picture_folder = name.folder + name.stem + std::string(kFolderSuffix); run.step(52);

        // 55: a new folder, or a warning that older files may stay in the existing one. When the
        // folder cannot be made, the dialog for it is the image's one dialog for its pictures.
        bool dialog_shown = false;
        int32_t unwritten_count = 0;
        if (!folder_exists(run, picture_folder)) {
            make_folder(run, picture_folder); picture_step(run, 55, dialog_shown);
        } else {
            print_items(run, {"WARNUNG: Ordner fuer Bilder existiert schon !"}); run.step(55);
            print_items(run, {"         Es koennen noch alte Dateien darin verbleiben (das Programm ueber-"}); run.step(55);
            print_items(run, {"         schreibt die zu extrahierenden Bilder, loescht aber keine Dateien)."}); run.step(55);
            print_line(run); run.step(55);
        }

        // 58 to 87: bank by bank from bank 0, each marked slot into its own picture file, up to
        // the first bank whose third slot holds no picture, at most up to the last bank.
        bool scan_ends = false; run.step(58);
        while (!scan_ends) {
            bank += 1; run.step(59);
            for (int slot = 0; slot < kSlotsPerBank; ++slot) {
                const SlotSteps& steps = kSlotSteps[slot];
                const int picture_number = bank * kSlotsPerBank + slot;
                const auto header = image.begin() + header_offset(picture_number);
                const auto data = image.begin() + data_offset(picture_number);
                std::copy(data, data + kDataSize, std::copy(header, header + kHeaderSize, picture.begin())); run.step(steps.load);
                if (!run.test(steps.test, picture[0] == kSlotMarkPicture)) continue;

                const std::string picture_path = picture_folder + run.separator + std::string(kPictureStem) +
                    with_leading_zeros(static_cast<float>(picture_number), kPictureNumberDigits) +
                    std::string(kPictureExtension); run.step(steps.path);
                // A file that could not be made is not written to, and only written files count.
                create_bytes(run, picture_path, kImageFile);
                bool written = picture_step(run, steps.open, dialog_shown);
                if (written) {
                    write_bytes_at(run, kImageFile, 1, picture);
                    written = picture_step(run, steps.write, dialog_shown);
                }
                close_file(run, kImageFile); run.step(steps.close);
                if (written) {
                    picture_count += 1; run.step(steps.count);
                } else {
                    unwritten_count += 1; run.step(steps.count);
                }
            }
            scan_ends = picture[0] != kSlotMarkPicture || bank == kBankCount - 1; run.step(87);
        }

        // 88 to 90: what was written, and where.
        print_items(run, {name.stem, name.extension, ": Es wurden", picture_count, "Bilder extrahiert."}); run.step(88);
        if (unwritten_count > 0) {
            print_items(run, {"WARNUNG:", unwritten_count, "Bilder konnten nicht geschrieben werden."}); run.step(88);
        }
        print_items(run, {"Verzeichnis: ", picture_folder}); run.step(89);
        print_line(run); run.step(89);
        // Only an image that gave at least one picture file counts as extracted.
        if (picture_count > 0) {
            image_count += 1; run.step(90);
        }
    }

    // 94, 95: the closing lines and the end.
    print_items(run, {name_count, "Datei(en) wurde(n) eingelesen."}); run.step(94);
    print_items(run, {"Aus", image_count, "Datei(en) wurden Bilder extrahiert."}); run.step(94);
    end_of_run(run);
}

}  // namespace duver
