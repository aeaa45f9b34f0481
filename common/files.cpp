// The FileTable and its operations on top of the platform's file services. Every operation
// first does nothing while the running statement has already failed (see run.hpp), so that the
// first failure is the one the ErrorDialog shows. Names go to the system unchanged: the folder
// separator in them is already the platform's own.
#include "common/files.hpp"

#include <algorithm>
#include <array>

namespace duver {

namespace {

using platform::Access;
using platform::Disposition;

struct OpenTry {
    Access access;
    Disposition disposition;
};

// Byte access reads and writes where the system allows it. Where it refuses, reading alone and
// then writing alone are tried. Creating a missing file needs the same right to write into its
// folder that the first try was refused, so the read-only try opens only an existing file.
constexpr std::array<OpenTry, 3> kOpenBytesTries{{
    {Access::ReadWrite, Disposition::OpenOrCreate},
    {Access::Read, Disposition::MustExist},
    {Access::Write, Disposition::OpenOrCreate},
}};
constexpr OpenTry kCreateBytesTry{Access::ReadWrite, Disposition::CreateOrEmpty};
constexpr OpenTry kOpenExistingTry{Access::Read, Disposition::MustExist};
constexpr OpenTry kTextOutputTry{Access::Write, Disposition::CreateOrEmpty};

// Text lines end with CR LF whatever the system's own convention.
constexpr std::string_view kLineEnd = "\r\n";

// Text lines are gathered and written in blocks of about this size: a table of 700,000 lines
// would otherwise cost as many system calls. A failed block write is reported by the line, or
// the close, that sends it.
constexpr size_t kTextBlockSize = 64 * 1024;

OpenFile* open_entry(Run& run, int number) {
    const auto found = run.files.find(number);
    return found == run.files.end() ? nullptr : &found->second;
}

// The checks made before any open: the number must be valid and not in use.
bool number_is_free(Run& run, int number) {
    if (number < 1) {
        run.fail(kErrBadFileNumber);
        return false;
    }
    if (run.files.contains(number)) {
        run.fail(kErrFileAlreadyOpen);
        return false;
    }
    return true;
}

// Opens with the first try that the system grants and enters the file under its number; on
// refusal the error of the last try is the run's. Gives the new entry, or nullptr.
OpenFile* open_into_table(Run& run, const std::string& name, int number, FileMode mode,
                          std::span<const OpenTry> tries) {
    int error = 0;
    for (const OpenTry& attempt : tries) {
        const platform::OpenResult opened = platform::open_file(name, attempt.access, attempt.disposition);
        if (opened.error == 0) {
            const OpenFile entry{
                .handle = opened.handle,
                .mode = mode,
                .can_read = attempt.access != Access::Write,
                .can_write = attempt.access != Access::Read,
                .position = 0,
            };
            return &run.files.insert_or_assign(number, entry).first->second;
        }
        error = opened.error;
    }
    run.fail(error);
    return nullptr;
}

void open_as(Run& run, const std::string& name, int number, FileMode mode, const OpenTry& only_try) {
    if (run.failed() || !number_is_free(run, number)) return;
    open_into_table(run, name, number, mode, std::span(&only_try, 1));
}

// The entry for a byte transfer, after the checks in their order: open, byte access, the
// access needed, a valid position. Gives nullptr after failing the run.
OpenFile* byte_transfer_entry(Run& run, int number, int64_t position, bool writing) {
    OpenFile* file = open_entry(run, number);
    if (file == nullptr) {
        run.fail(kErrBadFileNumber);
        return nullptr;
    }
    if (file->mode != FileMode::Bytes) {
        run.fail(kErrBadFileMode);
        return nullptr;
    }
    if (!(writing ? file->can_write : file->can_read)) {
        run.fail(kErrPathFileAccess);
        return nullptr;
    }
    if (position < 1) {
        run.fail(kErrBadRecordNumber);
        return nullptr;
    }
    return file;
}

// One system write of all the bytes at the offset; the position follows the bytes written.
void write_at(Run& run, OpenFile& file, int64_t offset, const void* bytes, size_t size) {
    int error = 0;
    const int64_t written = platform::write_at(file.handle, offset, bytes, size, error);
    if (written < 0) {
        run.fail(error);
        return;
    }
    file.position = offset + written;
    // A write cut short leaves no room for the rest: the medium is full.
    if (static_cast<size_t>(written) < size) run.fail(kErrPathFileAccess);
}

// Sends the gathered text lines in one write.
void write_unwritten_lines(Run& run, OpenFile& file) {
    if (file.unwritten_lines.empty()) return;
    write_at(run, file, file.position, file.unwritten_lines.data(), file.unwritten_lines.size());
    file.unwritten_lines.clear();
}

}  // namespace

void open_bytes(Run& run, const std::string& name, int number) {
    if (run.failed() || !number_is_free(run, number)) return;
    open_into_table(run, name, number, FileMode::Bytes, kOpenBytesTries);
}

void create_bytes(Run& run, const std::string& name, int number) {
    open_as(run, name, number, FileMode::Bytes, kCreateBytesTry);
}

void open_existing(Run& run, const std::string& name, int number) {
    if (run.failed() || !number_is_free(run, number)) return;
    OpenFile* file = open_into_table(run, name, number, FileMode::Reading, std::span(&kOpenExistingTry, 1));
    if (file == nullptr) return;

    // Opening alone does not prove the bytes can be read: read the first one. When that fails
    // the file stays open under its number, and the position stays 0.
    int error = 0;
    const int64_t length = platform::file_length(file->handle, error);
    if (length > 0) {
        uint8_t first_byte = 0;
        platform::read_at(file->handle, 0, &first_byte, 1, error);
    }
    if (error != 0) run.fail(error);
}

void open_text_output(Run& run, const std::string& name, int number) {
    open_as(run, name, number, FileMode::TextOutput, kTextOutputTry);
}

void read_bytes_at(Run& run, int number, int64_t position, std::span<uint8_t> target) {
    if (run.failed()) return;
    OpenFile* file = byte_transfer_entry(run, number, position, false);
    if (file == nullptr) return;

    const int64_t offset = position - 1;
    int error = 0;
    const int64_t got = platform::read_at(file->handle, offset, target.data(), target.size(), error);
    if (got < 0) {
        run.fail(error);  // the target keeps what it held
        return;
    }
    // The end of the file came first: the rest arrives as zero bytes.
    std::fill(target.begin() + got, target.end(), uint8_t{0});
    file->position = offset + got;
}

void write_bytes_at(Run& run, int number, int64_t position, std::span<const uint8_t> bytes) {
    if (run.failed()) return;
    OpenFile* file = byte_transfer_entry(run, number, position, true);
    if (file == nullptr) return;
    write_at(run, *file, position - 1, bytes.data(), bytes.size());
}

void write_bytes_at(Run& run, int number, int64_t position, std::string_view bytes) {
    write_bytes_at(run, number, position,
                   std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

int64_t file_length(Run& run, int number) {
    if (run.failed()) return 0;
    const OpenFile* file = open_entry(run, number);
    if (file == nullptr) {
        run.fail(kErrBadFileNumber);
        return 0;
    }
    int error = 0;
    const int64_t length = platform::file_length(file->handle, error);
    if (length < 0) {
        run.fail(error);
        return 0;
    }
    return length;
}

void write_text_line(Run& run, int number, std::string_view text) {
    if (run.failed()) return;
    OpenFile* file = open_entry(run, number);
    if (file == nullptr) {
        run.fail(kErrBadFileNumber);
        return;
    }
    if (file->mode != FileMode::TextOutput) {
        run.fail(kErrBadFileMode);
        return;
    }
    file->unwritten_lines.append(text).append(kLineEnd);
    if (file->unwritten_lines.size() >= kTextBlockSize) write_unwritten_lines(run, *file);
}

void close_file(Run& run, int number) {
    const auto found = run.files.find(number);
    if (found == run.files.end()) return;
    // Text lines still gathered go out first; a failure there is the close's, so that no lost
    // line goes unreported.
    if (!run.failed()) write_unwritten_lines(run, found->second);
    platform::close_file(found->second.handle);
    run.files.erase(found);
}

void close_all_files(Run& run) {
    for (auto& [number, file] : run.files) {
        if (!run.failed()) write_unwritten_lines(run, file);
        platform::close_file(file.handle);
    }
    run.files.clear();
}

// A question, not an operation that can fail: it is answered even while a failure is pending.
bool folder_exists(Run&, const std::string& name) {
    return platform::folder_exists(name);
}

void make_folder(Run& run, const std::string& name) {
    if (run.failed()) return;
    if (const int error = platform::make_folder(name); error != 0) run.fail(error);
}

}  // namespace duver
