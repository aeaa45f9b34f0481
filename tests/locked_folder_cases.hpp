// The refusals a locked folder gives, shared by the file tests of both systems: each operation on
// a name inside the folder, and the error number it must fail with.
#pragma once

#include <string>

#include "common/files.hpp"

namespace duver::test {

struct LockedCase {
    const char* label;
    void (*act)(Run&, const std::string& name);
    const char* name;  // inside the locked folder
    int error;
};

inline const LockedCase kLockedCases[] = {
    {"CreateBytesOfAFile", [](Run& run, const std::string& n) { create_bytes(run, n, 1); }, "data.bin", kErrPermissionDenied},
    {"TextOutputOfAFile", [](Run& run, const std::string& n) { open_text_output(run, n, 1); }, "data.bin", kErrPermissionDenied},
    // An input is only ever read: a missing one is not created, even where the folder would allow it.
    {"OpenBytesOfAMissingFile", [](Run& run, const std::string& n) { open_bytes(run, n, 1); }, "new.bin", kErrFileNotFound},
    {"CreateBytesOfANewFile", [](Run& run, const std::string& n) { create_bytes(run, n, 1); }, "new.bin", kErrPermissionDenied},
    {"MakeFolder", [](Run& run, const std::string& n) { make_folder(run, n); }, "made", kErrPathNotFound},
};

}  // namespace duver::test
