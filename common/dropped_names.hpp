// The names dropped onto a program: the command line text and the one rule that cuts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duver {

// All arguments after the program name joined by one blank each; empty when nothing was dropped.
std::string command_line_text(const std::vector<std::string>& arguments);

// One name cut from the front of the remaining text, in three parts that describe the file
// itself: folder (up to and including the name's last separator), stem (from there up to the
// first "." after it) and extension (from that "." to the end of the name; empty when the file's
// own name holds no "."). A dot in a folder name thus stays in the folder.
struct DroppedName {
    std::string folder;
    std::string stem;
    std::string extension;
    std::string full() const { return folder + stem + extension; }
};

struct SplitResult {
    bool found = false;   // false: the text holds no complete name (see split_dropped_name)
    DroppedName name;
    int end = 0;          // 1-based position of the name's end in the remaining text
    int blank_flag = 0;   // 1 when a blank ended the name
};

// Cuts the next name: the first "."; the name ends at the first blank after it or at the last
// character, so a blank behind a dotted folder ends the name there. The cut name is then parted
// at its last separator and the first "." of the file's own name. A text without a ".", without
// a separator before its first ".", or whose first "." is its last character holds no complete
// name: the cut would never end there, so it gives found = false and the caller stops cutting.
SplitResult split_dropped_name(std::string_view remaining, char separator);

// The rest of the text after a name that ended at `end`.
inline std::string remaining_after(std::string_view remaining, int end) {
    return std::string(remaining.substr(static_cast<size_t>(end)));
}

}  // namespace duver
