// Small Unicode helpers over UTF-8 text: white space, trimming, full case mapping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::unicode {

// Decodes the code point at `i` and advances past it; bytes that do not form
// a sequence come back one at a time as themselves.
char32_t next_code_point(std::string_view s, std::size_t& i);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The White_Space property.
bool is_white_space(char32_t c);

// Without leading and trailing White_Space characters.
std::string_view trim(std::string_view s);

bool is_blank(std::string_view s);

// Full Unicode case mapping of the whole text (one character may become several).
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view prefix_bytes(std::string_view s, std::size_t max_bytes);

// Number of code points.
std::size_t char_count(std::string_view s);

// Hiragana and Katakana blocks, U+3040 to U+30FF.
bool has_kana(std::string_view s);

}  // namespace veltrane::unicode
