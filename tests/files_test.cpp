// The file layer on real files and folders in a temporary folder: the FileTable checks, byte and
// text transfers, and the error number that each kind of system refusal turns into.
//
// The tests run as root, who passes every permission check, so access is refused by other means:
// the immutable attribute, which binds root too, and a read-only bind mount.
#include "common/files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures.hpp"

namespace duver {
namespace {

using test::Bytes;
using test::read_file;
using test::write_file;

constexpr uint8_t kUntouched = 0xEE;  // fills a target before a read, so written zeros show

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A read of size bytes into a target that holds kUntouched before.
Bytes read_back(Run& run, int number, int64_t position, size_t size) {
    Bytes target(size, kUntouched);
    read_bytes_at(run, number, position, target);
    return target;
}

bool is_open(const Run& run, int number) { return run.files.contains(number); }

// Table cases show as their labels in test names and failure messages.
template <typename Case>
    requires requires(const Case& c) { c.label; }
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

class FilesTest : public ::testing::Test {
protected:
    void TearDown() override { close_all_files(run); }

    std::string path(const std::string& name) const { return dir / name; }

    test::TempDir dir;
    test::RecordingFrontend frontend;
    duver::Run run{frontend};
};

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
         open_bytes(run, f, 1);
         write_bytes_at(run, 1, -5, "x");
     },
     kErrBadRecordNumber},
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
// Refusals at open, by cause, on real names. The folder holds "data.bin", "folder/inner.bin" and
// a socket "socket". A failed open leaves the number free and creates nothing.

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
    {"CreateInMissingFolder", create_bytes, "nowhere/deeper/new.bin", kErrPathNotFound},
    {"TextInMissingFolder", open_text_output, "nowhere/new.txt", kErrPathNotFound},
    {"ExistingBelowAFile", open_existing, "data.bin/inner.bin", kErrPathNotFound},
    {"CreateBelowAFile", create_bytes, "data.bin/inner.bin", kErrPathNotFound},
    {"ExistingOfAFolder", open_existing, "folder", kErrPermissionDenied},
    {"BytesOfAFolder", open_bytes, "folder", kErrPermissionDenied},
    {"CreateOfAFolder", create_bytes, "folder", kErrPermissionDenied},
    {"ExistingOfASocket", open_existing, "socket", kErrDeviceUnavailable},
};

// A socket in the file system: the system has no file behind the name to open.
void make_socket_file(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_errno = errno;
    ::close(fd);
    ASSERT_EQ(bound, 0) << std::strerror(bind_errno);
}

class OpenRefusalTest : public FilesTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusalTest, GivesTheNumberOfItsCause) {
    write_file(path("data.bin"), bytes_of("ABC"));
    std::filesystem::create_directory(path("folder"));
    write_file(path("folder/inner.bin"), bytes_of("x"));
    make_socket_file(path("socket"));

    GetParam().open(run, path(GetParam().name), 1);
    EXPECT_EQ(run.pending_error, GetParam().error);
    EXPECT_FALSE(is_open(run, 1));
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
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
// Writing bytes: exactly the bytes given, at their place; the file grows and never shrinks,
// except that CreateBytes starts from an empty file.

struct WriteCase {
    const char* label;
    const char* before;  // nullptr: no file
    void (*open)(Run&, const std::string& name, int number);
    int64_t position;
    const char* bytes;
    std::string_view after;
};

using namespace std::string_view_literals;

const WriteCase kWriteCases[] = {
    {"OpenBytesKeepsTheRest", "ABCDEF", open_bytes, 2, "xy", "AxyDEF"sv},
    {"OpenBytesGrowsTheFile", "ABC", open_bytes, 3, "xyz", "ABxyz"sv},
    {"GapBeyondTheEndIsZero", "AB", open_bytes, 5, "XY", "AB\0\0XY"sv},
    {"OpenBytesCreatesAMissingFile", nullptr, open_bytes, 1, "new", "new"sv},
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
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(file_length(run, 1), static_cast<int64_t>(c.after.size()));
    close_file(run, 1);
    EXPECT_EQ(read_file(name), bytes_of(c.after));
}

INSTANTIATE_TEST_SUITE_P(Files, WriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FilesTest, OpenBytesCreatesAMissingFileEmpty) {
    open_bytes(run, path("new.bin"), 1);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(file_length(run, 1), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(path("new.bin")));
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

// ---------------------------------------------------------------------------------------------
// Special files of the system.

// /dev/full refuses every write: the medium is full.
TEST_F(FilesTest, WritesToAFullMediumFailWith75) {
    open_bytes(run, "/dev/full", 1);
    ASSERT_EQ(run.pending_error, 0);
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);

    // Text lines go out in blocks: a short line fails when the close sends it, a long run of
    // lines at the line that fills a block.
    run.pending_error = 0;
    open_text_output(run, "/dev/full", 2);
    ASSERT_EQ(run.pending_error, 0);
    write_text_line(run, 2, "line");
    EXPECT_EQ(run.pending_error, 0);
    close_file(run, 2);
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    EXPECT_FALSE(run.files.contains(2));

    run.pending_error = 0;
    open_text_output(run, "/dev/full", 2);
    int lines_accepted = 0;
    while (run.pending_error == 0 && lines_accepted < 100'000) {
        write_text_line(run, 2, std::string(79, 'x'));
        ++lines_accepted;
    }
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    EXPECT_LT(lines_accepted, 1000);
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

// A file that opens but cannot be read: the loopback network device has no link speed, and the
// system refuses to read its "speed" file.
constexpr const char* kUnreadableFile = "/sys/class/net/lo/speed";

bool refuses_reading(const char* name) {
    if (!std::filesystem::is_regular_file(name)) return false;
    std::ifstream in(name);
    char c;
    return in.is_open() && !in.get(c);
}

TEST_F(FilesTest, OpenExistingKeepsTheNumberWhenTheFirstByteCannotBeRead) {
    if (!refuses_reading(kUnreadableFile)) GTEST_SKIP() << kUnreadableFile << " is missing or readable here";

    open_existing(run, kUnreadableFile, 1);
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    EXPECT_TRUE(is_open(run, 1));

    run.pending_error = 0;
    EXPECT_GT(file_length(run, 1), 0);
    open_existing(run, kUnreadableFile, 1);
    EXPECT_EQ(run.pending_error, kErrFileAlreadyOpen);

    run.pending_error = 0;
    close_file(run, 1);
    EXPECT_FALSE(is_open(run, 1));
}

TEST_F(FilesTest, AFailedReadLeavesTheTargetAsItWas) {
    if (!refuses_reading(kUnreadableFile)) GTEST_SKIP() << kUnreadableFile << " is missing or readable here";

    open_bytes(run, kUnreadableFile, 1);
    ASSERT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_back(run, 1, 1, 4), Bytes(4, kUntouched));
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
}

// ---------------------------------------------------------------------------------------------
// Refused access. "locked" is a folder holding "data.bin" ("ABC") in which nothing may be
// written, made so in one of two ways that bind root too.

enum class Lock { Immutable, ReadOnlyMount };

const char* label(Lock lock) { return lock == Lock::Immutable ? "Immutable" : "ReadOnlyMount"; }
void PrintTo(Lock lock, std::ostream* out) { *out << label(lock); }

// Sets or clears the immutable attribute of a file or folder.
bool set_immutable(const std::string& name, bool immutable) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Mounts made by these tests go into a mount namespace of their own where the system allows
// it, so that a test that dies halfway leaves no mount behind.
void use_private_mounts() {
    static const bool once = [] {
        if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        return true;
    }();
    (void)once;
}

class LockedFolderTest : public FilesTest, public ::testing::WithParamInterface<Lock> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "locking a folder needs root";
        if (GetParam() == Lock::Immutable) {
            std::filesystem::create_directory(path("locked"));
            write_file(path("locked/data.bin"), bytes_of("ABC"));
            immutable_ = set_immutable(path("locked/data.bin"), true) && set_immutable(path("locked"), true);
            if (!immutable_) GTEST_SKIP() << "the file system does not take the immutable attribute";
        } else {
            std::filesystem::create_directory(path("source"));
            std::filesystem::create_directory(path("locked"));
            write_file(path("source/data.bin"), bytes_of("ABC"));
            use_private_mounts();
            mounted_ = ::mount(path("source").c_str(), path("locked").c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (!mounted_) GTEST_SKIP() << "bind mounts are not allowed here: " << std::strerror(errno);
            if (::mount(nullptr, path("locked").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                GTEST_SKIP() << "read-only remounts are not allowed here: " << std::strerror(errno);
        }
    }

    // Undone whatever the test did: the temporary folder can then be removed.
    void TearDown() override {
        FilesTest::TearDown();
        if (immutable_) {
            set_immutable(path("locked"), false);
            set_immutable(path("locked/data.bin"), false);
        }
        if (mounted_) ::umount2(path("locked").c_str(), MNT_DETACH);
    }

private:
    bool immutable_ = false;
    bool mounted_ = false;
};

// OpenBytes settles for reading alone; a write through it is then refused by the file layer.
TEST_P(LockedFolderTest, OpenBytesOpensForReadingOnly) {
    open_bytes(run, path("locked/data.bin"), 1);
    ASSERT_EQ(run.pending_error, 0);
    EXPECT_EQ(read_back(run, 1, 1, 3), bytes_of("ABC"));
    EXPECT_EQ(file_length(run, 1), 3);
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    EXPECT_EQ(read_file(path("locked/data.bin")), bytes_of("ABC"));
}

TEST_P(LockedFolderTest, OpenExistingReads) {
    open_existing(run, path("locked/data.bin"), 1);
    EXPECT_EQ(run.pending_error, 0);
    EXPECT_EQ(file_length(run, 1), 3);
}

struct LockedCase {
    const char* label;
    void (*act)(Run&, const std::string& name);
    const char* name;  // inside "locked"
    int error;
};

const LockedCase kLockedCases[] = {
    {"CreateBytesOfAFile", [](Run& run, const std::string& n) { create_bytes(run, n, 1); }, "data.bin", kErrPermissionDenied},
    {"TextOutputOfAFile", [](Run& run, const std::string& n) { open_text_output(run, n, 1); }, "data.bin", kErrPermissionDenied},
    // Reading alone cannot create the file, which is the last try but one; writing alone is
    // refused again, and its refusal is the error.
    {"OpenBytesOfANewFile", [](Run& run, const std::string& n) { open_bytes(run, n, 1); }, "new.bin", kErrPermissionDenied},
    {"CreateBytesOfANewFile", [](Run& run, const std::string& n) { create_bytes(run, n, 1); }, "new.bin", kErrPermissionDenied},
    {"MakeFolder", [](Run& run, const std::string& n) { make_folder(run, n); }, "made", kErrPathNotFound},
};

TEST_P(LockedFolderTest, RefusalsGiveTheirNumbers) {
    for (const LockedCase& c : kLockedCases) {
        SCOPED_TRACE(c.label);
        run.pending_error = 0;
        c.act(run, path("locked/") + c.name);
        EXPECT_EQ(run.pending_error, c.error);
        EXPECT_FALSE(is_open(run, 1));
        EXPECT_FALSE(std::filesystem::exists(path("locked/new.bin")));
        EXPECT_FALSE(std::filesystem::exists(path("locked/made")));
        EXPECT_EQ(read_file(path("locked/data.bin")), bytes_of("ABC"));
    }
}

INSTANTIATE_TEST_SUITE_P(FilesLocked, LockedFolderTest, ::testing::Values(Lock::Immutable, Lock::ReadOnlyMount),
                         [](const auto& info) { return std::string(label(info.param)); });

// ---------------------------------------------------------------------------------------------
// The start of a run.

TEST_F(FilesTest, ArgumentsAreMadeAbsoluteAgainstTheStartFolder) {
    const std::string start = platform::current_folder();
    ASSERT_TRUE(platform::change_folder(dir.path().string()));
    const std::string here = std::filesystem::canonical(dir.path()).string();

    std::string program = "prog", relative = "film.reu", absolute = "/data/film.reu",
                upward = "../other/a b.reu";
    char* argv[] = {program.data(), relative.data(), absolute.data(), upward.data(), nullptr};
    const std::vector<std::string> names = platform::absolute_arguments(4, argv);

    EXPECT_TRUE(platform::change_folder(start));
    EXPECT_EQ(platform::current_folder(), start);
    EXPECT_EQ(names, (std::vector<std::string>{here + "/film.reu", "/data/film.reu", here + "/../other/a b.reu"}));
}

TEST_F(FilesTest, ProgramFolderHoldsTheRunningProgram) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(platform::program_folder(), program.parent_path().string());
    EXPECT_TRUE(platform::folder_exists(platform::program_folder()));
}

}  // namespace
}  // namespace duver
