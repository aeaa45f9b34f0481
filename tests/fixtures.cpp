#include "tests/fixtures.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace duver::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "duver-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Undo what tests may have made immutable, then remove everything.
    std::string command = "chattr -R -i '" + path_.string() + "' 2>/dev/null";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

Bytes read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + name);
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + name);
    return bytes;
}

bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

Bytes music_bytes(int64_t frame_count, uint8_t seed) {
    Bytes bytes(static_cast<size_t>(frame_count * kFrameSize));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t frame = i / kFrameSize;
        bytes[i] = static_cast<uint8_t>((frame * 7 + (i % kFrameSize) * 13 + seed) % 251 + 1);
    }
    return bytes;
}

void Image::add_pictures(int count) {
    for (int picture = 0; picture < count; ++picture) {
        const auto header = static_cast<size_t>(header_offset(picture));
        const auto data = static_cast<size_t>(data_offset(picture));
        bytes[header] = kSlotMarkPicture;
        for (size_t i = 1; i < kHeaderSize; ++i) bytes[header + i] = static_cast<uint8_t>(picture + i);
        for (size_t i = 0; i < kDataSize; ++i) bytes[data + i] = static_cast<uint8_t>((picture * 3 + i) % 256);
    }
}

void Image::set_pointer(int64_t pointer) {
    const PointerBytes p = music_pointer_bytes(pointer);
    bytes[kMusicPointerOffset] = p.low;
    bytes[kMusicPointerOffset + 1] = p.middle;
    bytes[kMusicPointerOffset + 2] = p.high;
}

void Image::set_music(const Bytes& music, uint8_t format) {
    const int64_t start = kMusicAreaEnd - static_cast<int64_t>(music.size());
    std::copy(music.begin(), music.end(), bytes.begin() + start);
    set_pointer(start);
    set_format(format);
}

bool RunOutput::contains_line(const std::string& line) const {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

namespace {
RunOutput run_with_environment(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::pair<std::string, std::string>>& environment);
}

RunOutput run_program(const std::string& program, const std::vector<std::string>& arguments) {
    return run_with_environment(program, arguments, {});
}

RunOutput run_program_failing_read(int failing_read, const std::string& program,
                                   const std::vector<std::string>& arguments) {
    return run_with_environment(program, arguments,
                                {{"LD_PRELOAD", DUVER_FAIL_READ_SHIM},
                                 {"DUVER_FAIL_READ", std::to_string(failing_read)},
                                 {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
}

namespace {
RunOutput run_with_environment(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        std::string runner = DUVER_RUN_HEADLESS;
        argv.push_back(runner.data());
        std::string name = program;
        argv.push_back(name.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(runner.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    RunOutput output;
    char buffer[65536];
    ssize_t got;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.text.append(buffer, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output.text);
    for (std::string line; std::getline(lines, line);) output.lines.push_back(line);
    return output;
}
}  // namespace

}  // namespace duver::test
