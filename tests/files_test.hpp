// Shared by the file layer's tests: a run on a fresh temporary folder, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "tests/fixtures.hpp"

namespace duver {
namespace {

using test::Bytes;
using test::read_file;
using test::write_file;

constexpr uint8_t kUntouched = 0xEE;  // fills a target before a read, so written zeros show

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A read of size bytes into a target that holds kUntouched before.
Bytes read_back(Run& run, int number, int64_t position, size_t size) {
    Bytes target(size, kUntouched);
    read_bytes_at(run, number, position, target);
    return target;
}

bool is_open(const Run& run, int number) { return run.files.contains(number); }

// Table cases show as their labels in test names and failure messages.
template <typename Case>
    requires requires(const Case& c) { c.label; }
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}

class FilesTest : public ::testing::Test {
protected:
    void TearDown() override { close_all_files(run); }

    std::string path(const std::string& name) const { return dir / name; }

    test::TempDir dir;
    test::RecordingFrontend frontend;
    duver::Run run{frontend};
};

}  // namespace
}  // namespace duver
