// Files, folders, the start of a run and the clock on Windows. System errors (GetLastError)
// become the programs' error numbers here and nowhere else.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_numbers.hpp"
#include "common/platform/platform.hpp"
#include "common/utf8.hpp"

namespace duver::platform {

const char kFolderSeparator = '\\';

namespace {

// Every open lets other programs read and write the same file at the same time.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The largest transfer of one ReadFile or WriteFile call.
constexpr size_t kMaxTransfer = std::numeric_limits<DWORD>::max();

// The long-path forms: the system takes a name in them as it is, at any length.
constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";         // \\?\C:\...
constexpr std::wstring_view kLongSharePrefix = L"\\\\?\\UNC\\";  // \\?\UNC\server\share\...
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";           // \\.\ names a device

// Names may come with "/" between their folders; the system is handed "\" throughout.
std::string with_backslashes(const std::string& name) {
    std::string result = name;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

// A name with its drive and root folder ("C:\...") or on a network share ("\\server\...").
bool is_full_name(const std::string& name) {
    const bool drive = name.size() >= 3 && name[1] == ':' && name[2] == '\\';
    const bool share = name.size() >= 2 && name[0] == '\\' && name[1] == '\\';
    return drive || share;
}

// The folders of a full name below its root, with "." and ".." resolved and empty ones dropped,
// as the system would do it for a name without the long-path form (which takes them literally).
// Every other character stays: trailing dots and blanks are part of a name.
std::wstring resolved_below_root(std::wstring_view rest) {
    std::vector<std::wstring_view> parts;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(L'\\', start);
        if (end == std::wstring_view::npos) end = rest.size();
        const std::wstring_view part = rest.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += L'\\';
        joined += parts[i];
    }
    return joined;
}

// A text of the programs as the system's UTF-16.
std::wstring wide_of(std::string_view utf8) {
    const std::u16string units = utf16_of(utf8);
    return std::wstring(units.begin(), units.end());
}

// The end of the first `count` "\"-separated parts of a name that start at `start`.
size_t end_of_parts(std::wstring_view name, size_t start, int count) {
    size_t end = start;
    for (int part = 0; part < count; ++part) {
        if (part > 0) ++end;  // past the "\" that ended the part before
        end = std::min(name.find(L'\\', end), name.size());
    }
    return end;
}

// The length of a full name's root, which ".." never climbs above: "C:" of "C:\x",
// "\\server\share" of "\\server\share\x", "\\?\Volume{...}" of a name in the long-path form.
size_t root_length(std::wstring_view full) {
    constexpr size_t kShareStart = 2;  // after the "\\" of a share
    if (full.size() >= 2 && full[1] == L':') return 2;
    if (full.starts_with(kLongPathPrefix) || full.starts_with(kDevicePrefix))
        return end_of_parts(full, kLongPathPrefix.size(), 1);
    return end_of_parts(full, kShareStart, 2);
}

// The one conversion of a name for the system: "/" becomes "\", UTF-8 becomes UTF-16, and a
// full name gets the long-path form, so that any name the system can hold is opened and created
// under exactly that name, at any length, never under a look-alike. A relative name is left to
// the system's own rules (the programs see none: absolute_arguments makes each argument full);
// a name already in a long-path or device form stays as it is.
std::wstring system_name(const std::string& utf8) {
    const std::string name = with_backslashes(utf8);
    const std::wstring wide = wide_of(name);
    if (!is_full_name(name) || wide.starts_with(kLongPathPrefix) || wide.starts_with(kDevicePrefix)) return wide;
    if (wide[0] != L'\\') return std::wstring(kLongPathPrefix) + wide.substr(0, 3) + resolved_below_root(wide.substr(3));
    // \\server\share\rest: the server and the share are the root.
    const size_t root = root_length(wide);
    if (root >= wide.size()) return std::wstring(kLongSharePrefix) + wide.substr(2);
    return std::wstring(kLongSharePrefix) + wide.substr(2, root - 2) + L'\\' + resolved_below_root(wide.substr(root + 1));
}

// A UTF-16 text of the system as the programs hold it.
std::string utf8_name(std::wstring_view wide) {
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// True for a name on a drive letter that names no drive: the system reports a missing path for
// it, where the file layer reports an unavailable device.
bool on_missing_drive(const std::string& name) {
    if (name.size() < 2 || name[1] != ':') return false;
    const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(name[0])), L':', L'\\', L'\0'};
    return ::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR;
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

// A text that the system gives in a buffer of the size it asks for: size_of() gives the size
// needed, fill(buffer, size) the length written, or 0 when it failed.
template <typename SizeOf, typename Fill>
std::wstring system_text(SizeOf size_of, Fill fill) {
    const DWORD needed = size_of();
    if (needed == 0) return {};
    std::wstring text(needed, L'\0');
    const DWORD length = fill(text.data(), needed);
    if (length == 0 || length >= needed) return {};
    text.resize(length);
    return text;
}

// A full name in its plain form where it has one: "\\?\C:\x" is "C:\x" and "\\?\UNC\server\x"
// is "\\server\x", as users read them. A name that only has the long-path or device form (a
// volume's own name, "\\?\Volume{...}\x") stays as it is.
std::wstring plain_full_name(const std::wstring& name) {
    if (name.starts_with(kLongSharePrefix)) return L"\\\\" + name.substr(kLongSharePrefix.size());
    if (name.starts_with(kLongPathPrefix)) {
        const std::wstring rest = name.substr(kLongPathPrefix.size());
        const bool drive = rest.size() >= 2 && rest[1] == L':' && (rest.size() == 2 || rest[2] == L'\\');
        if (drive) return rest;
    }
    return name;
}

// A full folder and a relative name in it, joined into one full name with "." and ".." resolved
// below the folder's root.
std::wstring joined_below(std::wstring_view folder, std::wstring_view relative) {
    const size_t root = root_length(folder);
    std::wstring below(folder.substr(root));
    below += L'\\';
    below += relative;
    return std::wstring(folder.substr(0, root)) + L'\\' + resolved_below_root(below);
}

bool same_drive_letter(wchar_t a, wchar_t b) {
    auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    return upper(a) == upper(b);
}

// The current folder of a drive: the current folder itself when it lies on that drive, else the
// one the system keeps for the drive, else the drive's root (a drive that does not exist has
// none; its names then fail to open as an unavailable device).
std::wstring drive_folder(wchar_t letter, const std::wstring& current) {
    if (current.size() >= 2 && current[1] == L':' && same_drive_letter(current[0], letter)) return current;
    // The bare drive holds no file name, so the system's full-path rules cannot change one here.
    const wchar_t drive[] = {letter, L':', L'\0'};
    const std::wstring kept = plain_full_name(
        system_text([&] { return ::GetFullPathNameW(drive, 0, nullptr, nullptr); },
                    [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(drive, size, buffer, nullptr); }));
    if (kept.size() >= 2 && kept[1] == L':' && same_drive_letter(kept[0], letter)) return kept;
    return {letter, L':', L'\\'};
}

// A relative name made full exactly as it is written, or empty when the current folder is not
// known. The system's own full-path rules would drop a trailing dot or blank and turn a reserved
// stem (NUL, CON, COM1 ...) into a device; here only "." and ".." folder parts are resolved, and
// the name is then taken as a full one (system_name gives it the long-path form).
// "Z:film.reu" is joined to the current folder of drive Z:, "\dir\film.reu" to the root of the
// current folder, any other name to the current folder.
std::wstring full_name_of(std::wstring_view relative) {
    const std::wstring current = plain_full_name(wide_of(current_folder()));
    if (current.empty()) return {};
    const bool drive_relative = relative.size() >= 2 && relative[1] == L':';
    if (drive_relative) return joined_below(drive_folder(relative[0], current), relative.substr(2));
    const bool root_relative = relative.starts_with(L'\\');
    if (root_relative) return joined_below(std::wstring_view(current).substr(0, root_length(current)), relative);
    return joined_below(current, relative);
}

// A file's identity: the volume that holds it and its index there.
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

OpenResult open_file(const std::string& name, Access access, Disposition disposition) {
    const HANDLE handle = ::CreateFileW(system_name(name).c_str(), access_rights(access), kShareReadWrite, nullptr,
                                        creation_disposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD system_error = ::GetLastError();
        return OpenResult{-1, on_missing_drive(with_backslashes(name)) ? kErrDeviceUnavailable : open_error(system_error)};
    }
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

bool identity_of_file(FileHandle handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(as_handle(handle), &info)) return false;
    identity = identity_from(info);
    return true;
}

bool identity_of_name(const std::string& name, FileIdentity& identity) {
    // Opened without any access, only to be looked at; every sharing is allowed, so that a file
    // that another program holds still gives its identity.
    const HANDLE handle = ::CreateFileW(system_name(name).c_str(), 0, kShareReadWrite | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = identity_of_file(reinterpret_cast<FileHandle>(handle), identity);
    ::CloseHandle(handle);
    return known;
}

void remove_unfinished_file(const std::string& name, const FileIdentity& opened) {
    // Opened through any link at the name, the handle stands for the file that holds the bytes:
    // that file is deleted by its handle, and a link at the name stays as the user made it.
    const HANDLE handle = ::CreateFileW(system_name(name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        kShareReadWrite | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular_file = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular_file && identity_from(info) == opened) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
    ::CloseHandle(handle);
}

bool folder_exists(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesW(system_name(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int make_folder(const std::string& name) {
    if (::CreateDirectoryW(system_name(name).c_str(), nullptr)) return 0;
    const DWORD system_error = ::GetLastError();
    return system_error == ERROR_ALREADY_EXISTS || system_error == ERROR_FILE_EXISTS ? kErrPathFileAccess
                                                                                      : kErrPathNotFound;
}

std::string program_folder() {
    // The system cuts the name to the buffer without saying how long it is: a larger buffer is
    // tried until the name fits.
    constexpr DWORD kLongestName = 32'768;
    std::wstring path;
    for (DWORD size = MAX_PATH; size <= kLongestName; size *= 2) {
        path.assign(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return current_folder();
        if (length < size) {
            path.resize(length);
            const std::string folder = folder_of(utf8_name(path));
            return folder.empty() ? current_folder() : folder;
        }
    }
    return current_folder();
}

std::string current_folder() {
    return utf8_name(system_text([] { return ::GetCurrentDirectoryW(0, nullptr); },
                                 [](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); }));
}

bool change_folder(const std::string& name) {
    return ::SetCurrentDirectoryW(system_name(name).c_str()) != 0;
}

std::vector<std::string> program_arguments(int, char**) {
    // The C runtime's arguments hold look-alikes from the ANSI code page for every character
    // outside it; the system's own command line holds the names as they are.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8_name(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::vector<std::string> absolute_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> names;
    for (const std::string& given : arguments) {
        // A dropped name is already full and stays exactly as it came; any other name is made
        // full against the current folder, which is still the folder the program was started
        // from, and names the file of exactly that name there. An empty name stays empty.
        std::string argument = with_backslashes(given);
        if (!argument.empty() && !is_full_name(argument)) {
            const std::wstring full = full_name_of(wide_of(argument));
            if (!full.empty()) argument = utf8_name(full);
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
