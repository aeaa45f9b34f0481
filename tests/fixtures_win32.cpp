// The fixtures on Windows: temporary folders. Whole runs are made from the POSIX side, where
// the same run tests start the Windows runner under wine.
#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>

#include "tests/fixtures.hpp"

namespace duver::test {

namespace {
constexpr int kNameTries = 100;  // fresh random names tried before giving up

// Everything below a folder, and the folder, removed under the exact names the system holds.
// The standard library's removal goes through the system's full-path rules, which make
// "film.reu." another name and COM1.frev a device (whose removal it then retries without end).
void remove_exactly(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring exact = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ::DeleteFileW(exact.c_str());
            else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                ::RemoveDirectoryW(exact.c_str());  // a link to a folder goes, not what it leads to
            else
                remove_exactly(exact);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}
}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("duver-test-" + std::to_string(random() % 1000000000u));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

bool runs_windows_programs() { return true; }

TempDir::~TempDir() {
    remove_exactly(L"\\\\?\\" + path_.wstring());
}

}  // namespace duver::test
