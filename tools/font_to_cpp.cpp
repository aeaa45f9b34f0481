// A step of the build: turns the system's console font (a PSF1 file, gzip-compressed or not)
// into the C++ glyph table of the window, so that no font file is needed at run time.
//   font_to_cpp FONT.psf[.gz] OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/psf_font.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_to_cpp FONT.psf[.gz] OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> font;
    if (!duver::font::read_font_file(argv[1], font)) {
        std::fprintf(stderr, "font_to_cpp: cannot read %s\n", argv[1]);
        return 1;
    }
    duver::font::ConsoleFont console_font;
    std::string error;
    if (!duver::font::font_from_psf1(font, console_font, error)) {
        std::fprintf(stderr, "font_to_cpp: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string name = argv[1];
    std::ofstream out(argv[2], std::ios::binary);
    out << duver::font::glyph_table_source(console_font, name.substr(name.find_last_of('/') + 1));
    out.close();
    if (!out) {
        std::fprintf(stderr, "font_to_cpp: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
