// The file layer on what only Windows has: sharing between programs, "/" taken as "\", the
// start of a run with drive names, and refused access through a folder that the POSIX side
// made immutable (wine's programs run as root, and permission bits bind nobody there).
#include "common/files.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/files_test.hpp"
#include "tests/locked_folder_cases.hpp"

namespace duver {
namespace {

// Another program's hold on a file: a handle with the given sharing, closed with the object.
class OtherProgram {
public:
    OtherProgram(const std::string& name, DWORD sharing)
        : handle_(::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OtherProgram() {
        if (opened()) ::CloseHandle(handle_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

constexpr DWORD kShareNothing = 0;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

TEST_F(FilesTest, TheFolderSeparatorIsTheBackslash) {
    EXPECT_EQ(platform::kFolderSeparator, '\\');
}

// ---------------------------------------------------------------------------------------------
// Sharing: every open lets other programs read and write the same file, and a file that another
// program holds without sharing is refused with 70.

struct OpenOperation {
    const char* label;
    void (*open)(Run&, const std::string& name, int number);
};

const OpenOperation kOpens[] = {
    {"OpenBytes", open_bytes},
    {"CreateBytes", create_bytes},
    {"OpenExisting", open_existing},
    {"OpenTextOutput", open_text_output},
};

class SharingTest : public FilesTest, public ::testing::WithParamInterface<OpenOperation> {};

TEST_P(SharingTest, OthersMayReadAndWriteWhileTheFileIsOpen) {
    const std::string name = path("data.bin");
    write_file(name, bytes_of("ABC"));
    GetParam().open(run, name, 1);
    ASSERT_EQ(run.pending_error, 0);
    const OtherProgram other(name, kShareReadWrite);
    EXPECT_TRUE(other.opened()) << "error " << ::GetLastError();
}

TEST_P(SharingTest, AFileHeldWithoutSharingIsRefused) {
    const std::string name = path("data.bin");
    write_file(name, bytes_of("ABC"));
    {
        const OtherProgram other(name, kShareNothing);
        ASSERT_TRUE(other.opened());
        GetParam().open(run, name, 1);
        EXPECT_EQ(run.pending_error, kErrPermissionDenied);
        EXPECT_FALSE(is_open(run, 1));
    }
    EXPECT_EQ(read_file(name), bytes_of("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Files, SharingTest, ::testing::ValuesIn(kOpens),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Names: "/" is taken as "\" by every operation.

TEST_F(FilesTest, SlashesInNamesAreFolderSeparators) {
    const std::string base = dir.path().generic_string();  // "C:/.../duver-test-..."
    make_folder(run, base + "/made");
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_TRUE(folder_exists(run, base + "/made"));
    EXPECT_TRUE(folder_exists(run, path("made")));

    create_bytes(run, base + "/made/new.bin", 1);
    write_bytes_at(run, 1, 1, "xy");
    close_file(run, 1);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_file(path("made\\new.bin")), bytes_of("xy"));

    open_existing(run, base + "/nowhere/new.bin", 1);
    EXPECT_EQ(run.pending_error, kErrPathNotFound);
}

// Any name the system can hold is made and opened under exactly that name: letters outside the
// ANSI code page (which the ANSI calls would turn into look-alikes) and paths far longer than the
// old limit of 260 characters.
TEST_F(FilesTest, NamesOutsideTheAnsiCodePageAndLongPathsAreTakenExactly) {
    const std::string base = dir.path().string();
    const std::string folder = base + "\\\u0141\u00F3d\u017A \u0105\u0119";
    const std::string name = folder + "\\Gr\u00FC\u00DFe \U0001F600.reu";
    make_folder(run, folder);
    create_bytes(run, name, 1);
    write_bytes_at(run, 1, 1, "xyz");
    close_file(run, 1);
    ASSERT_EQ(run.pending_error, 0);
    // The system holds the file under its own name, and no other.
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = std::filesystem::path(dir.path()).wstring() + L"\\\u0141\u00F3d\u017A \u0105\u0119\\*.reu";
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(found.cFileName), L"Gr\u00FC\u00DFe \U0001F600.reu");
    EXPECT_FALSE(::FindNextFileW(search, &found));
    ::FindClose(search);
    open_bytes(run, name, 2);
    EXPECT_EQ(read_back(run, 2, 1, 3), bytes_of("xyz"));
    close_file(run, 2);
    open_existing(run, folder + "\\Grusse \U0001F600.reu", 2);  // a look-alike is another name
    EXPECT_EQ(run.pending_error, kErrFileNotFound);
    run.pending_error = 0;

    std::string deep = base;
    for (char letter : {'a', 'b', 'c'}) {
        deep += "\\" + std::string(100, letter);
        make_folder(run, deep);
    }
    const std::string long_name = deep + "\\lang.frev";
    ASSERT_GT(long_name.size(), 300u);
    EXPECT_TRUE(folder_exists(run, deep));
    create_bytes(run, long_name, 1);
    write_bytes_at(run, 1, 1, "ABCD");
    close_file(run, 1);
    open_existing(run, long_name, 1);
    EXPECT_EQ(file_length(run, 1), 4);
    close_file(run, 1);
    // A full name is taken as it is: a trailing dot or blank is part of it, not dropped.
    for (const char* own : {"ende.", "ende "}) {
        create_bytes(run, base + "\\" + own, 1);
        close_file(run, 1);
    }
    const std::wstring base_wide = std::filesystem::path(dir.path()).wstring();
    for (const wchar_t* own : {L"ende.", L"ende "})
        EXPECT_NE(::GetFileAttributesW((L"\\\\?\\" + base_wide + L"\\" + own).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((base_wide + L"\\ende").c_str()), INVALID_FILE_ATTRIBUTES);
    // "." and ".." in a full name are resolved as the system would, also in a long one.
    open_existing(run, deep + "\\..\\" + std::string(100, 'c') + "\\.\\lang.frev", 1);
    EXPECT_EQ(file_length(run, 1), 4);
    close_file(run, 1);
    EXPECT_EQ(run.pending_error, 0);
}

// The first letter from `first` to Y that names no drive, or 0 when all of them do.
char letter_of_no_drive(char first = 'Q') {
    for (char letter = first; letter <= 'Y'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        if (::GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) return letter;
    }
    return 0;
}

// A drive letter that names no drive is an unavailable device, not a missing path.
TEST_F(FilesTest, ANameOnADriveThatDoesNotExistGivesDeviceUnavailable) {
    const char drive = letter_of_no_drive();
    ASSERT_NE(drive, 0) << "every drive letter from Q to Y is in use";
    for (const std::string& name : {std::string(1, drive) + ":\\film.reu", std::string(1, drive) + ":/Musik/lied.frev"}) {
        SCOPED_TRACE(name);
        for (const OpenOperation& open : kOpens) {
            run.pending_error = 0;
            open.open(run, name, 1);
            EXPECT_EQ(run.pending_error, kErrDeviceUnavailable) << open.label;
            EXPECT_FALSE(is_open(run, 1));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Refused access: "locked" holds "data.bin" ("ABC"), and neither may be changed.

class LockedFolderTest : public FilesTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(locked("data.bin")))
            GTEST_SKIP() << "no immutable folder at " << DUVER_LOCKED_FOLDER;
    }
    static std::string locked(const std::string& name) { return std::string(DUVER_LOCKED_FOLDER) + "/" + name; }
};

TEST_F(LockedFolderTest, OpenBytesOpensForReadingOnly) {
    open_bytes(run, locked("data.bin"), 1);
    ASSERT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_back(run, 1, 1, 3), bytes_of("ABC"));
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    close_file(run, 1);
    EXPECT_EQ(read_file(locked("data.bin")), bytes_of("ABC"));
}

TEST_F(LockedFolderTest, RefusalsGiveTheirNumbers) {
    for (const test::LockedCase& c : test::kLockedCases) {
        SCOPED_TRACE(c.label);
        run.pending_error = 0;
        c.act(run, locked(c.name));
        EXPECT_EQ(run.pending_error, c.error);
        EXPECT_FALSE(is_open(run, 1));
        EXPECT_FALSE(std::filesystem::exists(locked("new.bin")));
        EXPECT_FALSE(std::filesystem::exists(locked("made")));
        EXPECT_EQ(read_file(locked("data.bin")), bytes_of("ABC"));
    }
}

// ---------------------------------------------------------------------------------------------
// The start of a run: dropped names are full already and stay as they came (with "\"); other
// names are made full against the folder the program was started from.

TEST_F(FilesTest, ArgumentsAreMadeFullAgainstTheStartFolder) {
    const std::string start = platform::current_folder();
    ASSERT_TRUE(platform::change_folder(dir.path().string()));
    const std::string here = platform::current_folder();
    const std::string drive = here.substr(0, 2);

    const std::string lettered = "\u0141\u00F3d\u017A.reu";
    const std::vector<std::string> names = platform::absolute_arguments(
        {"film.reu", "C:\\Musik\\film 1.reu", "D:/Neue Musik/lied.frev", "\\daten\\x.reu", "sub/a.b.reu", "",
         lettered});

    EXPECT_TRUE(platform::change_folder(start));
    EXPECT_EQ(names, (std::vector<std::string>{here + "\\film.reu", "C:\\Musik\\film 1.reu",
                                                "D:\\Neue Musik\\lied.frev", drive + "\\daten\\x.reu",
                                                here + "\\sub\\a.b.reu", "", here + "\\" + lettered}));
}

// A relative name is joined to the start folder exactly as it is written, "." and ".." resolved
// by the program: the system's own full-path rules would drop a trailing dot or blank, turn a
// reserved stem into a device and "dir.\film.reu" into "dir\film.reu". A drive-relative name uses
// that drive's current folder, a root-relative one the root of the start folder. The start folder
// may be held plainly or in the long-path form; the names come out plain either way.
TEST_F(FilesTest, RelativeArgumentsAreJoinedToTheStartFolderAsWritten) {
    const std::wstring folder = dir.path().wstring();
    const std::string here = dir.path().string();
    ASSERT_EQ(here.find('/'), std::string::npos);
    ASSERT_EQ(here[1], ':');
    const std::string drive = here.substr(0, 2);
    const std::string parent = here.substr(0, here.rfind('\\'));

    // Two drive letters without a drive: one with a current folder that the system keeps for it
    // (in the environment, as a shell does), one with none, which ends at its root.
    const char none = letter_of_no_drive();
    const char kept = none == 0 ? 0 : letter_of_no_drive(static_cast<char>(none + 1));
    ASSERT_NE(kept, 0) << "fewer than two drive letters from Q to Y are free";
    const std::string kept_drive = std::string(1, kept) + ":";
    const std::string none_drive = std::string(1, none) + ":";
    const std::wstring kept_variable = L"=" + std::filesystem::path(kept_drive).wstring();
    const std::wstring kept_folder = std::filesystem::path(kept_drive).wstring() + L"\\Musik\\Neu";
    ASSERT_TRUE(::SetEnvironmentVariableW(kept_variable.c_str(), kept_folder.c_str()));

    struct NameCase {
        const char* label;
        std::string given;
        std::string full;
    };
    const std::vector<NameCase> cases = {
        {"trailing dot", "film.reu.", here + "\\film.reu."},
        {"trailing blank", "film.reu ", here + "\\film.reu "},
        {"trailing dots and blanks", "film.reu. .", here + "\\film.reu. ."},
        {"reserved stem with extension", "NUL.reu", here + "\\NUL.reu"},
        {"reserved stem alone", "con", here + "\\con"},
        {"numbered reserved stem", "COM1.frev", here + "\\COM1.frev"},
        {"folder with trailing dot", "dir.\\film.reu", here + "\\dir.\\film.reu"},
        {"folder with trailing blank, slashes", "dir /LPT1.reu", here + "\\dir \\LPT1.reu"},
        {"dot folders resolved", ".\\a\\.\\b\\..\\film.reu", here + "\\a\\film.reu"},
        {"up from the start folder", "..\\film.reu.", parent + "\\film.reu."},
        {"drive-relative on the start drive", drive + "film.reu.", here + "\\film.reu."},
        {"drive-relative upwards", drive + "..\\AUX.reu", parent + "\\AUX.reu"},
        {"drive-relative with a kept folder", kept_drive + "film.reu", kept_drive + "\\Musik\\Neu\\film.reu"},
        {"drive-relative up from a kept folder", kept_drive + "..\\film.reu.", kept_drive + "\\Musik\\film.reu."},
        {"drive-relative on no drive", none_drive + "film.reu", none_drive + "\\film.reu"},
        {"root-relative", "\\daten\\x.reu", drive + "\\daten\\x.reu"},
        {"root-relative with slashes", "/daten/x.reu ", drive + "\\daten\\x.reu "},
        {"root-relative never above the root", "\\..\\daten\\PRN.reu", drive + "\\daten\\PRN.reu"},
    };
    std::vector<std::string> given;
    for (const NameCase& c : cases) given.push_back(c.given);

    const std::string start = platform::current_folder();
    for (const std::wstring& held : {folder, L"\\\\?\\" + folder}) {
        SCOPED_TRACE(std::filesystem::path(held).string());
        ASSERT_TRUE(::SetCurrentDirectoryW(held.c_str()));
        const std::vector<std::string> names = platform::absolute_arguments(given);
        ASSERT_EQ(names.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names[i], cases[i].full) << cases[i].label;
    }
    EXPECT_TRUE(platform::change_folder(start));
    ::SetEnvironmentVariableW(kept_variable.c_str(), nullptr);
}

// The names of a folder as the system holds them, "." and ".." left out.
std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((L"\\\\?\\" + folder.wstring() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.insert(std::filesystem::path(name).string());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// What a relative argument names is created, written and read under exactly that name, beside
// the files that the system's own rules would have taken instead, which stay as they were.
TEST_F(FilesTest, RelativeArgumentsOpenAndCreateTheFilesOfExactlyThoseNames) {
    write_file(path("film.reu"), bytes_of("decoy"));
    std::filesystem::create_directory(path("dir"));
    write_file(path("dir\\film.reu"), bytes_of("decoy"));
    const test::CurrentFolder stay(dir.path());  // the temporary folder removes its files by their exact names
    ASSERT_TRUE(stay.changed());

    struct FileCase {
        const char* name;
        const char* contents;
    };
    const FileCase cases[] = {
        {"film.reu.", "dot"},  {"film.reu ", "blank"}, {"NUL.reu", "nul"},
        {"con", "con"},        {"COM1.frev", "com1"},  {"dir.\\film.reu", "dotted folder"},
    };
    make_folder(run, platform::absolute_arguments({"dir."})[0]);
    for (const FileCase& c : cases) {
        create_bytes(run, platform::absolute_arguments({c.name})[0], 1);
        write_bytes_at(run, 1, 1, c.contents);
        close_file(run, 1);
    }
    ASSERT_EQ(run.pending_error, 0);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"film.reu", "film.reu.", "film.reu ", "NUL.reu", "con",
                                                             "COM1.frev", "dir", "dir."}));
    EXPECT_EQ(names_in(dir.path() / "dir."), std::set<std::string>{"film.reu"});
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        open_bytes(run, platform::absolute_arguments({c.name})[0], 1);
        EXPECT_EQ(read_back(run, 1, 1, std::string_view(c.contents).size()), bytes_of(c.contents));
        close_file(run, 1);
    }
    EXPECT_EQ(read_file(path("film.reu")), bytes_of("decoy"));
    EXPECT_EQ(read_file(path("dir\\film.reu")), bytes_of("decoy"));

    // A drive-relative name on a drive that does not exist ends at its root and is refused there.
    const char none = letter_of_no_drive();
    ASSERT_NE(none, 0);
    open_existing(run, platform::absolute_arguments({std::string(1, none) + ":film.reu"})[0], 1);
    EXPECT_EQ(run.pending_error, kErrDeviceUnavailable);
    close_all_files(run);
}

TEST_F(FilesTest, ProgramFolderHoldsTheRunningProgram) {
    char program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
    ASSERT_GT(length, 0u);
    const std::string folder = platform::program_folder();
    EXPECT_EQ(folder + "\\" + std::filesystem::path(program).filename().string(), std::string(program, length));
    EXPECT_TRUE(platform::folder_exists(folder));
}

}  // namespace
}  // namespace duver
