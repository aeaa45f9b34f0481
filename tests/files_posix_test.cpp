// The file layer on what only a POSIX system has: sockets, /dev/full, /sys, the immutable
// attribute and read-only mounts, and the start of a run with "/" names.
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
#include <vector>

#include "tests/files_test.hpp"
#include "tests/locked_folder_cases.hpp"

namespace duver {
namespace {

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

// A socket is no file: opening one is refused as an unavailable device.
TEST_F(FilesTest, OpeningASocketIsDeviceUnavailable) {
    make_socket_file(path("socket"));
    open_existing(run, path("socket"), 1);
    EXPECT_EQ(run.pending_error, kErrDeviceUnavailable);
    EXPECT_FALSE(is_open(run, 1));
}

// ---------------------------------------------------------------------------------------------
// Special files of the system.

// /dev/full refuses every write: the medium is full.
TEST_F(FilesTest, WritesToAFullMediumFailWith75) {
    create_bytes(run, "/dev/full", 1);
    ASSERT_EQ(run.pending_error, 0);
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    // The output is unfinished and would be removed at its close; a device is never removed.
    run.pending_error = 0;
    close_file(run, 1);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));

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

// A byte output whose write failed is removed at its close, but never a device: a link to the
// full medium stays, and so does the medium.
TEST_F(FilesTest, AnOutputWhoseWriteFailedIsRemovedAtItsClose) {
    std::filesystem::create_symlink("/dev/full", path("full.bin"));
    create_bytes(run, path("full.bin"), 1);
    write_bytes_at(run, 1, 1, "xyz");
    EXPECT_EQ(run.pending_error, kErrPathFileAccess);
    run.pending_error = 0;
    close_file(run, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(path("full.bin")));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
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

TEST_P(LockedFolderTest, RefusalsGiveTheirNumbers) {
    for (const test::LockedCase& c : test::kLockedCases) {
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

    std::string program = "prog", relative = "film.reu", absolute = "/data/film.reu", upward = "../other/a b.reu",
                empty = "", umlauts = "Gr\xC3\xBC\xC3\x9F" "e.reu", malformed = "x\xFF.reu";
    char* argv[] = {program.data(), relative.data(), absolute.data(), upward.data(),
                    empty.data(),   umlauts.data(),  malformed.data(), nullptr};
    const std::vector<std::string> names = platform::absolute_arguments(platform::program_arguments(7, argv));

    EXPECT_TRUE(platform::change_folder(start));
    EXPECT_EQ(platform::current_folder(), start);
    // An empty argument stays empty; every name keeps its bytes, valid UTF-8 or not.
    EXPECT_EQ(names, (std::vector<std::string>{here + "/film.reu", "/data/film.reu", here + "/../other/a b.reu", "",
                                                here + "/" + umlauts, here + "/" + malformed}));
}

TEST_F(FilesTest, ProgramFolderHoldsTheRunningProgram) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(platform::program_folder(), program.parent_path().string());
    EXPECT_TRUE(platform::folder_exists(platform::program_folder()));
}

}  // namespace
}  // namespace duver
