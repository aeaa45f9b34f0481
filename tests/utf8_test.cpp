#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace duver {
namespace {

TEST(Utf8, CountsCharactersAndTakesEachMalformedByteAsOne) {
    struct Case {
        std::string text;
        size_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {"film.reu", 8},
        {"Gr\u00FC\u00DFe", 5},                  // two-byte letters
        {"\u20AC\u3042\U0001F600", 3},           // three and four bytes
        {"a\xFF" "b", 3},                         // a byte that begins nothing
        {"\xC3", 1},                              // a sequence cut short at the end
        {"\xC3(", 2},                             // a lead byte without its continuation
        {"\xC0\xAF", 2},                          // an overlong "/" is no character
        {"\xF4\x90\x80\x80", 4},                  // above U+10FFFF
        {"\xED\xA0\x80", 1},                      // an unpaired surrogate, as the Windows edge carries it
    };
    for (const Case& c : cases) EXPECT_EQ(character_count(c.text), c.characters) << c.text;
    EXPECT_EQ(utf8_character_at("\u00E4", 0).code, U'\u00E4');
    EXPECT_EQ(utf8_character_at("\xFF", 0).code, kMalformedByte);
    EXPECT_EQ(byte_offset_of_character("Gr\u00FC\u00DFe", 3), 4u);
    EXPECT_EQ(byte_offset_of_character("ab", 5), 2u);
}

// Names of a UTF-16 system come back unchanged from their UTF-8 form, an unpaired surrogate
// among them (the system allows it in file names), so that a file is never opened under a
// look-alike of its name.
TEST(Utf8, Utf16NamesSurviveTheRoundTripExactly) {
    const std::u16string names[] = {
        u"C:\\Musik\\film.reu",
        u"C:\\\u0141\u00F3d\u017A\\Gr\u00FC\u00DFe.reu",
        u"\U0001F600.frev",
        std::u16string{u'a', char16_t{0xD800}, u'b'},  // a high surrogate alone
        std::u16string{char16_t{0xDC00}},              // a low surrogate alone
        std::u16string{char16_t{0xDBFF}, char16_t{0xDFFF}},
    };
    for (const std::u16string& name : names) EXPECT_TRUE(utf16_of(utf8_of(name)) == name);
    EXPECT_EQ(utf8_of(u"\u0141\u00F3d\u017A"), "\u0141\u00F3d\u017A");
    EXPECT_TRUE(utf16_of("Gr\u00FC\u00DFe") == u"Gr\u00FC\u00DFe");
    EXPECT_TRUE(utf16_of("a\xFF") == u"a\uFFFD");
}

}  // namespace
}  // namespace duver
