// The FileTable and its operations on top of the platform's file services. Every operation
// first does nothing while the running statement has already failed (see run.hpp), so that the
// first failure is the one the ErrorDialog shows. Names go to the system unchanged: the folder
// separator in them is already the platform's own.
#include "common/files.hpp"

#include <algorithm>

namespace duver {

namespace {

using platform::Access;
using platform::Disposition;

// Outputs are opened without being emptied, so that an input met under an output's name is
// left exactly as it is; only a file that is no input is emptied then.
constexpr Access kCreateBytesAccess = Access::ReadWrite;
constexpr Access kTextOutputAccess = Access::Write;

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

OpenFile* enter_file(Run& run, int number, platform::FileHandle handle, FileMode mode, Access access) {
    const OpenFile entry{
        .handle = handle,
        .mode = mode,
        .can_read = access != Access::Write,
        .can_write = access != Access::Read,
        .position = 0,
    };
    return &run.files.insert_or_assign(number, entry).first->second;
}

// Opens an input and enters it under its number. Inputs are only read: an existing file is
// opened for reading, and a missing one is never created. Gives the new entry, or nullptr after
// failing the run with the error of the refusal.
OpenFile* open_input(Run& run, const std::string& name, int number, FileMode mode) {
    if (run.failed() || !number_is_free(run, number)) return nullptr;
    const platform::OpenResult opened = platform::open_file(name, Access::Read, Disposition::MustExist);
    if (opened.error != 0) {
        run.fail(opened.error);
        return nullptr;
    }
    return enter_file(run, number, opened.handle, mode, Access::Read);
}

bool is_input(const Run& run, platform::FileHandle handle) {
    platform::FileIdentity identity;
    if (!platform::identity_of_file(handle, identity)) return false;
    return std::find(run.inputs.begin(), run.inputs.end(), identity) != run.inputs.end();
}

// Opens an output: an existing file is looked at before anything is changed, and when it is one
// of the run's inputs (the same name, a hard or symbolic link, any other path to it) it is
// refused as access denied and left untouched. Any other file is emptied.
OpenFile* open_output(Run& run, const std::string& name, int number, FileMode mode, Access access) {
    if (run.failed() || !number_is_free(run, number)) return nullptr;
    const platform::OpenResult opened = platform::open_file(name, access, Disposition::OpenOrCreate);
    if (opened.error != 0) {
        run.fail(opened.error);
        return nullptr;
    }
    const int error = is_input(run, opened.handle) ? kErrPermissionDenied : platform::empty_file(opened.handle);
    if (error != 0) {
        platform::close_file(opened.handle);
        run.fail(error);
        return nullptr;
    }
    return enter_file(run, number, opened.handle, mode, access);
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

// One system write of all the bytes at the offset; the position follows the bytes written. Gives
// 0, or the error number; a file whose write failed is marked, so that an output is not kept.
int write_at(OpenFile& file, int64_t offset, const void* bytes, size_t size) {
    int error = 0;
    const int64_t written = platform::write_at(file.handle, offset, bytes, size, error);
    if (written >= 0) {
        file.position = offset + written;
        // A write cut short leaves no room for the rest: the medium is full.
        if (static_cast<size_t>(written) < size) error = kErrPathFileAccess;
    }
    if (error != 0) file.write_failed = true;
    return error;
}

// Removes a byte output that was not written whole, after its close: the file that holds the
// unfinished bytes, wherever a link at the name leads, and only while it is still the file that
// was opened, so that nothing else is ever removed.
void remove_unfinished_output(const OpenFile& file) {
    platform::remove_unfinished_file(file.unfinished_output_name, file.output_identity);
}

// Sends the gathered text lines in one write. Gives 0, or the error number of the write.
int write_unwritten_lines(OpenFile& file) {
    if (file.unwritten_lines.empty()) return 0;
    const int error = write_at(file, file.position, file.unwritten_lines.data(), file.unwritten_lines.size());
    file.unwritten_lines.clear();
    return error;
}

void fail_on(Run& run, int error) {
    if (error != 0) run.fail(error);
}

}  // namespace

void keep_inputs(Run& run, std::span<const DroppedName> names) {
    for (const DroppedName& name : names) {
        platform::FileIdentity identity;
        if (platform::identity_of_name(name.full(), identity)) run.inputs.push_back(identity);
    }
}

void open_bytes(Run& run, const std::string& name, int number) {
    open_input(run, name, number, FileMode::Bytes);
}

void create_bytes(Run& run, const std::string& name, int number) {
    OpenFile* file = open_output(run, name, number, FileMode::Bytes, kCreateBytesAccess);
    if (file != nullptr && platform::identity_of_file(file->handle, file->output_identity))
        file->unfinished_output_name = name;
}

void open_existing(Run& run, const std::string& name, int number) {
    OpenFile* file = open_input(run, name, number, FileMode::Reading);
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
    open_output(run, name, number, FileMode::TextOutput, kTextOutputAccess);
}

void read_bytes_at(Run& run, int number, int64_t position, std::span<uint8_t> target) {
    if (run.failed()) return;
    OpenFile* file = byte_transfer_entry(run, number, position, false);
    if (file == nullptr) return;

    // The system may hand over fewer bytes than asked for before the end of the file (a network
    // share, a transfer cut into parts): the read goes on until the target is full or a read
    // finds the end. A failure leaves the target as far as it was filled.
    const int64_t offset = position - 1;
    size_t filled = 0;
    while (filled < target.size()) {
        int error = 0;
        const int64_t got = platform::read_at(file->handle, offset + static_cast<int64_t>(filled),
                                              target.data() + filled, target.size() - filled, error);
        if (got < 0) {
            file->position = offset + static_cast<int64_t>(filled);
            run.fail(error);
            return;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    // The end of the file came first: the rest arrives as zero bytes.
    std::fill(target.begin() + static_cast<std::ptrdiff_t>(filled), target.end(), uint8_t{0});
    file->position = offset + static_cast<int64_t>(filled);
}

void write_bytes_at(Run& run, int number, int64_t position, std::span<const uint8_t> bytes) {
    if (run.failed()) return;
    OpenFile* file = byte_transfer_entry(run, number, position, true);
    if (file == nullptr) return;
    fail_on(run, write_at(*file, position - 1, bytes.data(), bytes.size()));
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
    if (file->unwritten_lines.size() >= kTextBlockSize) fail_on(run, write_unwritten_lines(*file));
}

void close_file(Run& run, int number) {
    const auto found = run.files.find(number);
    if (found == run.files.end()) return;
    OpenFile& file = found->second;
    // Text lines still gathered go out first; a failure there is the close's, so that no lost
    // line goes unreported.
    if (!run.failed()) fail_on(run, write_unwritten_lines(file));
    platform::close_file(file.handle);
    if (file.write_failed && !file.unfinished_output_name.empty()) remove_unfinished_output(file);
    run.files.erase(found);
}

void close_all_files(Run& run) {
    for (auto& [number, file] : run.files) {
        // Lines handed over are written whatever ended the run; a failure can no longer be shown.
        write_unwritten_lines(file);
        platform::close_file(file.handle);
        // A byte output is closed by its program once it is whole; one still open is unfinished.
        if (!file.unfinished_output_name.empty()) remove_unfinished_output(file);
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
