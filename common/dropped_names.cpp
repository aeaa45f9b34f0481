#include "common/dropped_names.hpp"

namespace duver {

std::string command_line_text(const std::vector<std::string>& arguments) {
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ' ';
        text += arguments[i];
    }
    return text;
}

namespace {

// The three parts of a cut name: the folder up to its last separator, the file's own name
// parted at its first ".".
DroppedName parts_of(std::string_view name, char separator) {
    const size_t last_separator = name.rfind(separator);
    const size_t own_name_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
    const std::string_view own_name = name.substr(own_name_start);
    const size_t dot = own_name.find('.');
    const size_t stem_length = dot == std::string_view::npos ? own_name.size() : dot;
    return DroppedName{std::string(name.substr(0, own_name_start)), std::string(own_name.substr(0, stem_length)),
                       std::string(own_name.substr(stem_length))};
}

}  // namespace

SplitResult split_dropped_name(std::string_view remaining, char separator) {
    SplitResult result;
    const int length = static_cast<int>(remaining.size());
    auto at = [&](int position) { return remaining[static_cast<size_t>(position - 1)]; };

    // The first ".".
    const size_t dot_index = remaining.find('.');
    if (dot_index == std::string_view::npos) return result;
    const int x = static_cast<int>(dot_index) + 1;
    if (x == length) return result;  // the "." is the last character: the end search never ends

    // The end: the first blank after the dot, or the last character.
    int b = x;
    do {
        ++b;
    } while (at(b) != ' ' && b != length);

    // A separator before the dot: without one the text holds no name.
    if (remaining.substr(0, dot_index).find(separator) == std::string_view::npos) return result;

    result.found = true;
    result.blank_flag = at(b) == ' ' ? 1 : 0;
    result.name = parts_of(remaining.substr(0, static_cast<size_t>(b - result.blank_flag)), separator);
    result.end = b;
    return result;
}

}  // namespace duver
