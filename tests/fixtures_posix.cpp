// The fixtures that need a POSIX system: temporary folders that may hold immutable files, and
// whole runs through the headless runner in a child process.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/fixtures.hpp"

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

namespace {

// The same runs can go through the Windows runner under wine: DUVER_WINDOWS_RUNNER names
// run-headless.exe, and wine's drive T: holds a link "p" to the temporary folder, so that
// "/tmp/" and "T:\p\" are names of the same length. A Windows name is then exactly as long as
// the name the test made, and the screens match byte for byte: the program's names go in with
// "\" and come back out with "/".
constexpr const char* kWindowsRunnerVariable = "DUVER_WINDOWS_RUNNER";
constexpr const char* kWindowsTemp = "T:\\p\\";
constexpr const char* kWindowsRoot = "Z:\\";  // wine's drive for the whole file system

std::string temp_root() { return (std::filesystem::temp_directory_path() / "").string(); }

std::string with_separator(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string windows_name(const std::string& name) {
    const std::string temp = temp_root();
    if (name.starts_with(temp)) return kWindowsTemp + with_separator(name.substr(temp.size()), '/', '\\');
    if (name.starts_with("/")) return kWindowsRoot + with_separator(name.substr(1), '/', '\\');
    return with_separator(name, '/', '\\');
}

std::string posix_text(const std::string& text) {
    std::string result = replaced(text, kWindowsTemp, temp_root());
    result = replaced(result, kWindowsRoot, "/");
    return with_separator(result, '\\', '/');
}

// The runner's own options keep their values; the program's arguments become Windows names.
std::vector<std::string> windows_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> result;
    size_t i = 0;
    while (i < arguments.size()) {
        const std::string& option = arguments[i];
        if (option == "--") {
            result.push_back(option);
            ++i;
            break;
        }
        if (option != "--type" && option != "--key" && option != "--answer") break;
        result.push_back(option);
        if (i + 1 < arguments.size()) result.push_back(arguments[i + 1]);
        i += 2;
    }
    for (; i < arguments.size(); ++i) result.push_back(windows_name(arguments[i]));
    return result;
}

}  // namespace

bool runs_windows_programs() {
    const char* windows_runner = std::getenv(kWindowsRunnerVariable);
    return windows_runner != nullptr && *windows_runner != '\0';
}

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Everything written to the file, from its start.
std::string whole_file(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

RunOutput run_with_environment(const std::string& program, const std::vector<std::string>& arguments,
                               const Environment& environment) {
    const bool on_windows = runs_windows_programs();
    const char* windows_runner = std::getenv(kWindowsRunnerVariable);
    std::vector<std::string> command;
    if (on_windows) {
        // Without the prefix that scripts/windows.sh prepares there is no drive T:.
        if (std::getenv("WINEPREFIX") == nullptr) throw std::runtime_error("the Windows runner needs WINEPREFIX");
        // Wine reads the Linux names and arguments in the locale's character set: UTF-8, as the
        // tests write them, whatever locale the tests were started in.
        command = {"env", "LC_ALL=C.UTF-8", "wine", windows_runner, program};
        for (const std::string& argument : windows_arguments(arguments)) command.push_back(argument);
    } else {
        command = {DUVER_RUN_HEADLESS, program};
        command.insert(command.end(), arguments.begin(), arguments.end());
    }

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    // The run's stderr goes to a file rather than a second pipe, so that a run that fills one
    // cannot stall while the other is read.
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) throw std::runtime_error("tmpfile failed");
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        close(fileno(errors));
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        for (std::string& part : command) argv.push_back(part.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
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
    output.errors = whole_file(errors);
    std::fclose(errors);
    std::fputs(output.errors.c_str(), stderr);  // what the run said is not hidden from the test's log
    if (on_windows) {
        output.text = posix_text(output.text);
        output.errors = posix_text(output.errors);
    }
    std::istringstream lines(output.text);
    for (std::string line; std::getline(lines, line);) output.lines.push_back(line);
    return output;
}

}  // namespace

RunOutput run_program(const std::string& program, const std::vector<std::string>& arguments) {
    return run_with_environment(program, arguments, {});
}

namespace {

// The shim's own settings, and what loads the shim into the run.
Environment with_shim(Environment settings) {
    settings.push_back({"LD_PRELOAD", DUVER_FAIL_READ_SHIM});
    settings.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});
    return settings;
}

}  // namespace

RunOutput run_program_failing_read(int failing_read, const std::string& program,
                                   const std::vector<std::string>& arguments) {
    return run_with_environment(program, arguments, with_shim({{"DUVER_FAIL_READ", std::to_string(failing_read)}}));
}

RunOutput run_program_with_short_reads(const std::string& program, const std::vector<std::string>& arguments) {
    return run_with_environment(program, arguments, with_shim({{"DUVER_SHORT_READS", "1"}}));
}

RunOutput run_program_growing_file(const std::string& file, int64_t bytes, const std::string& program,
                                   const std::vector<std::string>& arguments) {
    return run_with_environment(
        program, arguments, with_shim({{"DUVER_GROW_FILE", file}, {"DUVER_GROW_BYTES", std::to_string(bytes)}}));
}

SmallMount::SmallMount(const std::string& where, const std::string& size) : where_(where) {
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

SmallMount::~SmallMount() {
    if (mounted_) ::umount(where_.c_str());
}

}  // namespace duver::test
