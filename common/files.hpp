// The file layer of the programs: the FileTable of numbered files, the four ways of opening,
// byte and text I/O and the two folder operations. A failure stores its error number in the run
// (see run.hpp) and the operation gives a neutral value; it never prints and never throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error_numbers.hpp"
#include "common/run.hpp"

namespace duver {

// Byte access: read and write when allowed, else read only, else write only; a missing file is
// created empty, an existing one keeps its bytes.
void open_bytes(Run& run, const std::string& name, int number);
// Byte access, read and write, after creating the file or emptying it.
void create_bytes(Run& run, const std::string& name, int number);
// Reading an existing file; reads its first byte to make sure it can be read (the number stays
// in use when that fails).
void open_existing(Run& run, const std::string& name, int number);
// Text lines, after creating the file or emptying it.
void open_text_output(Run& run, const std::string& name, int number);

// Fills the target from the 1-based position on; bytes beyond the end of the file are zero.
void read_bytes_at(Run& run, int number, int64_t position, std::span<uint8_t> target);
// Writes the bytes from the 1-based position on; the file grows as needed.
void write_bytes_at(Run& run, int number, int64_t position, std::span<const uint8_t> bytes);
void write_bytes_at(Run& run, int number, int64_t position, std::string_view bytes);
// The file's length in bytes; 0 on failure.
int64_t file_length(Run& run, int number);
// The text and CR LF at the file's current position; lines are gathered and written in blocks.
void write_text_line(Run& run, int number, std::string_view text);
// Closing a number that is not open does nothing. Text lines not yet written go out first, and
// a failure of that write is the close's (75 or 70).
void close_file(Run& run, int number);
void close_all_files(Run& run);

bool folder_exists(Run& run, const std::string& name);
void make_folder(Run& run, const std::string& name);

}  // namespace duver
