// Files, folders, the start of a run and the clock on Windows. System errors (GetLastError)
// become the programs' error numbers here and nowhere else.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <limits>

#include "common/error_numbers.hpp"
#include "common/platform/platform.hpp"

namespace duver::platform {

const char kFolderSeparator = '\\';

namespace {

// Every open lets other programs read and write the same file at the same time.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The largest transfer of one ReadFile or WriteFile call.
constexpr size_t kMaxTransfer = std::numeric_limits<DWORD>::max();

// Names may come with "/" between their folders; the system is handed "\" throughout.
std::string system_name(const std::string& name) {
    std::string result = name;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

DWORD access_rights(Access access) {
    switch (access) {
    case Access::Read: return GENERIC_READ;
    case Access::Write: return GENERIC_WRITE;
    case Access::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    }
    return GENERIC_READ;
}

DWORD creation_disposition(Disposition disposition) {
    switch (disposition) {
    case Disposition::MustExist: return OPEN_EXISTING;
    case Disposition::OpenOrCreate: return OPEN_ALWAYS;
    }
    return OPEN_EXISTING;
}

int open_error(DWORD system_error) {
    switch (system_error) {
    case ERROR_PATH_NOT_FOUND: return kErrPathNotFound;
    case ERROR_FILE_NOT_FOUND: return kErrFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return kErrPermissionDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY: return kErrDeviceUnavailable;
    default: return kErrFileNotFound;
    }
}

// A refused transfer: access denied or locked, else any other cause (a full medium among them).
int transfer_error(DWORD system_error) {
    switch (system_error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return kErrPermissionDenied;
    default: return kErrPathFileAccess;
    }
}

HANDLE as_handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The position of a transfer, handed to the system with the call itself.
OVERLAPPED at_offset(int64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return place;
}

// The folder part of a full name: cut before its last "\" or "/", or just after a ":" that
// comes last; a drive's root keeps its "\", so that it names the root and not the drive's
// current folder.
std::string folder_of(const std::string& name) {
    const size_t cut = name.find_last_of("\\/:");
    if (cut == std::string::npos) return {};
    if (name[cut] == ':') return name.substr(0, cut + 1);
    if (cut == 2 && name[1] == ':') return name.substr(0, cut + 1);
    return name.substr(0, cut);
}

// A name with its drive and root folder ("C:\...") or on a network share ("\\server\...").
bool is_full_name(const std::string& name) {
    const bool drive = name.size() >= 3 && name[1] == ':' && name[2] == '\\';
    const bool share = name.size() >= 2 && name[0] == '\\' && name[1] == '\\';
    return drive || share;
}

}  // namespace

OpenResult open_file(const std::string& name, Access access, Disposition disposition) {
    const HANDLE handle = ::CreateFileA(system_name(name).c_str(), access_rights(access), kShareReadWrite, nullptr,
                                        creation_disposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenResult{-1, open_error(::GetLastError())};
    return OpenResult{reinterpret_cast<FileHandle>(handle), 0};
}

// One system call per transfer, positioned by the call itself.
int64_t read_at(FileHandle handle, int64_t offset, void* buffer, size_t size, int& error) {
    OVERLAPPED place = at_offset(offset);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    if (!::ReadFile(as_handle(handle), buffer, wanted, &got, &place)) {
        // A positioned read that starts at or beyond the end reports the end as a failure.
        const DWORD system_error = ::GetLastError();
        if (system_error != ERROR_HANDLE_EOF) {
            error = transfer_error(system_error);
            return -1;
        }
        got = 0;
    }
    error = 0;
    return got;
}

int64_t write_at(FileHandle handle, int64_t offset, const void* buffer, size_t size, int& error) {
    OVERLAPPED place = at_offset(offset);
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    if (!::WriteFile(as_handle(handle), buffer, wanted, &put, &place)) {
        error = transfer_error(::GetLastError());
        return -1;
    }
    error = 0;
    return put;
}

int64_t file_length(FileHandle handle, int& error) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(as_handle(handle), &size)) {
        error = transfer_error(::GetLastError());
        return -1;
    }
    error = 0;
    return size.QuadPart;
}

int empty_file(FileHandle handle) {
    // Only a file on a disk with bytes in it is cut: a device has no length to cut.
    LARGE_INTEGER size{};
    if (::GetFileType(as_handle(handle)) != FILE_TYPE_DISK || !::GetFileSizeEx(as_handle(handle), &size) ||
        size.QuadPart == 0)
        return 0;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(as_handle(handle), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(as_handle(handle)))
        return transfer_error(::GetLastError());
    return 0;
}

void close_file(FileHandle handle) {
    // Nothing to be done about a failing close: every write has already reached the system.
    ::CloseHandle(as_handle(handle));
}

void remove_file(const std::string& name) {
    // DeleteFile removes files and links to files only; folders and devices refuse it.
    ::DeleteFileA(system_name(name).c_str());
}

bool identity_of_file(FileHandle handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(as_handle(handle), &info)) return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool identity_of_name(const std::string& name, FileIdentity& identity) {
    // Opened without any access, only to be looked at; every sharing is allowed, so that a file
    // that another program holds still gives its identity.
    const HANDLE handle = ::CreateFileA(system_name(name).c_str(), 0, kShareReadWrite | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = identity_of_file(reinterpret_cast<FileHandle>(handle), identity);
    ::CloseHandle(handle);
    return known;
}

bool folder_exists(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesA(system_name(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int make_folder(const std::string& name) {
    if (::CreateDirectoryA(system_name(name).c_str(), nullptr)) return 0;
    const DWORD system_error = ::GetLastError();
    return system_error == ERROR_ALREADY_EXISTS || system_error == ERROR_FILE_EXISTS ? kErrPathFileAccess
                                                                                      : kErrPathNotFound;
}

std::string program_folder() {
    // Names longer than MAX_PATH are cut by the system; the folder is then the current one.
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return current_folder();
    const std::string folder = folder_of(std::string(path, length));
    return folder.empty() ? current_folder() : folder;
}

std::string current_folder() {
    const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return {};
    std::string path(needed, '\0');
    const DWORD length = ::GetCurrentDirectoryA(needed, path.data());
    if (length == 0 || length >= needed) return {};
    path.resize(length);
    return path;
}

bool change_folder(const std::string& name) {
    return ::SetCurrentDirectoryA(system_name(name).c_str()) != 0;
}

std::vector<std::string> absolute_arguments(int argc, char** argv) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        // A dropped name is already full and stays exactly as it came; any other name is made
        // full against the current folder, which is still the folder the program was started
        // from.
        std::string argument = system_name(argv[i]);
        if (!argument.empty() && !is_full_name(argument)) {
            const DWORD needed = ::GetFullPathNameA(argument.c_str(), 0, nullptr, nullptr);
            if (needed != 0) {
                std::string full(needed, '\0');
                const DWORD length = ::GetFullPathNameA(argument.c_str(), needed, full.data(), nullptr);
                if (length != 0 && length < needed) {
                    full.resize(length);
                    argument = std::move(full);
                }
            }
        }
        names.push_back(std::move(argument));
    }
    return names;
}

void binary_standard_output() {
    // The C runtime would turn each "\n" into "\r\n"; output goes out byte for byte, as on POSIX.
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

void sleep_ms(int milliseconds) {
    ::Sleep(static_cast<DWORD>(milliseconds));
}

void yield_slice() {
    ::SwitchToThread();
}

}  // namespace duver::platform
