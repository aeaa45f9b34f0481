// Files, folders, the start of a run and the clock on POSIX systems. System errors become the
// programs' error numbers here and nowhere else.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/error_numbers.hpp"
#include "common/platform/platform.hpp"

namespace duver::platform {

const char kFolderSeparator = '/';

namespace {

// New files and folders get every permission that the user's umask leaves.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewFolderMode = 0777;

int access_flags(Access access) {
    switch (access) {
    case Access::Read: return O_RDONLY;
    case Access::Write: return O_WRONLY;
    case Access::ReadWrite: return O_RDWR;
    }
    return O_RDONLY;
}

int disposition_flags(Disposition disposition) {
    switch (disposition) {
    case Disposition::MustExist: return 0;
    case Disposition::OpenOrCreate: return O_CREAT;
    }
    return 0;
}

// The folder that would hold the name: the part before its last separator ("/" for a name right
// below the root), or the current folder for a name without one.
std::string parent_of(const std::string& name) {
    const size_t last = name.rfind(kFolderSeparator);
    if (last == std::string::npos) return ".";
    if (last == 0) return "/";
    return name.substr(0, last);
}

// A missing name is "path not found" when the folder that should hold it is missing (or is no
// folder), and "file not found" when only the file itself is.
int missing_name_error(const std::string& name) {
    return folder_exists(parent_of(name)) ? kErrFileNotFound : kErrPathNotFound;
}

int open_error(int system_error, const std::string& name) {
    switch (system_error) {
    case ENOENT: return missing_name_error(name);
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kErrPermissionDenied;
    case ENXIO:
    case ENODEV: return kErrDeviceUnavailable;
    default: return kErrFileNotFound;
    }
}

// A refused transfer: access denied or locked, else any other cause (a full medium among them).
int transfer_error(int system_error) {
    switch (system_error) {
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    default: return kErrPathFileAccess;
    }
}

// A file's identity: the device that holds it and its inode there.
FileIdentity identity_from(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

OpenResult open_file(const std::string& name, Access access, Disposition disposition) {
    // O_NONBLOCK only for the open itself: a FIFO given as a file must not hang the routine
    // waiting for a partner. It is cleared again below; regular files ignore it anyway.
    const int flags = access_flags(access) | disposition_flags(disposition) | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(name.c_str(), flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return OpenResult{-1, open_error(errno, name)};

    // The system refuses a folder opened for writing (EISDIR); a folder opened for reading is
    // refused the same way, so that a folder is never a file whatever the access asked.
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return OpenResult{-1, kErrFileNotFound};
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return OpenResult{-1, kErrPermissionDenied};
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return OpenResult{fd, 0};
}

// One system call per transfer; a call cut short by a signal before it moved anything is made
// again, which is still one transfer.
int64_t read_at(FileHandle handle, int64_t offset, void* buffer, size_t size, int& error) {
    ssize_t got;
    do {
        got = ::pread(static_cast<int>(handle), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = transfer_error(errno);
        return -1;
    }
    error = 0;
    return got;
}

int64_t write_at(FileHandle handle, int64_t offset, const void* buffer, size_t size, int& error) {
    ssize_t put;
    do {
        put = ::pwrite(static_cast<int>(handle), buffer, size, static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
        error = transfer_error(errno);
        return -1;
    }
    error = 0;
    return put;
}

int64_t file_length(FileHandle handle, int& error) {
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) {
        error = transfer_error(errno);
        return -1;
    }
    error = 0;
    return info.st_size;
}

int empty_file(FileHandle handle) {
    // Only a file with bytes in it is cut: a device such as a terminal has no length to cut,
    // and opening it for output does not empty it either.
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) return transfer_error(errno);
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return 0;
    int result;
    do {
        result = ::ftruncate(static_cast<int>(handle), 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : transfer_error(errno);
}

void close_file(FileHandle handle) {
    // Nothing to be done about a failing close: every write has already reached the system.
    ::close(static_cast<int>(handle));
}

bool identity_of_name(const std::string& name, FileIdentity& identity) {
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) return false;
    identity = identity_from(info);
    return true;
}

bool identity_of_file(FileHandle handle, FileIdentity& identity) {
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0) return false;
    identity = identity_from(info);
    return true;
}

void remove_unfinished_file(const std::string& name, const FileIdentity& opened) {
    // The name is followed through every link to the file that holds the bytes; that file's own
    // entry goes, and a link on the way stays as the user made it.
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return;
    const std::string target = resolved;
    std::free(resolved);
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (identity_from(info) == opened) ::unlink(target.c_str());
}

bool folder_exists(const std::string& name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int make_folder(const std::string& name) {
    if (::mkdir(name.c_str(), kNewFolderMode) == 0) return 0;
    return errno == EEXIST ? kErrPathFileAccess : kErrPathNotFound;
}

std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return current_folder();
    return parent_of(std::string(path, static_cast<size_t>(length)));
}

std::string current_folder() {
    char path[PATH_MAX];
    if (::getcwd(path, sizeof path) == nullptr) return {};
    return path;
}

bool change_folder(const std::string& name) {
    return ::chdir(name.c_str()) == 0;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // Names are bytes here, taken as they are: a name that is no valid UTF-8 is still opened
    // under its own bytes (the screen shows "?" for each byte that begins no character).
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> absolute_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> names;
    if (arguments.empty()) return names;
    // The root folder already ends with the separator; any other folder gets one.
    std::string start = current_folder();
    if (start.empty() || start.back() != kFolderSeparator) start += kFolderSeparator;
    for (std::string argument : arguments) {
        if (!argument.empty() && argument.front() != kFolderSeparator) argument = start + argument;
        names.push_back(std::move(argument));
    }
    return names;
}

void binary_standard_output() {
    // POSIX streams never translate line ends.
}

void sleep_ms(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void yield_slice() {
    ::sched_yield();
}

}  // namespace duver::platform
