/*
 * Holds the slow paths of a run: the key ring between the window and the routine, the ErrorDialog
 * texts, the frame that step falls into when an error is pending or a request waits, and the
 * wrapper that closes files after the routine. The window only pushes keys and the routine only
 * pops them. Each side writes only its own index and publishes it with release, so the other
 * side's acquire also sees the entry stored before it.
 */
#include "common/run.hpp"

#include "common/error_numbers.hpp"
#include "common/files.hpp"

namespace duver {

namespace {

constexpr int kPauseSleepMilliseconds = 10;

struct ErrorEntry {
    int number;
    const char* message;
};
// The one error table: the dialog and the tests both read it.
constexpr ErrorEntry kErrorTable[] = {
    {kErrIllegalFunctionCall, "Illegal function call"},
    {kErrSubscriptOutOfRange, "Subscript out of range"},
    {kErrBadFileNumber, "Bad file name or number"},
    {kErrFileNotFound, "File not found"},
    {kErrBadFileMode, "Bad file mode"},
    {kErrFileAlreadyOpen, "File already open"},
    {kErrBadRecordNumber, "Bad record number"},
    {kErrDeviceUnavailable, "Device unavailable"},
    {kErrPermissionDenied, "Permission denied"},
    {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
};

// The character goes into the low byte and the scan code into the high byte. For example,
// character 13 with scan 28 packs to 7181, and pop splits it back into 13 and 28.
uint16_t pack(KeyPress key) { return static_cast<uint16_t>(key.character | (key.scan << 8)); }

}  // namespace

bool KeyBuffer::push(KeyPress key) {
    const uint8_t t = tail.load(std::memory_order_relaxed);
    // One slot always stays free, so head equal to tail can only mean empty. With head 0 and tail
    // 15, next wraps to 0 and the sixteenth key is refused.
    const uint8_t next = static_cast<uint8_t>((t + 1) % kKeyRingSize);
    if (next == head.load(std::memory_order_acquire)) return false;
    entries[t].store(pack(key), std::memory_order_relaxed);
    // The tail is released only after the entry is stored, so a pop that sees the new tail reads a
    // finished entry.
    tail.store(next, std::memory_order_release);
    return true;
}

bool KeyBuffer::pop(KeyPress& key) {
    const uint8_t h = head.load(std::memory_order_relaxed);
    if (h == tail.load(std::memory_order_acquire)) return false;
    const uint16_t packed = entries[h].load(std::memory_order_relaxed);
    key = {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>(packed >> 8)};
    // The head moves on only after the entry is read, so push cannot reuse the slot too early.
    head.store(static_cast<uint8_t>((h + 1) % kKeyRingSize), std::memory_order_release);
    return true;
}

std::string error_message(int error_number) {
    for (const ErrorEntry& entry : kErrorTable)
        if (entry.number == error_number) return entry.message;
    return "Unprintable error";
}

std::string error_caption(int error_number) { return "Unhandled Error #" + std::to_string(error_number); }

std::string error_text(int step_number, int error_number) {
    return "Line: " + std::to_string(step_number) + " (in main module)\n" + error_message(error_number) +
           "\nContinue?";
}

void Run::step_slow(int number) {
    // Cleared before the flags are read, so a request that arrives meanwhile raises it again.
    attention.store(false, std::memory_order_release);
    stop_if_ending();
    // The end check inside the loop lets a run that is ended while paused stop instead of waiting
    // forever.
    while (paused.load(std::memory_order_acquire)) {
        frontend.paused(*this);
        frontend.sleep_ms(kPauseSleepMilliseconds);
        stop_if_ending();
    }
    if (pending_error != 0) {
        const int error = pending_error;
        if (!frontend.ask_continue(error_caption(error), error_text(number, error))) {
            // No goes through request_end, so the flags read the same as for any other end before
            // StopRun unwinds the routine.
            request_end();
            throw StopRun{};
        }
        pending_error = 0;
        // An end may have been requested while the dialog was open.
        stop_if_ending();
    }
}

void run_routine(Run& run, Routine routine) {
    try {
        routine(run);
    } catch (const StopRun&) {
    }
    // Files are closed both after a normal return and after a StopRun. routine_stopped is released
    // only afterwards, so a reader that sees it set also sees the files closed.
    close_all_files(run);
    run.routine_stopped.store(true, std::memory_order_release);
}

}  // namespace duver

#include "common/dropped_names.hpp"

namespace duver {

std::string start_of_run(const std::vector<std::string>& arguments) {
    // The arguments are made absolute before the folder changes, because afterwards a relative
    // name would resolve against the program's folder.
    const std::string text = command_line_text(platform::absolute_arguments(arguments));
    platform::change_folder(platform::program_folder());
    return text;
}

}  // namespace duver
