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

    // The last separator before the dot.
    int a = x;
    do {
        --a;
    } while (a >= 1 && at(a) != separator);
    if (a < 1) return result;

    result.found = true;
    result.blank_flag = at(b) == ' ' ? 1 : 0;
    result.name.folder = std::string(remaining.substr(0, static_cast<size_t>(a)));
    result.name.stem = std::string(remaining.substr(static_cast<size_t>(a), static_cast<size_t>(x - a - 1)));
    result.name.extension = std::string(remaining.substr(static_cast<size_t>(x - 1), static_cast<size_t>(b - x + 1 - result.blank_flag)));
    result.end = b;
    return result;
}

}  // namespace duver
