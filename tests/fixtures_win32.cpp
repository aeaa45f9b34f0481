// The fixtures on Windows: temporary folders. Whole runs are made from the POSIX side, where
// the same run tests start the Windows runner under wine.
#include <random>
#include <stdexcept>
#include <string>

#include "tests/fixtures.hpp"

namespace duver::test {

namespace {
constexpr int kNameTries = 100;  // fresh random names tried before giving up
}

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
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

}  // namespace duver::test
