// The few operating-system services the runtime needs. Only common/platform/ knows the system;
// system errors are translated into the programs' error numbers here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace duver::platform {

// The folder separator of dropped and built names on this system.
extern const char kFolderSeparator;

using FileHandle = intptr_t;

enum class Access { Read, Write, ReadWrite };
enum class Disposition {
    MustExist,       // open an existing file; a missing one is an error
    OpenOrCreate,    // open an existing file unchanged, create a missing one empty
};

struct OpenResult {
    FileHandle handle = -1;
    int error = 0;  // 0, or the error number by cause: 76 missing folder, 70 refused, 68 device, 53
};
// Every open lets other programs read and write the same file at the same time.
OpenResult open_file(const std::string& name, Access access, Disposition disposition);

// One system call each. Give the bytes transferred, or -1 with the error number (70 refused or
// locked, 75 otherwise) in error.
int64_t read_at(FileHandle handle, int64_t offset, void* buffer, size_t size, int& error);
int64_t write_at(FileHandle handle, int64_t offset, const void* buffer, size_t size, int& error);
// The file's length in bytes, or -1 with an error number.
int64_t file_length(FileHandle handle, int& error);
// Cuts an open file to no bytes at all; 0, or the error number of a refused transfer.
int empty_file(FileHandle handle);
void close_file(FileHandle handle);

// Which file a name or an open file stands for, whatever the path that leads to it: the device
// and the inode on POSIX, the volume serial number and the file index on Windows. Hard links,
// symbolic links and every other path to one file give the same identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when the name leads to no file that can be looked at.
bool identity_of_name(const std::string& name, FileIdentity& identity);
bool identity_of_file(FileHandle handle, FileIdentity& identity);

// Removes an unfinished output: the file that the name leads to, also through a link, and only
// while it is a regular file with the identity it had when it was opened. A link at the name
// is the user's and stays; a folder or a device is never removed.
void remove_unfinished_file(const std::string& name, const FileIdentity& opened);

bool folder_exists(const std::string& name);
// 0 when made; 75 when a folder or file of that name exists; 76 on any other failure.
int make_folder(const std::string& name);

// Start of a run.
std::string program_folder();  // the folder that holds the running program file
std::string current_folder();
bool change_folder(const std::string& name);
// The arguments after the program's own name, in UTF-8: on POSIX the bytes as given, on Windows
// the system's own wide command line converted (argc and argv are not used there).
std::vector<std::string> program_arguments(int argc, char** argv);
// Each argument made absolute against the folder the program was started from; an empty
// argument stays empty.
std::vector<std::string> absolute_arguments(const std::vector<std::string>& arguments);

// Standard output carries bytes unchanged (no line-end translation), as the runner's report needs.
void binary_standard_output();

// Clock.
void sleep_ms(int milliseconds);
void yield_slice();

}  // namespace duver::platform
