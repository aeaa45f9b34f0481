// The file layer on real files and folders in a temporary folder: the FileTable checks, byte and
// text transfers, and the error number that each kind of system refusal turns into. What only
// one kind of system can show is in files_posix_test.cpp and files_win32_test.cpp.
#include "common/files.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/files_test.hpp"

namespace duver {
namespace {

// ---------------------------------------------------------------------------------------------
// The FileTable checks, made before the system is asked. Every case starts with "data.bin"
// holding "ABC" and must leave it so.

struct NumberCase {
    const char* label;
    void (*act)(Run& run, const std::string& data_file);
    int error;
};

const NumberCase kNumberCases[] = {
    {"OpenNumberZero", [](Run& run, const std::string& f) { open_bytes(run, f, 0); }, kErrBadFileNumber},
    {"OpenNegativeNumber", [](Run& run, const std::string& f) { open_existing(run, f, -1); }, kErrBadFileNumber},
    // The second open would empty the file if it got as far as the system.
    {"OpenNumberInUse",
     [](Run& run, const std::string& f) {
         open_existing(run, f, 1);
         create_bytes(run, f, 1);
     },
     kErrFileAlreadyOpen},
    {"ReadUnopened", [](Run& run, const std::string&) { read_back(run, 1, 1, 4); }, kErrBadFileNumber},
    {"ReadUnopenedAtPositionZero", [](Run& run, const std::string&) { read_back(run, 1, 0, 4); }, kErrBadFileNumber},
    {"WriteUnopened", [](Run& run, const std::string&) { write_bytes_at(run, 2, 1, "x"); }, kErrBadFileNumber},
    {"LengthUnopened", [](Run& run, const std::string&) { EXPECT_EQ(file_length(run, 1), 0); }, kErrBadFileNumber},
    {"TextLineUnopened", [](Run& run, const std::string&) { write_text_line(run, 1, "x"); }, kErrBadFileNumber},
    {"ReadFromOpenExisting",
     [](Run& run, const std::string& f) {
         open_existing(run, f, 1);
         read_back(run, 1, 1, 3);
     },
     kErrBadFileMode},
    {"WriteToOpenExisting",
     [](Run& run, const std::string& f) {
         open_existing(run, f, 1);
         write_bytes_at(run, 1, 1, "x");
     },
     kErrBadFileMode},
    {"ReadFromTextOutput",
     [](Run& run, const std::string& f) {
         open_text_output(run, f + ".txt", 1);
         read_back(run, 1, 1, 3);
     },
     kErrBadFileMode},
    {"TextLineToBytesFile",
     [](Run& run, const std::string& f) {
         open_bytes(run, f, 1);
         write_text_line(run, 1, "x");
     },
     kErrBadFileMode},
    {"ReadAtPositionZero",
     [](Run& run, const std::string& f) {
         open_bytes(run, f, 1);
         read_back(run, 1, 0, 3);
     },
     kErrBadRecordNumber},
    {"WriteAtNegativePosition",
     [](Run& run, const std::string& f) {
         create_bytes(run, f + ".out", 1);
         write_bytes_at(run, 1, -5, "x");
     },
     kErrBadRecordNumber},
    // An input is opened for reading only: the file layer refuses to write to it.
    {"WriteToOpenBytes",
     [](Run& run, const std::string& f) {
         open_bytes(run, f, 1);
         write_bytes_at(run, 1, 1, "x");
     },
     kErrPathFileAccess},
};

class NumberCheckTest : public FilesTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberCheckTest, FailsWithItsNumberAndLeavesTheFile) {
    const std::string data_file = path("data.bin");
    write_file(data_file, bytes_of("ABC"));
    GetParam().act(run, data_file);
    EXPECT_EQ(run.pending_error, GetParam().error);
    EXPECT_EQ(read_file(data_file), bytes_of("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Files, NumberCheckTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Refusals at open, by cause, on real names. The folder holds "data.bin" and "folder/inner.bin".
// A failed open leaves the number free and creates nothing.

struct OpenCase {
    const char* label;
    void (*open)(Run&, const std::string& name, int number);
    const char* name;  // inside the temporary folder
    int error;
};

const OpenCase kOpenCases[] = {
    {"ExistingMissingFile", open_existing, "missing.bin", kErrFileNotFound},
    {"ExistingInMissingFolder", open_existing, "nowhere/missing.bin", kErrPathNotFound},
    {"BytesInMissingFolder", open_bytes, "nowhere/new.bin", kErrPathNotFound},
    {"BytesOfAMissingFile", open_bytes, "missing.bin", kErrFileNotFound},
    {"CreateInMissingFolder", create_bytes, "nowhere/deeper/new.bin", kErrPathNotFound},
    {"TextInMissingFolder", open_text_output, "nowhere/new.txt", kErrPathNotFound},
    {"ExistingBelowAFile", open_existing, "data.bin/inner.bin", kErrPathNotFound},
    {"CreateBelowAFile", create_bytes, "data.bin/inner.bin", kErrPathNotFound},
    {"ExistingOfAFolder", open_existing, "folder", kErrPermissionDenied},
    {"BytesOfAFolder", open_bytes, "folder", kErrPermissionDenied},
    {"CreateOfAFolder", create_bytes, "folder", kErrPermissionDenied},
};

class OpenRefusalTest : public FilesTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusalTest, GivesTheNumberOfItsCause) {
    write_file(path("data.bin"), bytes_of("ABC"));
    std::filesystem::create_directory(path("folder"));
    write_file(path("folder/inner.bin"), bytes_of("x"));

    GetParam().open(run, path(GetParam().name), 1);
    EXPECT_EQ(run.pending_error, GetParam().error);
    EXPECT_FALSE(is_open(run, 1));
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
    EXPECT_FALSE(std::filesystem::exists(path("missing.bin")));
    EXPECT_EQ(read_file(path("data.bin")), bytes_of("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Files, OpenRefusalTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A name without a folder is looked for in the current folder, and so is the folder part of a
// relative name.
TEST_F(FilesTest, RelativeNamesAreFoundInTheCurrentFolder) {
    const std::string start = platform::current_folder();
    ASSERT_TRUE(platform::change_folder(dir.path().string()));
    write_file("here.bin", bytes_of("AB"));

    open_existing(run, "here.bin", 1);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(file_length(run, 1), 2);

    open_existing(run, "missing.bin", 2);
    EXPECT_EQ(run.pending_error, kErrFileNotFound);
    run.pending_error = 0;
    open_existing(run, "nowhere/missing.bin", 2);
    EXPECT_EQ(run.pending_error, kErrPathNotFound);

    close_all_files(run);
    EXPECT_TRUE(platform::change_folder(start));
}

// ---------------------------------------------------------------------------------------------
// Reading bytes: what the file lacks arrives as zero bytes, without an error.

struct ReadCase {
    const char* label;
    const char* contents;
    int64_t position;
    size_t size;
    const char* expected;  // size bytes, zero bytes among them
};

const ReadCase kReadCases[] = {
    {"WholeFile", "ABCDE", 1, 5, "ABCDE"},
    {"InsideTheFile", "ABCDE", 2, 3, "BCD"},
    {"EmptyFile", "", 1, 4, "\0\0\0\0"},
    {"ReachingPastTheEnd", "ABC", 2, 5, "BC\0\0\0"},
    {"WhollyPastTheEnd", "ABC", 10, 3, "\0\0\0"},
};

class ReadTest : public FilesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, FillsTheWholeTarget) {
    const ReadCase& c = GetParam();
    write_file(path("data.bin"), bytes_of(c.contents));
    open_bytes(run, path("data.bin"), 1);
    const Bytes got = read_back(run, 1, c.position, c.size);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(got, Bytes(c.expected, c.expected + c.size));
    EXPECT_EQ(file_length(run, 1), static_cast<int64_t>(std::strlen(c.contents)));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Writing bytes: exactly the bytes given, at their place, into a file that CreateBytes started
// empty; a file opened by OpenBytes is an input and is never written.

struct WriteCase {
    const char* label;
    const char* before;  // nullptr: no file
    void (*open)(Run&, const std::string& name, int number);
    int64_t position;
    const char* bytes;
    std::string_view after;
    int error = 0;
};

using namespace std::string_view_literals;

const WriteCase kWriteCases[] = {
    {"OpenBytesNeverWrites", "ABCDEF", open_bytes, 2, "xy", "ABCDEF"sv, kErrPathFileAccess},
    {"CreateBytesCreatesAMissingFile", nullptr, create_bytes, 1, "new", "new"sv},
    {"CreateBytesEmptiesALongerFile", "ABCDEF", create_bytes, 1, "xy", "xy"sv},
    {"CreateBytesLeavesAGapAsZero", "ABCDEF", create_bytes, 3, "xy", "\0\0xy"sv},
};

class WriteTest : public FilesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, LeavesExactlyTheExpectedBytes) {
    const WriteCase& c = GetParam();
    const std::string name = path("data.bin");
    if (c.before != nullptr) write_file(name, bytes_of(c.before));
    c.open(run, name, 1);
    write_bytes_at(run, 1, c.position, c.bytes);
    EXPECT_EQ(run.pending_error, c.error);
    run.dismiss_error();
    EXPECT_EQ(file_length(run, 1), static_cast<int64_t>(c.after.size()));
    close_file(run, 1);
    EXPECT_EQ(read_file(name), bytes_of(c.after));
}

INSTANTIATE_TEST_SUITE_P(Files, WriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Outputs and the run's inputs: an output never replaces a dropped file, by whatever path its
// name leads there. The input "in.frev" holds "ABC".

struct InputPathCase {
    const char* label;
    const char* output;                                                // inside the folder
    void (*make)(const std::string& input, const std::string& output);  // nullptr: nothing to make
};

const InputPathCase kInputPathCases[] = {
    {"SameName", "in.frev", nullptr},
    {"OtherSpelling", "folder/../in.frev", nullptr},
    {"HardLink", "hard.txt", [](const std::string& in, const std::string& out) { std::filesystem::create_hard_link(in, out); }},
    {"SymbolicLink", "soft.txt", [](const std::string& in, const std::string& out) { std::filesystem::create_symlink(in, out); }},
};

class InputPathTest : public FilesTest, public ::testing::WithParamInterface<InputPathCase> {};

TEST_P(InputPathTest, AnOutputThatIsAnInputIsRefusedAndLeftAlone) {
    const InputPathCase& c = GetParam();
    const std::string input = path("in.frev");
    write_file(input, bytes_of("ABC"));
    std::filesystem::create_directory(path("folder"));
    if (c.make != nullptr) {
        try {
            c.make(input, path(c.output));
        } catch (const std::filesystem::filesystem_error& error) {
            GTEST_SKIP() << "this system makes no such link: " << error.what();
        }
    }
    const DroppedName dropped{"", path("in"), ".frev"};
    keep_inputs(run, std::span(&dropped, 1));

    for (auto open : {create_bytes, open_text_output}) {
        open(run, path(c.output), 1);
        EXPECT_EQ(run.pending_error, kErrPermissionDenied);
        EXPECT_FALSE(is_open(run, 1));
        run.dismiss_error();
    }
    close_all_files(run);
    EXPECT_EQ(read_file(input), bytes_of("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Files, InputPathTest, ::testing::ValuesIn(kInputPathCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A file that is no input may be replaced, also through a link; the input beside it stays.
TEST_F(FilesTest, OutputsBesideAnInputAreCreated) {
    write_file(path("in.frev"), bytes_of("ABC"));
    write_file(path("old.txt"), bytes_of("old lines"));
    const DroppedName dropped{"", path("in"), ".frev"};
    keep_inputs(run, std::span(&dropped, 1));

    open_text_output(run, path("old.txt"), 1);
    write_text_line(run, 1, "new");
    close_file(run, 1);
    create_bytes(run, path("in.bin"), 1);
    write_bytes_at(run, 1, 1, "xyz");
    close_file(run, 1);

    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_file(path("old.txt")), bytes_of("new\r\n"));
    EXPECT_EQ(read_file(path("in.bin")), bytes_of("xyz"));
    EXPECT_EQ(read_file(path("in.frev")), bytes_of("ABC"));
}

// The end of a run (a No, a closed window) with files still open: a byte output that its
// program did not close is unfinished and goes; text lines handed over are written, also
// while a failure is pending; a byte output closed before stays.
TEST_F(FilesTest, TheEndOfARunRemovesUnfinishedOutputsAndWritesTheLines) {
    create_bytes(run, path("done.bin"), 1);
    write_bytes_at(run, 1, 1, "whole");
    close_file(run, 1);
    create_bytes(run, path("half.bin"), 1);
    write_bytes_at(run, 1, 1, "half");
    open_text_output(run, path("table.txt"), 2);
    write_text_line(run, 2, "first");
    write_text_line(run, 2, "second");
    open_bytes(run, path("done.bin"), 3);
    ASSERT_EQ(run.pending_error, 0);

    run.fail(kErrPathFileAccess);  // the failure that the user answered with No
    close_all_files(run);

    EXPECT_FALSE(std::filesystem::exists(path("half.bin")));
    EXPECT_EQ(read_file(path("done.bin")), bytes_of("whole"));
    EXPECT_EQ(read_file(path("table.txt")), bytes_of("first\r\nsecond\r\n"));
    EXPECT_TRUE(run.files.empty());
}

TEST_F(FilesTest, WrittenBytesReadBackThroughTheSameNumber) {
    Bytes block(100000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + 7);
    create_bytes(run, path("data.bin"), 1);
    write_bytes_at(run, 1, 1, block);
    EXPECT_EQ(read_back(run, 1, 1, block.size()), block);
    EXPECT_EQ(run.pending_error, 0);
}

// Positions and lengths are 64-bit: a sparse file beyond 4 GiB takes no room on the disk.
TEST_F(FilesTest, PositionsBeyondFourGibibytes) {
    constexpr int64_t kFarPosition = 5'000'000'001;
    create_bytes(run, path("far.bin"), 1);
    write_bytes_at(run, 1, kFarPosition, "Z");
    ASSERT_EQ(run.pending_error, 0);
    EXPECT_EQ(file_length(run, 1), kFarPosition);
    EXPECT_EQ(read_back(run, 1, kFarPosition - 1, 3), Bytes({0, 'Z', 0}));
}

// ---------------------------------------------------------------------------------------------
// Text lines: each line goes out at the current position with CR LF after it.

TEST_F(FilesTest, TextLinesEndWithCarriageReturnAndLineFeed) {
    const std::string name = path("table.txt");
    write_file(name, Bytes(50, 'o'));  // emptied by the open
    open_text_output(run, name, 1);
    EXPECT_EQ(file_length(run, 1), 0);
    write_text_line(run, 1, "one");
    write_text_line(run, 1, "");
    write_text_line(run, 1, "three 3");
    EXPECT_EQ(run.pending_error, 0);
    close_file(run, 1);
    EXPECT_EQ(read_file(name), bytes_of("one\r\n\r\nthree 3\r\n"));
}

// Many lines arrive whole and in order, across the blocks they are written in.
TEST_F(FilesTest, ManyTextLinesArriveWholeAndInOrder) {
    const std::string name = path("many.txt");
    open_text_output(run, name, 1);
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
        const std::string line = "line " + std::to_string(i);
        write_text_line(run, 1, line);
        expected += line + "\r\n";
    }
    close_file(run, 1);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_file(name), bytes_of(expected));
}

// ---------------------------------------------------------------------------------------------
// Closing.

TEST_F(FilesTest, ClosingANumberNeverOpenedDoesNothing) {
    close_file(run, 7);
    close_file(run, 0);
    EXPECT_EQ(run.pending_error, 0);
}

TEST_F(FilesTest, ClosedNumbersAreFreeAgain) {
    write_file(path("data.bin"), bytes_of("ABC"));
    open_bytes(run, path("data.bin"), 1);
    open_existing(run, path("data.bin"), 2);
    close_file(run, 1);
    open_existing(run, path("data.bin"), 1);
    EXPECT_EQ(run.pending_error, 0);

    close_all_files(run);
    open_bytes(run, path("data.bin"), 1);
    open_bytes(run, path("data.bin"), 2);
    EXPECT_EQ(run.pending_error, 0);
}

// ---------------------------------------------------------------------------------------------
// A failure pending in the statement: the operations that follow do nothing and keep the first
// error, closing still closes, and the folder question is still answered.

TEST_F(FilesTest, OperationsAfterAFailureDoNothing) {
    const std::string data_file = path("data.bin");
    write_file(data_file, bytes_of("ABC"));
    open_bytes(run, data_file, 1);
    ASSERT_EQ(run.pending_error, 0);

    open_existing(run, path("missing.bin"), 2);
    ASSERT_EQ(run.pending_error, kErrFileNotFound);

    create_bytes(run, path("new.bin"), 3);
    open_bytes(run, path("new2.bin"), 3);
    open_text_output(run, data_file, 3);
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(read_back(run, 1, 1, 3), Bytes(3, kUntouched));
    EXPECT_EQ(file_length(run, 1), 0);
    make_folder(run, path("made"));
    open_bytes(run, data_file, 0);  // would fail with 52 on its own

    EXPECT_EQ(run.pending_error, kErrFileNotFound);
    EXPECT_FALSE(is_open(run, 3));
    EXPECT_FALSE(std::filesystem::exists(path("new.bin")));
    EXPECT_FALSE(std::filesystem::exists(path("new2.bin")));
    EXPECT_FALSE(std::filesystem::exists(path("made")));
    EXPECT_EQ(read_file(data_file), bytes_of("ABC"));

    EXPECT_TRUE(folder_exists(run, dir.path().string()));
    close_file(run, 1);
    EXPECT_FALSE(is_open(run, 1));
}

// ---------------------------------------------------------------------------------------------
// Folders.

struct FolderCase {
    const char* label;
    const char* name;  // inside the temporary folder, which holds "folder/" and "data.bin"
    int error;         // of MakeFolder
    bool exists_after;
};

const FolderCase kFolderCases[] = {
    {"NewFolder", "made", 0, true},
    {"ExistingFolder", "folder", kErrPathFileAccess, true},
    {"NameOfAFile", "data.bin", kErrPathFileAccess, false},
    {"MissingParent", "nowhere/made", kErrPathNotFound, false},
    {"BelowAFile", "data.bin/made", kErrPathNotFound, false},
};

class FolderTest : public FilesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTest, MakeFolderAndFolderExists) {
    std::filesystem::create_directory(path("folder"));
    write_file(path("data.bin"), bytes_of("ABC"));
    const std::string name = path(GetParam().name);

    make_folder(run, name);
    EXPECT_EQ(run.pending_error, GetParam().error);
    EXPECT_EQ(folder_exists(run, name), GetParam().exists_after);
    EXPECT_EQ(read_file(path("data.bin")), bytes_of("ABC"));
}

INSTANTIATE_TEST_SUITE_P(Files, FolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace duver
