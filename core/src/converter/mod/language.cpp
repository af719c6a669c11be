/*
 * Guesses a document's language from one pass over its code points, counting non-whitespace
 * characters, kana, CJK ideographs, ASCII letters and digits, and hits in two sorted tables of
 * marker characters. Fixed thresholds are then applied in order. Short text and text with more
 * than five kana come out as Japanese. Text with few ideographs is English or Japanese, depending
 * on its share of ASCII. The rest is Chinese, split by which marker table has more hits.
 */
#include "converter/mod/language.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/unicode.hpp"

namespace veltrane::converter {

namespace {

// Characters whose simplified and traditional forms differ, sorted for binary search.
constexpr std::array<char32_t, 40> kSimplified = {
    0x4E0E, 0x4E1C, 0x4E3A, 0x4E66, 0x4EA7, 0x4ECE, 0x5173, 0x5219, 0x5242, 0x52A8,
    0x53D1, 0x53D8, 0x56FD, 0x5904, 0x5B9E, 0x5BF9, 0x5E94, 0x6570, 0x65E0, 0x65F6,
    0x6765, 0x6807, 0x6837, 0x6C14, 0x73B0, 0x7EA7, 0x7ECF, 0x7ED9, 0x8054, 0x836F,
    0x89C4, 0x8BED, 0x8D28, 0x8FC7, 0x8FD9, 0x957F, 0x95EE, 0x95F4, 0x9669, 0x987B,
};
// Must stay in ascending order, like kSimplified, because is_marker uses binary search; an entry
// out of order may never be found.
constexpr std::array<char32_t, 40> kTraditional = {
    0x4F86, 0x5247, 0x5291, 0x52D5, 0x554F, 0x570B, 0x5BE6, 0x5C0D, 0x5F9E, 0x61C9,
    0x6578, 0x6642, 0x66F8, 0x6771, 0x6A19, 0x6A23, 0x6C23, 0x70BA, 0x7121, 0x73FE,
    0x7522, 0x767C, 0x7D1A, 0x7D66, 0x7D93, 0x806F, 0x8207, 0x85E5, 0x8655, 0x898F,
    0x8A9E, 0x8B8A, 0x8CEA, 0x9019, 0x904E, 0x9577, 0x9593, 0x95DC, 0x96AA, 0x9808,
};

bool is_marker(const std::array<char32_t, 40>& set, char32_t c) { return std::binary_search(set.begin(), set.end(), c); }

}  // namespace

SourceLanguage detect_source_language(std::string_view text) {
    if (text.empty()) return SourceLanguage::Ja;
    // One pass takes every count; the rules below only compare them.
    std::uint64_t visible = 0, kana = 0, ideographs = 0, ascii = 0, simplified = 0, traditional = 0;
    // There is no increment here: the loop relies on next_code_point to move i past each code
    // point it decodes.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = unicode::next_code_point(text, i);
        if (!unicode::is_white_space(c)) ++visible;
        if (c >= 0x3040 && c <= 0x30FF) ++kana;
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) ++ideographs;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++ascii;
        if (c >= 0x4E00 && c <= 0x9FFF) {
            // Because of the else, a code point listed in both tables counts only as simplified.
            if (is_marker(kSimplified, c)) ++simplified;
            else if (is_marker(kTraditional, c)) ++traditional;
        }
    }
    if (visible < 30) return SourceLanguage::Ja;
    // This is checked before the ideograph count, so six kana make the text Japanese however many
    // Chinese characters it holds.
    if (kana > 5) return SourceLanguage::Ja;
    // The ASCII share is compared in integers: 100 visible characters with 30 ASCII letters or
    // digits gives 3000 >= 3000, so English; with 29 it gives Japanese.
    if (ideographs < 20) return 100 * ascii >= 30 * visible ? SourceLanguage::En : SourceLanguage::Ja;
    // Ties, including no marker hits at all, go to Simplified Chinese.
    return traditional > simplified ? SourceLanguage::ZhTw : SourceLanguage::ZhCn;
}

}  // namespace veltrane::converter
