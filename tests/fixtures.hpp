// Test fixtures: temporary folders, Duver images and music files built in memory, and whole
// program runs through the headless runner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/image_layout.hpp"
#include "common/run.hpp"

namespace duver::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The test's current folder, changed for the time of a scope: the folder relative names are
// taken against, and the start folder of a run begun meanwhile.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        changed_ = !error;
    }
    ~CurrentFolder() {
        std::error_code error;
        std::filesystem::current_path(before_, error);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool changed() const { return changed_; }

private:
    std::filesystem::path before_;
    bool changed_ = false;
};

void write_file(const std::string& name, const Bytes& bytes);
// Every file below the folder, by its name relative to it with "/" between folders: where a
// run's outputs landed, and that nothing landed anywhere else.
std::set<std::string> files_below(const std::string& folder);
// Three nested folders of 100 characters each ("aaa.../bbb.../ccc..."): below the temporary
// folder, a path far beyond the 260 characters that once bounded a name on Windows.
std::string long_folder();
Bytes read_file(const std::string& name);
bool file_exists(const std::string& name);

// Bytes that differ from frame to frame and from place to place, never a zero frame.
Bytes music_bytes(int64_t frame_count, uint8_t seed = 1);

// A Duver image in memory.
struct Image {
    Bytes bytes = Bytes(static_cast<size_t>(kImageSize), 0);
    // Marks pictures 000 to count - 1 with 0xA0 and fills their header and data with a pattern.
    void add_pictures(int count);
    void set_mark(int picture, uint8_t mark) { bytes[static_cast<size_t>(header_offset(picture))] = mark; }
    void set_format(uint8_t format) { bytes[kMusicFormatOffset] = format; }
    void set_flags(uint8_t first, uint8_t second) {
        bytes[kMusicFlag1Offset] = first;
        bytes[kMusicFlag2Offset] = second;
    }
    void set_pointer(int64_t pointer);
    // Puts the music just below MusicAreaEnd and points the MusicStartPointer at it.
    void set_music(const Bytes& music, uint8_t format = kStandardFormat);
    void save(const std::string& name) const { write_file(name, bytes); }
};

// A whole run through build/bin/run-headless: its stdout lines, its stderr and exit code.
struct RunOutput {
    std::string text;
    std::string errors;  // the run's stderr, also passed on to the test's own
    std::vector<std::string> lines;
    int exit_code = -1;
    bool contains_line(const std::string& line) const;
};
// The caption and the step line of every dialog of a run, in order.
std::vector<std::string> dialogs(const RunOutput& out);
RunOutput run_program(const std::string& program, const std::vector<std::string>& arguments);
// The same with the Nth read of 1 MiB or more in the run failing (an I/O error after a good open).
RunOutput run_program_failing_read(int failing_read, const std::string& program,
                                   const std::vector<std::string>& arguments);
// The same with every read handing over at most half the bytes it asks for.
RunOutput run_program_with_short_reads(const std::string& program, const std::vector<std::string>& arguments);
// The same with `file` growing by `bytes` just before the run's first read of 1 MiB or more.
RunOutput run_program_growing_file(const std::string& file, int64_t bytes, const std::string& program,
                                   const std::vector<std::string>& arguments);

// A small memory-backed folder mounted over an existing one, unmounted again when the object
// goes: a medium that fills up.
class SmallMount {
public:
    SmallMount(const std::string& where, const std::string& size);
    ~SmallMount();
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string where_;
    bool mounted_ = false;
};

// Minimal frontend for unit tests: answers every dialog with the given answer and records it;
// the end prompt gets a key at once, and any other wait for a key ends the run.
class RecordingFrontend : public Frontend {
public:
    void key_wanted(Run& run, KeyWait wait) override {
        if (wait == KeyWait::EndPrompt) run.keys.push({' ', 0});
        if (wait == KeyWait::Poll) run.request_end();
    }
    bool answer = true;
    std::vector<std::string> captions;
    std::vector<std::string> texts;
    bool ask_continue(const std::string& caption, const std::string& text) override {
        captions.push_back(caption);
        texts.push_back(text);
        return answer;
    }
    void sleep_ms(int) override {}
    void yield() override {}
};

// True when run_program starts the Windows runner under wine (DUVER_WINDOWS_RUNNER is set): a
// run test that needs what only Linux has (/dev/full, setpriv) can skip itself there.
bool runs_windows_programs();

}  // namespace duver::test
