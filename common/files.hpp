// The file layer of the programs: the FileTable of numbered files, the four ways of opening,
// byte and text I/O and the two folder operations. A failure stores its error number in the run
// (see run.hpp) and the operation gives a neutral value; it never prints and never throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/dropped_names.hpp"
#include "common/error_numbers.hpp"
#include "common/run.hpp"

namespace duver {

// Notes which files the dropped names stand for, once after the names are cut. An output that
// would be one of them, under any name or link, is refused as access denied (70): the programs
// only ever read what was dropped onto them.
void keep_inputs(Run& run, std::span<const DroppedName> names);

// Byte access for reading an input: an existing file, opened for reading only. A missing file
// fails like one for OpenExisting (53, or 76 when its folder is missing); nothing is created.
void open_bytes(Run& run, const std::string& name, int number);
// Byte access, read and write, after creating the file or emptying it; never one of the inputs.
// A write to it that fails, or an end of the run before its close, removes the file again.
void create_bytes(Run& run, const std::string& name, int number);
// Reading an existing file; reads its first byte to make sure it can be read (the number stays
// in use when that fails).
void open_existing(Run& run, const std::string& name, int number);
// Text lines, after creating the file or emptying it; never one of the inputs.
void open_text_output(Run& run, const std::string& name, int number);

// Fills the target from the 1-based position on; bytes beyond the end of the file are zero. A
// read that the system cuts short is read on: only the end of the file ends it early.
void read_bytes_at(Run& run, int number, int64_t position, std::span<uint8_t> target);
// Writes the bytes from the 1-based position on; the file grows as needed.
void write_bytes_at(Run& run, int number, int64_t position, std::span<const uint8_t> bytes);
void write_bytes_at(Run& run, int number, int64_t position, std::string_view bytes);
// The file's length in bytes; 0 on failure.
int64_t file_length(Run& run, int number);
// The text and CR LF at the file's current position; lines are gathered and written in blocks.
void write_text_line(Run& run, int number, std::string_view text);
// Closing a number that is not open does nothing. Text lines not yet written go out first, and
// a failure of that write is the close's (75 or 70). A byte output that a write failed on is
// removed.
void close_file(Run& run, int number);
// The end of the run: text lines still gathered go out, every file is closed, and byte outputs
// still open (unfinished) are removed. Nothing here can be reported any more.
void close_all_files(Run& run);

bool folder_exists(Run& run, const std::string& name);
void make_folder(Run& run, const std::string& name);

}  // namespace duver
