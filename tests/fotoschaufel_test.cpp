// Whole runs of the program through the headless runner.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

// The banner's third line is "-+", then 63 dashes, then "+-", 67 characters in all; printed()
// checks it.
const std::string kBannerRule = "-+" + std::string(63, '-') + "+-";
// The warning has four lines, and the last one is empty. Where the run stops at a dialog right
// after the warning, printed() drops that empty line, so only the first three are compared there.
const std::vector<std::string> kFolderWarning = {
    "WARNUNG: Ordner fuer Bilder existiert schon !",
    "         Es koennen noch alte Dateien darin verbleiben (das Programm ueber-",
    "         schreibt die zu extrahierenden Bilder, loescht aber keine Dateien).",
    "",
};

// An image whose every byte, gaps and tail included, follows a pattern that does not repeat
// within a picture's length, and whose 768 slot marks are all 0 (free) until set.
Image patterned_image(uint32_t seed) {
    // One pattern per test process, made once; the seed turns it into another one cheaply.
    static const Bytes pattern = [] {
        // A 32-bit xorshift generator fills the whole image, and each byte takes the state's low 8
        // bits. The state starts nonzero and so never becomes zero.
        Bytes bytes(static_cast<size_t>(kImageSize));
        uint32_t state = 2'654'435'761u;
        for (uint8_t& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<uint8_t>(state);
        }
        return bytes;
    }();
    Image image;
    // The seed picks where in the pattern the image begins: seed × 4,099 modulo the image length.
    // Seed 7 starts at pattern byte 28,693 when the image is longer than that, and the later bytes
    // wrap round. Images of two seeds therefore differ at the same offset, so a picture taken from
    // the wrong image shows.
    const size_t shift = seed * 4'099u % pattern.size();
    std::rotate_copy(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(shift), pattern.end(), image.bytes.begin());
    // The pattern leaves arbitrary bytes at the header offsets. Each slot mark is cleared here, so
    // only the marks a test sets afterwards take effect.
    for (int picture = 0; picture < kPictureCount; ++picture) image.set_mark(picture, kSlotMarkFree);
    return image;
}

// The bytes a picture file of the picture must hold: its header, then its data.
Bytes picture_bytes(const Bytes& image, int picture) {
    // The header comes first, then the data, each copied from its own offset in the image; the two
    // ranges need not be adjacent.
    Bytes bytes(image.begin() + header_offset(picture), image.begin() + header_offset(picture) + kHeaderSize);
    bytes.insert(bytes.end(), image.begin() + data_offset(picture), image.begin() + data_offset(picture) + kDataSize);
    return bytes;
}

std::string picture_name(int picture) {
    // Adding 1000 and dropping the first digit pads the number to three digits: picture 7 gives
    // "1007", then "007", so Bild_007.nnuf. This holds for pictures 0 to 999.
    std::string digits = std::to_string(1000 + picture).substr(1);
    return "Bild_" + digits + ".nnuf";
}

std::set<std::string> folder_entries(const std::string& folder) {
    // Only the folder's own entries are listed, by bare name and with folders included, so a
    // picture folder made in the wrong place shows up.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The folder holds exactly the picture files of these pictures (and the other names given),
// each of them the picture's 21,840 bytes of the image.
void expect_pictures(const std::string& folder, const Bytes& image, const std::vector<int>& pictures,
                     const std::set<std::string>& other_names = {}) {
    std::set<std::string> expected = other_names;
    for (int picture : pictures) expected.insert(picture_name(picture));
    // The sets must be equal, so a missing picture file and a stray one both fail. The ASSERTs
    // leave this helper at once, before any file is read.
    ASSERT_EQ(folder_entries(folder), expected);
    for (int picture : pictures) {
        const Bytes bytes = read_file(folder + "/" + picture_name(picture));
        // The size is checked before the comparison, so a short or long file is reported as such
        // and not only as different.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kPictureFileSize)) << picture;
        EXPECT_EQ(bytes[0], kSlotMarkPicture) << picture;
        EXPECT_TRUE(bytes == picture_bytes(image, picture)) << picture_name(picture) << " differs from its slot";
    }
}

// The printed lines after the banner, up to the end prompt or the first dialog, without the
// empty rows below the last one.
std::vector<std::string> printed(const RunOutput& out) {
    std::vector<std::string> lines;
    for (const std::string& line : out.lines) {
        // The end prompt, a dialog caption or an END line closes the printed part, so lines
        // printed after a dialog are not collected.
        if (line == "Press any key to continue" || line.starts_with("DIALOG ") || line.starts_with("END ")) break;
        lines.push_back(line);
    }
    // Fewer than four lines means the banner itself is missing. The lines are then handed back
    // untouched, so the caller's comparison shows what came.
    EXPECT_GE(lines.size(), 4u) << out.text;
    if (lines.size() < 4) return lines;
    EXPECT_EQ(lines[0], "Fotoschaufel - Tool zum Entpacken der Bilddaten aus einem Duver");
    EXPECT_EQ(lines[2], kBannerRule);
    EXPECT_EQ(lines[3], "");
    lines.erase(lines.begin(), lines.begin() + 4);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

int dialog_count(const RunOutput& out) {
    // Only captions are counted; their step and message lines add nothing.
    return static_cast<int>(std::count_if(out.lines.begin(), out.lines.end(),
                                          [](const std::string& line) { return line.starts_with("DIALOG "); }));
}

// The lines of one extracted image.
std::vector<std::string> image_lines(const std::string& name, int count, const std::string& folder) {
    // The empty third line separates images. After the last image it stays in printed(), because
    // the closing lines follow it and only trailing empty lines are stripped.
    return {name + ": Es wurden " + std::to_string(count) + " Bilder extrahiert.", "Verzeichnis: " + folder, ""};
}

// The two counts are the names read and the images that yielded pictures. closing_lines(6, 1)
// gives " 6 Datei(en) wurde(n) eingelesen." with its leading space, then "Aus 1 Datei(en) wurden
// Bilder extrahiert.".
std::vector<std::string> closing_lines(int names, int images) {
    std::string first = " ";
    first += std::to_string(names);
    first += " Datei(en) wurde(n) eingelesen.";
    std::string second = "Aus ";
    second += std::to_string(images);
    second += " Datei(en) wurden Bilder extrahiert.";
    return {first, second};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Inputs whose bytes must be the same after the run.
struct Unchanged {
    // Files are keyed by name, so a name given twice is read and checked once.
    std::map<std::string, Bytes> files;
    explicit Unchanged(const std::vector<std::string>& names) {
        // The files are read at construction, so the object must be made after they are written
        // and before the run.
        for (const std::string& name : names) files[name] = read_file(name);
    }
    void check() const {
        // read_file throws if a file has gone, which fails the test as well.
        for (const auto& [name, bytes] : files) EXPECT_TRUE(read_file(name) == bytes) << name << " was changed";
    }
};

void make_immutable(const std::string& name) {
    // The attribute is set through chattr in a shell, which needs the right to make files
    // immutable. TempDir's destructor clears it again before removal.
    ASSERT_EQ(std::system(("chattr +i '" + name + "'").c_str()), 0) << "chattr +i " << name;
}


// Refuses the opens or reads of one file after the first few, through the kernel's file access
// notifications: the only way to make an image fail to open or read after it passed the length
// test. Needs the right to watch files (root); active() is false where it is missing.
class RefusedAccess {
public:
    // kind: FAN_OPEN_PERM or FAN_ACCESS_PERM; the first `allowed` of them are granted.
    RefusedAccess(const std::string& file, uint64_t kind, int allowed) : kind_(kind), allowed_(allowed) {
        // The content class is needed for permission events. Event descriptors come read-only.
        notify_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (notify_ < 0) return;
        // A failed mark or stop pipe leaves notify_ at -1, so no thread starts, active() is false
        // and the destructor does nothing.
        if (fanotify_mark(notify_, FAN_MARK_ADD, kind, AT_FDCWD, file.c_str()) != 0 || pipe(stop_) != 0) {
            close(notify_);
            notify_ = -1;
            return;
        }
        // The thread starts last, once every field it reads has been set.
        answering_ = std::thread([this] { answer(); });
    }
    ~RefusedAccess() {
        if (notify_ < 0) return;
        // One byte on the stop pipe wakes the poll in answer(). The join comes before the
        // descriptors are closed, because the thread uses them until it returns.
        [[maybe_unused]] const ssize_t put = write(stop_[1], "x", 1);
        answering_.join();
        close(stop_[0]);
        close(stop_[1]);
        close(notify_);
    }
    bool active() const { return notify_ >= 0; }

private:
    void answer() {
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            pollfd waits[2] = {{notify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN)) return;
            const ssize_t got = read(notify_, buffer, sizeof buffer);
            if (got <= 0) return;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read may bring several events; the macros step through them within the bytes
            // read.
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->mask & kind_) {
                    // Each event of the watched kind must be answered, because the accessing
                    // process waits until it is. The first allowed_ are granted and every later
                    // one refused. With allowed_ 1 and FAN_OPEN_PERM, the length test's open
                    // passes and the next open fails.
                    const fanotify_response response{event->fd, static_cast<uint32_t>(seen_++ < allowed_ ? FAN_ALLOW : FAN_DENY)};
                    [[maybe_unused]] const ssize_t put = write(notify_, &response, sizeof response);
                }
                // Each event carries an open descriptor of the file, which is closed here whether
                // the event was answered or not.
                if (event->fd >= 0) close(event->fd);
            }
        }
    }
    uint64_t kind_;
    int allowed_;
    // Counts only events of the watched kind.
    int seen_ = 0;
    int notify_ = -1;
    int stop_[2] = {-1, -1};
    std::thread answering_;
};

struct ScanCase {
    const char* what;
    std::map<int, uint8_t> marks;  // picture number -> SlotMarkByte; all others 0
    std::vector<int> written;
};

TEST(Fotoschaufel, ScanWritesTheMarkedSlotsUpToTheFirstBankWithoutThirdPicture) {
    // The cases expect slots in banks of three. Each bank's marked slots are written, and the scan
    // ends after the first bank whose third slot is not 0xA0. In the second case, bank 0 (slots 0
    // to 2) writes 0 and 2 and goes on. Bank 1 writes 3, but slot 5 is free, so slots 6 to 8 are
    // never read.
    const ScanCase cases[] = {
        {"only picture 000", {{0, 0xA0}}, {0}},
        {"a gap in bank 0, bank 1 ends the scan, bank 2 is never read",
         {{0, 0xA0}, {2, 0xA0}, {3, 0xA0}, {6, 0xA0}, {7, 0xA0}, {8, 0xA0}},
         {0, 2, 3}},
        {"marks other than 0xA0 are passed over",
         {{0, 0xA0}, {1, 0xA1}, {2, 0xA0}, {3, 0x20}, {4, 0xA0}, {5, 0xA0}, {6, 0xFF}, {7, 0x80}, {8, 0xA0},
          {9, 0xA0}, {11, 0x20}, {12, 0xA0}},
         {0, 2, 4, 5, 8, 9}},
        {"0xA1 in slot 2 ends the scan like 0", {{0, 0xA0}, {1, 0xA0}, {2, 0xA1}, {3, 0xA0}, {5, 0xA0}}, {0, 1}},
        {"a full bank followed by an empty one", {{0, 0xA0}, {1, 0xA0}, {2, 0xA0}, {6, 0xA0}}, {0, 1, 2}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Every case uses the same seed, so only the marks differ between cases.
        Image image = patterned_image(7);
        for (const auto& [picture, mark] : c.marks) image.set_mark(picture, mark);
        image.save(dir / "demo.reu");
        const Unchanged inputs({dir / "demo.reu"});

        const RunOutput out = run_program("Fotoschaufel", {dir / "demo.reu"});
        EXPECT_EQ(printed(out), joined({image_lines("demo.reu", static_cast<int>(c.written.size()), dir / "demo_Bilder"),
                                        closing_lines(1, 1)}));
        EXPECT_EQ(dialog_count(out), 0);
        // The run ended at its end prompt, not through a dialog.
        EXPECT_EQ(out.lines.back(), "END prompt");
        expect_pictures(dir / "demo_Bilder", image.bytes, c.written);
        inputs.check();
    }
}

TEST(Fotoschaufel, AllSlotsMarkedGiveAllPicturesWithTheTailInTheLast) {
    TempDir dir;
    Image image = patterned_image(3);
    for (int picture = 0; picture < kPictureCount; ++picture) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "voll.reu");
    const Unchanged inputs({dir / "voll.reu"});

    const RunOutput out = run_program("Fotoschaufel", {dir / "voll.reu"});
    EXPECT_EQ(printed(out), joined({image_lines("voll.reu", 768, dir / "voll_Bilder"), closing_lines(1, 1)}));
    EXPECT_EQ(dialog_count(out), 0);
    std::vector<int> all(kPictureCount);
    for (int picture = 0; picture < kPictureCount; ++picture) all[static_cast<size_t>(picture)] = picture;
    expect_pictures(dir / "voll_Bilder", image.bytes, all);

    // The last picture file ends with the image's final kImageTailSize bytes, so its data reaches
    // the image's end.
    const Bytes last = read_file(dir / "voll_Bilder/Bild_767.nnuf");
    EXPECT_TRUE(std::equal(last.end() - kImageTailSize, last.end(), image.bytes.end() - kImageTailSize));
    inputs.check();
}

TEST(Fotoschaufel, SkipsFilesOfOtherLengthsAndNoDuversAndTakesAnyExtension) {
    TempDir dir;
    Image image = patterned_image(11);
    image.set_mark(0, kSlotMarkPicture);
    image.set_mark(1, kSlotMarkPicture);
    image.save(dir / "demo.bin");

    // One file is a byte short and one a byte long; only the exact length passes the length test.
    Bytes shorter = image.bytes;
    shorter.pop_back();
    write_file(dir / "kurz.reu", shorter);
    Bytes longer = image.bytes;
    longer.push_back(0);
    write_file(dir / "lang.reu", longer);
    Image zero = image;
    // A free or 0xA1 mark on slot 0 makes the run call a file of the right length no Duver.
    zero.set_mark(0, 0x00);
    zero.save(dir / "null.reu");
    Image a1 = image;
    a1.set_mark(0, 0xA1);
    a1.save(dir / "a1.reu");
    write_file(dir / "leer.reu", {});
    const std::vector<std::string> names = {dir / "kurz.reu", dir / "lang.reu", dir / "null.reu",
                                            dir / "demo.bin", dir / "a1.reu",   dir / "leer.reu"};
    const Unchanged inputs(names);

    const RunOutput out = run_program("Fotoschaufel", names);
    // Messages name a skipped file by its stem, without folder or extension, in the order the
    // names were given. Six names are read and one image is used.
    EXPECT_EQ(printed(out), joined({{"Datei kurz ist nicht 16 MB gross und wird uebersprungen.",
                                     "Datei lang ist nicht 16 MB gross und wird uebersprungen.",
                                     "Datei null scheint kein Duver zu sein und wird uebersprungen."},
                                    image_lines("demo.bin", 2, dir / "demo_Bilder"),
                                    {"Datei a1 scheint kein Duver zu sein und wird uebersprungen.",
                                     "Datei leer ist nicht 16 MB gross und wird uebersprungen."},
                                    closing_lines(6, 1)}));
    EXPECT_EQ(dialog_count(out), 0);
    expect_pictures(dir / "demo_Bilder", image.bytes, {0, 1});
    // Skipped files get no picture folder of their own.
    EXPECT_EQ(folder_entries(dir.path().string()),
              (std::set<std::string>{"kurz.reu", "lang.reu", "null.reu", "demo.bin", "a1.reu", "leer.reu", "demo_Bilder"}));
    inputs.check();
}

// The picture folder lands beside its image under the image's own stem: in a dotted folder, and
// with letters of any language (the screen shows "?" for those the window font lacks).
TEST(Fotoschaufel, ThePictureFolderLandsBesideItsImageUnderItsOwnStem) {
    TempDir dir;
    std::filesystem::create_directory(dir / "vor.nach");
    Image image = patterned_image(5);
    image.set_mark(0, kSlotMarkPicture);
    image.set_mark(1, kSlotMarkPicture);
    // The last character of `stem` appears as "?" in `shown`, while the folder on disk keeps the
    // stem's real characters.
    const std::string stem = "\u0141\u00F3d\u017A_Gr\u00FC\u00DFe_\u6B4C", shown = "\u0141\u00F3d\u017A_Gr\u00FC\u00DFe_?";
    const std::string dotted = dir / "vor.nach/film.reu", lettered = dir / ("vor.nach/" + stem + ".reu");
    image.save(dotted);
    image.save(lettered);
    const Unchanged inputs({dotted, lettered});

    const RunOutput out = run_program("Fotoschaufel", {dotted, lettered});
    // The stem comes from the file name alone, so the dot in "vor.nach" does not cut it, and each
    // folder lands beside its image.
    EXPECT_EQ(printed(out), joined({image_lines("film.reu", 2, dir / "vor.nach/film_Bilder"),
                                    image_lines(shown + ".reu", 2, dir / ("vor.nach/" + shown + "_Bilder")),
                                    closing_lines(2, 2)}));
    expect_pictures(dir / "vor.nach/film_Bilder", image.bytes, {0, 1});
    expect_pictures(dir / ("vor.nach/" + stem + "_Bilder"), image.bytes, {0, 1});
    EXPECT_EQ(folder_entries(dir.path().string()), std::set<std::string>{"vor.nach"});
    EXPECT_EQ(folder_entries(dir / "vor.nach"),
              (std::set<std::string>{"film.reu", stem + ".reu", "film_Bilder", stem + "_Bilder"}));
    inputs.check();
}

TEST(Fotoschaufel, ExistingFolderGetsTheWarningAndNewPicturesReplaceOlderLongerFiles) {
    TempDir dir;
    Image image = patterned_image(5);
    for (int picture = 0; picture < 4; ++picture) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "demo.reu");
    std::filesystem::create_directory(dir / "demo_Bilder");
    // The 30,000-byte file in picture 000's place must be replaced by one of exactly the picture's
    // length. Bild_009 and notiz.txt, which no picture writes to, must stay as they were.
    write_file(dir / "demo_Bilder/Bild_000.nnuf", Bytes(30'000, 0xEE));
    write_file(dir / "demo_Bilder/Bild_009.nnuf", Bytes(100, 0x11));
    write_file(dir / "demo_Bilder/notiz.txt", {'h', 'i'});
    const Unchanged inputs({dir / "demo.reu", dir / "demo_Bilder/Bild_009.nnuf", dir / "demo_Bilder/notiz.txt"});

    const RunOutput out = run_program("Fotoschaufel", {dir / "demo.reu"});
    EXPECT_EQ(printed(out), joined({kFolderWarning, image_lines("demo.reu", 4, dir / "demo_Bilder"), closing_lines(1, 1)}));
    EXPECT_EQ(dialog_count(out), 0);
    expect_pictures(dir / "demo_Bilder", image.bytes, {0, 1, 2, 3}, {"Bild_009.nnuf", "notiz.txt"});
    inputs.check();
}

TEST(Fotoschaufel, TheSameImageTwiceWritesTheSameFilesAndWarnsTheSecondTime) {
    TempDir dir;
    Image image = patterned_image(9);
    for (int picture : {0, 1, 2, 3, 4, 5}) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "demo.reu");
    const Unchanged inputs({dir / "demo.reu"});

    const RunOutput out = run_program("Fotoschaufel", {dir / "demo.reu", dir / "demo.reu"});
    const auto lines = image_lines("demo.reu", 6, dir / "demo_Bilder");
    // The first pass makes the folder, so only the second pass gets the warning, and both write
    // the same six files.
    EXPECT_EQ(printed(out), joined({lines, kFolderWarning, lines, closing_lines(2, 2)}));
    expect_pictures(dir / "demo_Bilder", image.bytes, {0, 1, 2, 3, 4, 5});
    inputs.check();
}

TEST(Fotoschaufel, AnImageThatMayOnlyBeReadIsExtracted) {
    TempDir dir;
    Image image = patterned_image(13);
    for (int picture : {0, 1, 2, 3}) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "geschuetzt.reu");
    // The image is made immutable, so the run can only read it.
    make_immutable(dir / "geschuetzt.reu");
    const Unchanged inputs({dir / "geschuetzt.reu"});

    const RunOutput out = run_program("Fotoschaufel", {dir / "geschuetzt.reu"});
    EXPECT_EQ(printed(out), joined({image_lines("geschuetzt.reu", 4, dir / "geschuetzt_Bilder"), closing_lines(1, 1)}));
    EXPECT_EQ(dialog_count(out), 0);
    expect_pictures(dir / "geschuetzt_Bilder", image.bytes, {0, 1, 2, 3});
    inputs.check();
}

TEST(Fotoschaufel, AMissingFileAsksTwiceAndIsSkippedAfterYes) {
    TempDir dir;
    Image image = patterned_image(17);
    image.set_mark(0, kSlotMarkPicture);
    image.save(dir / "demo.reu");

    // Each "--answer" answers the next dialog in turn. "--" ends the runner's own options, so the
    // names after it go to the program.
    const RunOutput yes = run_program("Fotoschaufel", {"--answer", "yes", "--answer", "yes", "--", dir / "fehlt.reu", dir / "demo.reu"});
    EXPECT_EQ(printed(yes), joined({{"Datei fehlt ist nicht 16 MB gross und wird uebersprungen."},
                                    image_lines("demo.reu", 1, dir / "demo_Bilder"), closing_lines(2, 1)}));
    // The missing file raises both dialogs. Answered yes twice, it is skipped with the length
    // message and the run goes on to demo.reu.
    EXPECT_TRUE(yes.text.find("DIALOG Unhandled Error #53\n  Line: 41 (in main module)\n  File not found\n") != std::string::npos) << yes.text;
    EXPECT_TRUE(yes.text.find("DIALOG Unhandled Error #52\n  Line: 42 (in main module)\n") != std::string::npos) << yes.text;
    EXPECT_EQ(dialog_count(yes), 2);
    EXPECT_EQ(yes.lines.back(), "END prompt");

    std::filesystem::remove_all(dir / "demo_Bilder");
    // Answering no to the first dialog ends the run there: nothing is printed after the banner,
    // and demo.reu is never extracted.
    const RunOutput no = run_program("Fotoschaufel", {"--answer", "no", "--", dir / "fehlt.reu", dir / "demo.reu"});
    EXPECT_EQ(printed(no), std::vector<std::string>{});
    EXPECT_EQ(dialog_count(no), 1);
    EXPECT_EQ(no.lines.back(), "END no");
    EXPECT_FALSE(file_exists(dir / "demo_Bilder"));
}

TEST(Fotoschaufel, AnImageThatFailsToOpenOrReadIsSkippedAndNotFilledWithTheOneBefore) {
    struct Case {
        const char* what;
        uint64_t kind;
        std::string dialog;
    };
    const Case cases[] = {
        // The first open (the length test) is granted, the byte access open is refused.
        {"open", FAN_OPEN_PERM, "DIALOG Unhandled Error #70\n  Line: 44 (in main module)\n  Permission denied\n"},
        // The first read (of the first byte, at the length test) is granted, the image read refused.
        {"read", FAN_ACCESS_PERM, "DIALOG Unhandled Error #70\n  Line: 45 (in main module)\n  Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Image first = patterned_image(41);
        for (int picture : {0, 1}) first.set_mark(picture, kSlotMarkPicture);
        first.save(dir / "erste.reu");
        Image second = patterned_image(43);
        second.set_mark(0, kSlotMarkPicture);
        second.save(dir / "zweite.reu");
        const Unchanged inputs({dir / "erste.reu", dir / "zweite.reu"});

        RunOutput out;
        {
            // The Windows programs open each dropped file once more, before the run's first open
            // of it, to learn which file it is: one open more is granted there.
            const int granted = c.kind == FAN_OPEN_PERM && runs_windows_programs() ? 2 : 1;
            // The watcher lives only in this block, so it is stopped before the checks read the
            // files again.
            const RefusedAccess refused(dir / "zweite.reu", c.kind, granted);
            // GTEST_SKIP leaves the whole test, so the other case is skipped too.
            if (!refused.active()) GTEST_SKIP() << "file access notifications are not available here";
            out = run_program("Fotoschaufel", {"--answer", "yes", "--", dir / "erste.reu", dir / "zweite.reu"});
        }
        // The second image is refused after its length test. It gets the read message, no folder,
        // and no count among the extracted, while the first image's pictures are unaffected.
        EXPECT_EQ(printed(out), joined({image_lines("erste.reu", 2, dir / "erste_Bilder"),
                                        {"Datei zweite konnte nicht gelesen werden und wird uebersprungen."},
                                        closing_lines(2, 1)}));
        EXPECT_EQ(dialog_count(out), 1) << out.text;
        EXPECT_TRUE(out.text.find(c.dialog) != std::string::npos) << out.text;
        EXPECT_FALSE(file_exists(dir / "zweite_Bilder"));
        expect_pictures(dir / "erste_Bilder", first.bytes, {0, 1});
        inputs.check();
    }
}

TEST(Fotoschaufel, AFolderThatCannotBeMadeAsksOnceAndNothingCountsAsExtracted) {
    TempDir dir;
    Image image = patterned_image(19);
    for (int picture = 0; picture < kPictureCount; ++picture) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "demo.reu");
    // A file under the folder's name makes creating the folder fail. After one dialog, all 768
    // marked pictures count as not written, and the image counts as not extracted, which gives
    // closing_lines(1, 0).
    write_file(dir / "demo_Bilder", {'x'});  // a file where the folder should be
    const Unchanged inputs({dir / "demo.reu", dir / "demo_Bilder"});

    const RunOutput out = run_program("Fotoschaufel", {"--answer", "yes", "--", dir / "demo.reu"});
    EXPECT_EQ(printed(out), joined({{"demo.reu: Es wurden 0 Bilder extrahiert.",
                                     "WARNUNG: 768 Bilder konnten nicht geschrieben werden.",
                                     "Verzeichnis: " + (dir / "demo_Bilder"), ""},
                                    closing_lines(1, 0)}));
    EXPECT_EQ(dialog_count(out), 1) << out.text;
    EXPECT_TRUE(out.text.find("DIALOG Unhandled Error #75\n  Line: 55 (in main module)\n  Path/File access error\n") != std::string::npos) << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
    inputs.check();
}

TEST(Fotoschaufel, PictureFilesThatCannotBeWrittenAskOnceAndAreNotCounted) {
    TempDir dir;
    Image image = patterned_image(23);
    for (int picture : {0, 1, 2, 3, 4}) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "demo.reu");
    std::filesystem::create_directory(dir / "demo_Bilder");
    write_file(dir / "demo_Bilder/Bild_001.nnuf", Bytes(50, 0x33));
    write_file(dir / "demo_Bilder/Bild_004.nnuf", Bytes(50, 0x44));
    // Two picture files are made immutable. Under yes, only the first refusal raises a dialog and
    // the second is counted silently, giving 3 written and 2 not.
    make_immutable(dir / "demo_Bilder/Bild_001.nnuf");
    make_immutable(dir / "demo_Bilder/Bild_004.nnuf");
    const Unchanged inputs({dir / "demo.reu", dir / "demo_Bilder/Bild_001.nnuf", dir / "demo_Bilder/Bild_004.nnuf"});

    // Yes: the other pictures are written; the second refused file asks no more.
    const RunOutput yes = run_program("Fotoschaufel", {"--answer", "yes", "--", dir / "demo.reu"});
    EXPECT_EQ(printed(yes), joined({kFolderWarning,
                                    {"demo.reu: Es wurden 3 Bilder extrahiert.",
                                     "WARNUNG: 2 Bilder konnten nicht geschrieben werden.",
                                     "Verzeichnis: " + (dir / "demo_Bilder"), ""},
                                    closing_lines(1, 1)}));
    EXPECT_EQ(dialog_count(yes), 1) << yes.text;
    EXPECT_TRUE(yes.text.find("DIALOG Unhandled Error #70\n  Line: 72 (in main module)\n  Permission denied\n") != std::string::npos) << yes.text;
    expect_pictures(dir / "demo_Bilder", image.bytes, {0, 2, 3}, {"Bild_001.nnuf", "Bild_004.nnuf"});

    // No: the run ends at once, without its closing lines.
    const RunOutput no = run_program("Fotoschaufel", {"--answer", "no", "--", dir / "demo.reu"});
    // Answering no ends the run at the dialog after the folder warning, and printed() strips the
    // warning's trailing empty line.
    EXPECT_EQ(printed(no), std::vector<std::string>(kFolderWarning.begin(), kFolderWarning.end() - 1));
    EXPECT_EQ(no.lines.back(), "END no");
    inputs.check();
}

TEST(Fotoschaufel, AFolderThatRefusesEveryPictureAsksOnce) {
    TempDir dir;
    Image image = patterned_image(29);
    for (int picture = 0; picture < kPictureCount; ++picture) image.set_mark(picture, kSlotMarkPicture);
    image.save(dir / "demo.reu");
    std::filesystem::create_directory(dir / "demo_Bilder");
    // An immutable folder refuses every new file, so each pass of the image asks at its first
    // picture and writes nothing. The folder stays empty.
    make_immutable(dir / "demo_Bilder");

    const RunOutput out =
        run_program("Fotoschaufel", {"--answer", "yes", "--answer", "yes", "--", dir / "demo.reu", dir / "demo.reu"});
    const std::vector<std::string> refused = {"demo.reu: Es wurden 0 Bilder extrahiert.",
                                              "WARNUNG: 768 Bilder konnten nicht geschrieben werden.",
                                              "Verzeichnis: " + (dir / "demo_Bilder"), ""};
    EXPECT_EQ(printed(out), joined({kFolderWarning, refused, kFolderWarning, refused, closing_lines(2, 0)}));
    // One dialog for each image, at its first picture.
    EXPECT_EQ(dialog_count(out), 2) << out.text;
    EXPECT_TRUE(out.text.find("DIALOG Unhandled Error #70\n  Line: 63 (in main module)\n") != std::string::npos) << out.text;
    EXPECT_EQ(out.lines.back(), "END prompt");
    EXPECT_TRUE(folder_entries(dir / "demo_Bilder").empty());
}

TEST(Fotoschaufel, TakesAThousandNamesAndIgnoresTheNext) {
    if (runs_windows_programs()) GTEST_SKIP() << "a Windows command line holds at most 32,767 characters, fewer than 1,001 such names";
    TempDir dir;
    // These are 100 bytes of 0xA0, the wrong length, so each copy is skipped with the length
    // message.
    write_file(dir / "klein.reu", Bytes(100, kSlotMarkPicture));
    Image image = patterned_image(31);
    image.set_mark(0, kSlotMarkPicture);
    image.save(dir / "letzte.reu");
    image.set_mark(1, kSlotMarkPicture);
    image.save(dir / "zuviel.reu");
    const Unchanged inputs({dir / "klein.reu", dir / "letzte.reu", dir / "zuviel.reu"});

    // 999 copies plus letzte.reu make exactly 1,000 names.
    std::vector<std::string> names(999, dir / "klein.reu");
    names.push_back(dir / "letzte.reu");
    std::vector<std::string> expected(999, "Datei klein ist nicht 16 MB gross und wird uebersprungen.");
    const auto last = image_lines("letzte.reu", 1, dir / "letzte_Bilder");
    expected.insert(expected.end(), last.begin(), last.end());
    const auto closing = closing_lines(1000, 1);
    expected.insert(expected.end(), closing.begin(), closing.end());

    const RunOutput thousand = run_program("Fotoschaufel", names);
    EXPECT_EQ(printed(thousand), expected);
    expect_pictures(dir / "letzte_Bilder", image.bytes, {0});

    std::filesystem::remove_all(dir / "letzte_Bilder");
    // The 1,001st name is ignored: the output matches the thousand-name run, and zuviel.reu gets
    // no folder.
    names.push_back(dir / "zuviel.reu");
    const RunOutput more = run_program("Fotoschaufel", names);
    EXPECT_EQ(printed(more), expected);
    EXPECT_FALSE(file_exists(dir / "zuviel_Bilder"));
    inputs.check();
}

TEST(Fotoschaufel, ARestWithoutAnyNameIsLikeNothingDropped) {
    TempDir dir;
    Image image = patterned_image(37);
    image.set_mark(0, kSlotMarkPicture);
    image.save(dir / "demo.reu");

    // A name without a dot gives no name at all: the hint.
    const RunOutput none = run_program("Fotoschaufel", {dir / "ordner"});
    EXPECT_EQ(printed(none), (std::vector<std::string>{"Bitte eine oder mehrere Dateien auf die Fotoschaufel.exe",
                                                       "per Drag & Drop ziehen !"}));
    EXPECT_EQ(none.lines.back(), "END prompt");

    // After a name, such a rest ends the cutting: one name is taken.
    const RunOutput one = run_program("Fotoschaufel", {dir / "demo.reu", dir / "ordner"});
    // The dotless rest after demo.reu is not counted, so the closing lines report one name read.
    EXPECT_EQ(printed(one), joined({image_lines("demo.reu", 1, dir / "demo_Bilder"), closing_lines(1, 1)}));
}

}  // namespace
}  // namespace duver::test
