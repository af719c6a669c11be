// Trimming from both ends agrees with a walk of the whole text from the front, on valid and
// invalid UTF-8 alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "util/unicode.hpp"

namespace unicode = veltrane::unicode;

namespace {

// Trimming by one walk from the front: the end is after the last code point that is no white space.
std::string_view trim_from_the_front(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t j = start;
        if (!unicode::is_white_space(unicode::next_code_point(s, j))) break;
        start = j;
    }
    std::size_t end = start, i = start;
    while (i < s.size()) {
        const char32_t c = unicode::next_code_point(s, i);
        if (!unicode::is_white_space(c)) end = i;
    }
    return s.substr(start, end - start);
}

}  // namespace

TEST(Unicode, TrimCases) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\n", ""},
        {"\u3000\u00a0x y\u2028 \u0085", "x y"},
        {"\u3000全角\u3000", "全角"},
        {"a\xe3\x80", "a\xe3\x80"},          // a cut sequence is two bytes of their own, no space
        {"a\xc2\x85\x85", "a"},              // U+0085, then a stray byte 0x85 read as U+0085
        {"a\xc3\x80\x85 ", "a\xc3\x80"},     // a stray byte after a whole sequence
        {"\x85\xa0", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode::trim(c.in), c.out) << c.in;
}

TEST(Unicode, TrimAgreesWithTheWalkFromTheFront) {
    // Random texts over bytes that make white space, letters, lead and continuation bytes.
    const unsigned char alphabet[] = {' ', '\t', 'a', 0x85, 0xa0, 0x80, 0xc2, 0xe3, 0xe2, 0x80, 0x81, 0x8a, 0xf0, 0x9f};
    std::mt19937 rng(20261215);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) s += static_cast<char>(alphabet[rng() % sizeof alphabet]);
        ASSERT_EQ(unicode::trim(s), trim_from_the_front(s)) << testing::PrintToString(s);
    }
}
